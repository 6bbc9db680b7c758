// The window's error alert: one message box over the window with a title, the error text shown
// literally and one OK button. It blocks nothing: the window can still be used, and closed, while
// the alert is open; only over another dialog that blocks the window is the alert modal too. It is
// reused, never stacked: showing a text while the alert is open only replaces its text, so the
// model's errors that come while it is open join the ones shown.
#pragma once

#include <QObject>
#include <QPointer>

class QMessageBox;
class QWidget;

namespace vaskel {

class ErrorAlert : public QObject {
    Q_OBJECT

public:
    explicit ErrorAlert(QWidget& window);

    // Opens the alert over the window with `message`, or updates the open alert's text.
    void show(const QString& message);
    // Closes the alert without reporting a dismissal.
    void close();

    // The open alert, or nullptr.
    QMessageBox* box() const;

signals:
    // The operator closed the alert, which showed `message`: OK, Escape or the window's close
    // button.
    void dismissed(const QString& message);

private:
    QWidget& window_;
    QPointer<QMessageBox> box_;
    bool closing_ = false;
};

} // namespace vaskel
