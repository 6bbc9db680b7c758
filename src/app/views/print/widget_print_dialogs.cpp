/*
 * Opens one NativePrintDialog per request over the window and reports the user's choice through
 * the callback once the dialog finishes; separately, ends text editing by taking the focus away.
 */
#include "app/views/print/widget_print_dialogs.h"

#include "app/views/print/native_print_dialog.h"

#include <QApplication>

namespace vaskel {

WidgetPrintDialogs::~WidgetPrintDialogs()
{
    delete dialog_;
}

void WidgetPrintDialogs::open(PrintDialogRequest request, std::function<void(std::optional<JobOptions>)> decided)
{
    auto* dialog = new NativePrintDialog(request, window_);
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog, decided = std::move(decided)](int result) {
        // deleteLater only schedules the deletion, so the dialog is still alive when the next line
        // reads its changed options.
        dialog->deleteLater();
        decided(result == QDialog::Accepted ? std::optional(dialog->changedOptions()) : std::nullopt);
    });
    dialog_ = dialog;
    dialog->open();
}

void endTextEditing()
{
    if (QWidget* focus = QApplication::focusWidget()) {
        focus->clearFocus();
    }
}

} // namespace vaskel
