// The program's print dialog behind the model's PrintDialogs: a NativePrintDialog opened over the
// main window without a nested event loop, and the window's end of text editing that a print
// request begins with.
#pragma once

#include "app/model/print_dialogs.h"
#include "app/views/print/native_print_dialog.h"

#include <QPointer>
#include <QWidget>

namespace vaskel {

class WidgetPrintDialogs final : public PrintDialogs {
public:
    WidgetPrintDialogs() = default;
    // An open dialog goes with this object, deciding nothing.
    ~WidgetPrintDialogs() override;
    WidgetPrintDialogs(const WidgetPrintDialogs&) = delete;
    WidgetPrintDialogs& operator=(const WidgetPrintDialogs&) = delete;

    // The dialogs open over `window` once it is set; the model is made before its window.
    void setWindow(QWidget* window) { window_ = window; }

    // The dialog goes once it has finished; one that goes with its window decides nothing.
    void open(PrintDialogRequest request, std::function<void(std::optional<JobOptions>)> decided) override;

    // The open dialog; null while none is open.
    NativePrintDialog* dialog() const { return dialog_; }

private:
    QPointer<QWidget> window_;
    QPointer<NativePrintDialog> dialog_;
};

// Ends the text editing in progress: the application's focus widget lets go of the focus, so a
// field being edited commits its value before this returns.
void endTextEditing();

} // namespace vaskel
