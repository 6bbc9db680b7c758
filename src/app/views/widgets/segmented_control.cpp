/*
 * Builds a row of checkable Segment buttons held in one exclusive QButtonGroup, whose ids are the
 * segments' list indices, so lookups, the selection and the chosen signal all go through the
 * group. Each Segment paints only its own fill, focus ring and text. The control paints the
 * rounded track behind them and the separators, and repaints whenever a segment toggles. A click
 * reaches segmentChosen through the group's idClicked. setSelectedIndex only changes check states,
 * which emits no idClicked.
 */
#include "app/views/widgets/segmented_control.h"

#include "app/views/widgets/vaskel_theme.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

namespace vaskel {

namespace {

// Track corner radius; a segment's fill uses a radius 2 smaller to match its 2-pixel inset from
// the track edge.
constexpr qreal radius = 7;

class Segment : public QAbstractButton {
public:
    Segment(const QString& text, QWidget* parent) : QAbstractButton(parent)
    {
        setText(text);
        setCheckable(true);
        // A click must not take the focus from a field the operator is editing.
        setFocusPolicy(Qt::TabFocus);
        // Expanding width together with the stretch factor 1 in the row lets the segments share
        // extra width equally.
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override
    {
        // The text is padded by 14 pixels on each side and 6 above and below: a 40×16 text gives a
        // 68×28 hint.
        const QSize textSize = fontMetrics().size(Qt::TextSingleLine, text());
        return {textSize.width() + 28, textSize.height() + 12};
    }
    // A segment never clips its text.
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Inset by 2 pixels so the fill and focus ring sit inside the track's 1-pixel outline.
        const QRectF bounds = QRectF(rect()).adjusted(2, 2, -2, -2);
        if (isChecked() || isDown()) {
            QPainterPath shape;
            shape.addRoundedRect(bounds, radius - 2, radius - 2);
            // A pressed but unselected segment shows a lighter surface while it is held; a
            // selected one, pressed or not, shows the line colour.
            painter.fillPath(shape, isDown() && !isChecked() ? VaskelTheme::surface.color().lighter(130)
                                                            : VaskelTheme::line.color());
        }
        // With TabFocus this ring appears only after keyboard navigation, never from a click.
        if (hasFocus()) {
            painter.setPen(QPen(VaskelTheme::accent.color(), 1));
            painter.drawRoundedRect(bounds, radius - 2, radius - 2);
        }
        // The colour comes from the palette's ButtonText, so a disabled segment takes the Disabled
        // group's dimmed colour.
        painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
        painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
    }
};

} // namespace

SegmentedControl::SegmentedControl(const QStringList& segments, QWidget* parent) : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    for (qsizetype index = 0; index < segments.size(); ++index) {
        auto* button = new Segment(segments[index], this);
        // The id is the list index, which segment(), selectedIndex() and segmentChosen all depend
        // on.
        group_.addButton(button, int(index));
        // The separators beside a segment come and go with its selection.
        connect(button, &QAbstractButton::toggled, this, qOverload<>(&QWidget::update));
        row->addWidget(button, 1);
    }
    // idClicked fires on a click even when the segment is already checked, and never on
    // setChecked.
    connect(&group_, &QButtonGroup::idClicked, this, &SegmentedControl::segmentChosen);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

int SegmentedControl::count() const
{
    return int(group_.buttons().size());
}

QAbstractButton* SegmentedControl::segment(int index) const
{
    // QButtonGroup::button gives nullptr for an id it does not hold, and the callers below treat
    // that as out of range.
    return group_.button(index);
}

QString SegmentedControl::segmentText(int index) const
{
    const QAbstractButton* button = segment(index);
    return button ? button->text() : QString();
}

void SegmentedControl::setSegmentText(int index, const QString& text)
{
    // Only a real change triggers updateGeometry, which tells the layout that the hint has moved,
    // because the hint follows the text.
    if (QAbstractButton* button = segment(index); button && button->text() != text) {
        button->setText(text);
        button->updateGeometry();
    }
}

void SegmentedControl::setSelectedIndex(int index)
{
    if (QAbstractButton* button = segment(index)) {
        // The exclusive group unchecks the previous segment by itself.
        button->setChecked(true);
        return;
    }
    // An exclusive group keeps one button checked; it lets go only while not exclusive.
    if (QAbstractButton* checked = group_.checkedButton()) {
        // Reached for any out-of-range index, such as -1 or count(); afterwards checkedId, and so
        // selectedIndex, is -1.
        group_.setExclusive(false);
        checked->setChecked(false);
        group_.setExclusive(true);
    }
}

int SegmentedControl::selectedIndex() const
{
    return group_.checkedId();
}

QSize SegmentedControl::sizeHint() const
{
    QSize size(0, 0);
    for (const QAbstractButton* button : group_.buttons()) {
        // Widths add up and the tallest height wins, with no gaps because the row's spacing is 0:
        // hints of 68×28 and 90×28 give 158×28.
        size.rwidth() += button->sizeHint().width();
        size.setHeight(std::max(size.height(), button->sizeHint().height()));
    }
    return size;
}

void SegmentedControl::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath track;
    // The half-pixel inset keeps the 1-pixel stroke on whole pixels inside the widget.
    track.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    painter.fillPath(track, VaskelTheme::surface.color());
    painter.strokePath(track, QPen(VaskelTheme::line.color(), 1));
    // Separators between two unselected neighbours, as on a segmented control.
    const QList<QAbstractButton*> buttons = group_.buttons();
    painter.setPen(QPen(VaskelTheme::line.color(), 1));
    // With three segments and the middle one selected, neither line is drawn: both pairs contain
    // the checked segment.
    for (int index = 1; index < buttons.size(); ++index) {
        const QAbstractButton* left = segment(index - 1);
        const QAbstractButton* right = segment(index);
        if (!left->isChecked() && !right->isChecked()) {
            // The line sits on the left edge of the right segment and spans the middle half of the
            // height.
            const qreal x = right->geometry().left() + 0.5;
            painter.drawLine(QPointF(x, height() * 0.25), QPointF(x, height() * 0.75));
        }
    }
}

} // namespace vaskel
