#include "app/views/window/error_alert.h"

#include "localization/vaskel_language.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

namespace vaskel {

ErrorAlert::ErrorAlert(QWidget& window) : QObject(&window), window_(window) {}

QMessageBox* ErrorAlert::box() const
{
    return box_ && box_->isVisible() ? box_.data() : nullptr;
}

void ErrorAlert::show(const QString& message)
{
    if (!box_) {
        box_ = new QMessageBox(&window_);
        const QString title = localizedText("操作未完成", "Could not complete action");
        box_->setWindowTitle(title);
        box_->setIcon(QMessageBox::Warning);
        box_->setTextFormat(Qt::PlainText);
        box_->setText(title);
        QPushButton* ok = box_->addButton(localizedText("好", "OK"), QMessageBox::AcceptRole);
        box_->setDefaultButton(ok);
        box_->setEscapeButton(ok);
        connect(box_, &QMessageBox::finished, this, [this] {
            if (!closing_) {
                emit dismissed(box_->informativeText());
            }
        });
    }
    if (box_->informativeText() != message) {
        box_->setInformativeText(message);
        // Qt guesses the informative text's format; the error comes from outside.
        if (auto* label = box_->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"))) {
            label->setTextFormat(Qt::PlainText);
        }
    }
    if (auto* title = box_->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
        QFont bold = title->font();
        bold.setBold(true);
        title->setFont(bold);
    }
    if (!box_->isVisible()) {
        // Modal, the alert would keep the window from closing, however stale its message (the
        // window manager's close is refused while a modal dialog blocks the window). Over a
        // dialog that already blocks the window it has to be modal itself, or that dialog would
        // block the alert too.
        box_->setWindowModality(QApplication::activeModalWidget() ? Qt::WindowModal : Qt::NonModal);
        box_->show();
    }
}

void ErrorAlert::close()
{
    if (box_ && box_->isVisible()) {
        closing_ = true;
        box_->done(0);
        closing_ = false;
    }
}

} // namespace vaskel
