/*
 * Builds the banner once: a red lock symbol, the title with a disclosure toggle, a body hidden
 * under that toggle, the protection message and the "View details" button. Afterwards sync() runs
 * only when the model's protection facet changes, and it rewrites nothing but the protection
 * message. The details button switches the model to the diagnostics tab.
 */
#include "app/views/window/safety_banner.h"

#include "app/views/widgets/bordered_button.h"
#include "app/views/widgets/disclosure_button.h"
#include "app/views/widgets/plain_text.h"
#include "app/views/widgets/symbols.h"
#include "localization/vaskel_language.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace vaskel {

SafetyBanner::SafetyBanner(VaskelModel& model, QWidget* parent)
    : Card(parent), model_(model), sync_(*this, model, VaskelModel::Facet::protection, [this] { sync(); })
{
    // The danger-coloured outline marks the whole card as a warning.
    setStroke(VaskelTheme::danger);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(padding, padding, padding, padding);
    row->setSpacing(16);

    constexpr int lockSide = 30;
    lock_ = new QLabel(this);
    // The pixmap is drawn for the widget's device pixel ratio so that it stays sharp on
    // high-density screens. Its fixed size of 30 by 30 matches the side it was drawn at.
    lock_->setPixmap(symbolPixmap(Symbol::lockShieldFill, lockSide, VaskelTheme::danger.color(), devicePixelRatioF()));
    lock_->setFixedSize(lockSide, lockSide);
    row->addWidget(lock_, 0, Qt::AlignTop);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(12);
    QLabel* title = plainLabel(TextRoles::bannerTitle,
                               localizedText("Manual Cutting · 保留当前面板设置",
                                             "Manual Cutting · Preserve current panel settings"),
                               this);
    titleRow->addWidget(title);
    // The explanation is one click away, so that the banner takes little of the window's height.
    explanationToggle_ = new DisclosureButton(localizedText("说明", "Explanation"), TextRoles::note, this);
    titleRow->addWidget(explanationToggle_, 0, Qt::AlignVCenter);
    titleRow->addStretch(1);
    texts->addLayout(titleRow);
    body_ = plainLabel(
        TextRoles::bannerBody,
        localizedText("你已在机器上关闭裁切。应用不填写裁切参数，也不主动改写佳能默认设置。打印前请在佳能窗口核对本次裁切遵从机器设置（Printer Default）或已关闭。",
                      "Cutting is disabled on your printer. The app sends no cutter parameters and does not change Canon "
                      "defaults. Before printing, confirm that this job uses Printer Default or has cutting disabled in "
                      "the Canon window."),
        this);
    body_->setWordWrap(true);
    // The body starts hidden to match the toggle's initial unchecked state.
    body_->setVisible(false);
    texts->addWidget(body_);
    // The toggle's checked state drives the body's visibility directly, in both directions.
    connect(explanationToggle_, &QToolButton::toggled, body_, &QWidget::setVisible);
    // Left empty here; sync() fills it from the model.
    protectionMessage_ = plainLabel(TextRoles::note, {}, this);
    protectionMessage_->setWordWrap(true);
    texts->addWidget(protectionMessage_);
    row->addLayout(texts, 1);

    details_ = new BorderedButton(localizedText("查看依据", "View details"), std::nullopt, this);
    // A fixed size keeps the button at its natural width, so the text column, with stretch 1,
    // takes the rest.
    details_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    row->addWidget(details_, 0, Qt::AlignTop);
    // detailsTab is 2, the diagnostics tab.
    connect(details_, &QPushButton::clicked, this, [this] { model_.setTab(detailsTab); });
    // Makes the protection message match the model before the first protection change arrives.
    sync();
}

void SafetyBanner::sync()
{
    setLabelText(*protectionMessage_, model_.protectionMessage());
}

} // namespace vaskel
