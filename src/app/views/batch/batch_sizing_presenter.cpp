/*
 * Keeps one sheet open exactly while the model's batchSizingPresented flag is up. sync runs at
 * construction and through the ViewSync callback for the model's status facet. It builds and opens
 * a sheet when the flag is up with none open, and rejects the open sheet when the flag is down.
 */
#include "app/views/batch/batch_sizing_presenter.h"

#include "app/views/batch/batch_sizing_sheet.h"

namespace vaskel {

BatchSizingPresenter::BatchSizingPresenter(VaskelModel& model, DisplayImageCache& images, QWidget& window)
    : model_(model), images_(images), window_(window),
      sync_(window, model, VaskelModel::Facet::status, [this] { sync(); })
{
    // Catches a flag that was already raised before the presenter existed.
    sync();
}

BatchSizingSheet* BatchSizingPresenter::sheet() const
{
    return sheet_;
}

void BatchSizingPresenter::sync()
{
    if (model_.batchSizingPresented() && !sheet_) {
        sheet_ = new BatchSizingSheet(model_, images_, window_);
        // Through the sync object, so that a presenter gone first is no longer called.
        QObject::connect(sheet_, &QDialog::finished, &sync_, [this] {
            // deleteLater rather than delete, because the sheet is still emitting finished.
            sheet_->deleteLater();
            sheet_ = nullptr;
            model_.setBatchSizingPresented(false);
        });
        sheet_->open();
    } else if (!model_.batchSizingPresented() && sheet_) {
        // reject makes the sheet emit finished, so the handler above clears sheet_ and settles the
        // flag.
        sheet_->reject();
    }
}

} // namespace vaskel
