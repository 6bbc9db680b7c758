// Presents the batch sizing sheet over the window while the model's batchSizingPresented is true:
// the flag rising builds a fresh sheet and opens it, any end of the sheet (Cancel, Escape, a
// successful apply, its closing) lowers the flag, and the flag lowered elsewhere cancels the sheet.
// The window's File menu and the roll workspace's Batch button only raise the flag.
#pragma once

#include "app/model/vaskel_model.h"
#include "app/views/widgets/view_sync.h"

#include <QPointer>

class QWidget;

namespace vaskel {

class BatchSizingSheet;
class DisplayImageCache;

class BatchSizingPresenter {
public:
    // Sheets open over `window`, which owns them and this presenter's sync; `images` draws their
    // previews.
    BatchSizingPresenter(VaskelModel& model, DisplayImageCache& images, QWidget& window);

    // The open sheet; null while none is presented.
    BatchSizingSheet* sheet() const;

private:
    void sync();

    VaskelModel& model_;
    DisplayImageCache& images_;
    QWidget& window_;
    QPointer<BatchSizingSheet> sheet_;
    ViewSync sync_;
};

} // namespace vaskel
