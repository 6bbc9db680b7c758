// The artwork section of the roll workspace's sidebar: "All Artworks · N", how removing works, and
// one row per artwork of the layout in its order (ArtworkListView). A row stands for its artwork's
// identity through every edit (a drag on the canvas resizes it live). Choosing a row, by a click or
// by Space or Return, closes a pending nudge series, selects, autosaves and hands the keyboard to
// the roll; moving through the rows with the keyboard selects and autosaves too but leaves the
// keyboard in the list. The × removes the artwork and repacks the rest, undoable in one step. Rows
// are off while the model is busy or a mouse gesture runs. The thumbnails ask the display images
// for previews at least as large as they are drawn.
#pragma once

#include "app/model/vaskel_model.h"
#include "app/views/widgets/view_sync.h"

#include <QWidget>

class QLabel;

namespace vaskel {

class ArtworkListModel;
class ArtworkListView;
class DisplayImageCache;

class ArtworkList : public QWidget {
public:
    ArtworkList(VaskelModel& model, DisplayImageCache& images, QWidget* parent = nullptr);

    QLabel& heading() const { return *heading_; }
    // The rows, in layout order.
    ArtworkListModel& rows() const { return *rows_; }
    ArtworkListView& view() const { return *view_; }

private:
    void sync();
    // The identity of the artwork in `row`.
    QUuid artworkID(int row) const;

    VaskelModel& model_;
    QLabel* heading_;
    ArtworkListModel* rows_;
    ArtworkListView* view_;
    ViewSync sync_;
};

} // namespace vaskel
