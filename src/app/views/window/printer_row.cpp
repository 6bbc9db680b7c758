/*
 * Builds a button row for one printer queue: a printer symbol with the queue's name, a summary
 * line and a read-time line, all labels letting mouse events through to the row. The name is fixed
 * at construction; setPrinter fills the other lines from a snapshot of the same queue and repaints
 * only when the selection changes. paintEvent draws nothing for a row neither selected nor
 * focused, an accent fill and accent outline for a selected row, and a muted outline for a row
 * that is only focused.
 */
#include "app/views/window/printer_row.h"

#include "app/views/widgets/card.h"
#include "app/views/widgets/plain_text.h"
#include "app/views/widgets/symbols.h"
#include "app/views/widgets/time_of_day.h"
#include "localization/vaskel_language.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace vaskel {

namespace {

// 16-pixel medium text in the theme's text colour, for the queue name.
constexpr TextRole queueNameRole{16, QFont::Medium, VaskelTheme::text};
// Alpha of the accent fill behind a selected row.
constexpr qreal selectedFillOpacity = 0.12;

} // namespace

// TabFocus: Tab reaches the row, but a click does not focus it.
PrinterRow::PrinterRow(const QString& queueName, QWidget* parent) : QAbstractButton(parent), queueName_(queueName)
{
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(displayName(queueName));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    auto* lines = new QVBoxLayout(this);
    lines->setContentsMargins(12, 12, 12, 12);
    lines->setSpacing(8);

    auto* nameLine = new QHBoxLayout;
    nameLine->setSpacing(6);
    auto* symbol = new QLabel(this);
    // The symbol is 2 pixels larger than the name's text and is drawn at the widget's device pixel
    // ratio.
    symbol->setPixmap(symbolPixmap(Symbol::printer, queueNameRole.pixelSize + 2, VaskelTheme::text.color(), devicePixelRatioF()));
    nameLine->addWidget(symbol, 0, Qt::AlignTop);
    name_ = plainLabel(queueNameRole, displayName(queueName), this);
    nameLine->addWidget(name_, 1);
    lines->addLayout(nameLine);
    summary_ = plainLabel(TextRoles::detail, {}, this);
    lines->addWidget(summary_);
    readAt_ = plainLabel(TextRoles::note, {}, this);
    lines->addWidget(readAt_);
    for (QLabel* label : {symbol, name_, summary_, readAt_}) {
        label->setWordWrap(true);
        // The whole row is the button.
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
}

// Works on a copy, e.g. "Office_Laser_2" gives "Office Laser 2".
QString PrinterRow::displayName(const QString& queueName)
{
    return QString(queueName).replace(u'_', u' ');
}

void PrinterRow::setPrinter(const PrinterSnapshot& printer, bool selected)
{
    // In debug builds, stops on a snapshot of another queue.
    Q_ASSERT(printer.name == queueName_);
    setLabelText(*summary_, printer.summary);
    setLabelText(*readAt_, localizedText("读取时间：", "Read at: ") + timeOfDayText(printer.capturedAt));
    // Texts change through setLabelText; a repaint is needed only when the selection flips.
    if (selected != selected_) {
        selected_ = selected;
        update();
    }
}

void PrinterRow::paintEvent(QPaintEvent*)
{
    // A row reached with the keyboard is outlined in the muted colour until it is selected.
    if (!selected_ && !hasFocus()) {
        // An unselected row without focus keeps the card behind it visible, unpainted.
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (selected_) {
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), Card::cornerRadius, Card::cornerRadius);
        QColor fill = VaskelTheme::accent.color();
        fill.setAlphaF(selectedFillOpacity);
        painter.fillPath(shape, fill);
    }
    // Half a pixel inwards, so that the 1-pixel outline covers whole pixels.
    QPainterPath outline;
    // For a row 200 pixels wide, the outline runs from x 0.5 to 199.5, the centres of the edge
    // pixels.
    outline.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), Card::cornerRadius, Card::cornerRadius);
    painter.strokePath(outline, QPen((selected_ ? VaskelTheme::accent : VaskelTheme::muted).color(), 1));
}

} // namespace vaskel
