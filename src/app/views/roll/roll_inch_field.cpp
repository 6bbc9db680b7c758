#include "app/views/roll/roll_inch_field.h"

#include "app/model/artwork_size_text.h"
#include "app/views/widgets/plain_text.h"
#include "app/views/widgets/underlined_line_edit.h"
#include "kit/layout/print_units.h"
#include "kit/layout/roll_artwork.h"

#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QSignalBlocker>

#include <cmath>

namespace vaskel {

namespace {

constexpr int editPadding = 8;

// Exact equality, with NaN equal to itself so that a NaN value is not seen as a new one each time.
bool sameValue(double first, double second)
{
    return first == second || (std::isnan(first) && std::isnan(second));
}

} // namespace

RollInchField::RollInchField(const QString& label, const QString& unit, bool artworkSize, Getter getter,
                             Setter setter, QWidget* parent)
    : QWidget(parent), artworkSize_(artworkSize), getter_(std::move(getter)), setter_(std::move(setter))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    label_ = plainLabel(TextRoles::panelBody, label, this);
    row->addWidget(label_);
    row->addSpacerItem(new QSpacerItem(4, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    edit_ = new UnderlinedLineEdit(editPadding, this);
    edit_->setFixedWidth(editWidth);
    edit_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    edit_->setPlaceholderText(label);
    edit_->installEventFilter(this);
    row->addWidget(edit_);
    unit_ = plainLabel(TextRoles::note, unit, this);
    row->addWidget(unit_);

    connect(edit_, &QLineEdit::returnPressed, this, [this] {
        commit();
        edit_->clearFocus();
    });
    rebase(getter_());
}

QString RollInchField::format(double value, bool artworkSize)
{
    return artworkSize ? artworkSizeText(value) : formatInchesForMessage(value);
}

QLineEdit& RollInchField::edit() const
{
    return *edit_;
}

void RollInchField::sync()
{
    if (const double value = getter_(); !sameValue(value, lastSeen_)) {
        rebase(value);
    }
}

void RollInchField::rebase(double value)
{
    editBaseline_ = value;
    lastSeen_ = value;
    if (const QString text = format(value, artworkSize_); edit_->text() != text) {
        const QSignalBlocker quiet(edit_);
        edit_->setText(text);
    }
}

void RollInchField::commit()
{
    const double value = getter_();
    // A value that moved since the edit began means the model overtook the edit: it is dropped.
    if (sameValue(value, editBaseline_)) {
        const QString draft = edit_->text();
        const std::optional<double> parsed = PrintUnits::parseDecimalInput(draft, QLocale());
        // The text as shown stands for the value at full precision, which it may round.
        if (parsed && draft != format(editBaseline_, artworkSize_) && *parsed != value) {
            setter_(*parsed);
        }
    }
    rebase(getter_());
}

bool RollInchField::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == edit_) {
        // A context menu takes the focus only for a moment; the edit goes on.
        if (event->type() == QEvent::FocusIn && static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason) {
            rebase(getter_());
        } else if (event->type() == QEvent::FocusOut
                   && static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason) {
            commit();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void RollInchField::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (!event->spontaneous()) {
        commit();
    }
}

} // namespace vaskel
