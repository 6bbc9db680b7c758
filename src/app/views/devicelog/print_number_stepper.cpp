/*
 * Shows a print number between − and + buttons. A press becomes a request, through stepped, for
 * the number one lower or higher, clamped to 1..10000. The shown number changes only through
 * setValue, which also decides which buttons are enabled.
 */
#include "app/views/devicelog/print_number_stepper.h"

#include "app/views/widgets/plain_text.h"
#include "localization/vaskel_language.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include <algorithm>

namespace vaskel {

namespace {

constexpr int buttonSide = 28;

QPushButton* stepButton(const QString& symbol, const QString& name, QWidget* parent)
{
    auto* button = new QPushButton(symbol, parent);
    button->setFixedSize(buttonSide, buttonSide);
    button->setFocusPolicy(Qt::TabFocus);
    button->setAutoDefault(false);
    button->setAccessibleName(name);
    // The name serves as the button's accessible name and tooltip; its face shows only the symbol.
    button->setToolTip(plainToolTip(name));
    return button;
}

} // namespace

PrintNumberStepper::PrintNumberStepper(QWidget* parent) : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    label_ = plainLabel(TextRoles::body, {}, this);
    row->addWidget(label_);
    decrease_ = stepButton(QStringLiteral("−"), localizedText("上一张", "Previous print"), this);
    increase_ = stepButton(QStringLiteral("+"), localizedText("下一张", "Next print"), this);
    row->addWidget(decrease_);
    row->addWidget(increase_);
    connect(decrease_, &QPushButton::clicked, this, [this] { step(-1); });
    connect(increase_, &QPushButton::clicked, this, [this] { step(1); });
    setValue(minimum);
}

void PrintNumberStepper::setValue(std::int64_t value)
{
    value_ = value;
    const QString number = QString::number(value);
    setLabelText(*label_, localizedText("本轮实物第 ", "Physical print ") + number + localizedText(" 张", " in this run"));
    // At 1 only + is on, at 10000 only − is on, and a given 12000 is shown with only − on.
    decrease_->setEnabled(value > minimum);
    increase_->setEnabled(value < maximum);
}

void PrintNumberStepper::step(std::int64_t delta)
{
    // value_ is left alone here; from 12000, − emits 10000 because 11999 is clamped.
    emit stepped(std::clamp(value_ + delta, minimum, maximum));
}

} // namespace vaskel
