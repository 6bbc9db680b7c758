#include "app/views/window/status_footer.h"

#include "app/views/widgets/line_limited_label.h"
#include "app/views/widgets/plain_text.h"
#include "app/views/widgets/symbols.h"
#include "localization/vaskel_language.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace vaskel {

StatusFooter::StatusFooter(VaskelModel& model, QWidget* parent)
    : QWidget(parent), model_(model), sync_(*this, model, VaskelModel::Facet::status, [this] { sync(); })
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(24, 6, 24, 6);
    row->setSpacing(8);
    const int symbolSide = TextRoles::note.pixelSize + 2;
    symbol_ = new QLabel(this);
    symbol_->setPixmap(symbolPixmap(Symbol::infoCircle, symbolSide, VaskelTheme::muted.color(), devicePixelRatioF()));
    row->addWidget(symbol_);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    message_ = new LineLimitedLabel(2, TextRoles::note, this);
    texts->addWidget(message_);
    address_ = plainLabel(TextRoles::note, {}, this);
    address_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // A long path never widens the window; it can still be selected whole.
    address_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    texts->addWidget(address_);
    row->addLayout(texts, 1);
    version_ = plainLabel(TextRoles::note,
                          model.applicationInformation().versionText() + QStringLiteral(" · ")
                              + localizedText("保留面板设置", "Panel settings preserved"),
                          this);
    // Never wrapped or shortened: the message gives way instead.
    version_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    row->addWidget(version_);
    sync();
}

void StatusFooter::sync()
{
    message_->setText(model_.message());
    // An undo, for one, can leave no message at all: a symbol alone would announce nothing.
    symbol_->setVisible(!model_.message().trimmed().isEmpty());
    setLabelText(*address_, model_.messageAddress().value_or(QString()));
    address_->setVisible(model_.messageAddress().has_value());
}

} // namespace vaskel
