/*
 * Shows the diagnostic report the model composes in a fixed-pitch text box, below the
 * cutting-safety notes, two guide links and an export button. sync() replaces the whole text with
 * the model's diagnosticText(). The ViewSync member gets the report's facets with sync() as its
 * callback, and showEvent calls sync() each time the tab appears. Export only asks the model.
 */
#include "app/views/diagnostics/diagnostics_tab.h"

#include "app/views/diagnostics/report_text.h"
#include "app/views/widgets/bordered_button.h"
#include "app/views/widgets/card.h"
#include "app/views/widgets/help_link.h"
#include "app/views/widgets/plain_text.h"
#include "localization/vaskel_language.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace vaskel {

namespace {


// Everything the report shows comes from the model's state.
constexpr VaskelModel::Facets reportFacets = VaskelModel::Facet::printers | VaskelModel::Facet::protection
                                           | VaskelModel::Facet::roll | VaskelModel::Facet::output
                                           | VaskelModel::Facet::journal;

} // namespace

// Unlike the other views, the constructor does not call sync(), so the report stays empty until
// sync() first runs, at the latest when the tab is shown.
DiagnosticsTab::DiagnosticsTab(VaskelModel& model, QWidget* parent)
    : QWidget(parent), model_(model), sync_(*this, model, reportFacets, [this] { sync(); })
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(20);

    auto* header = new QHBoxLayout;
    header->addWidget(plainLabel(TextRoles::pageTitle, localizedText("驱动能力与安全依据", "Driver capabilities & safety details"), this));
    header->addStretch(1);
    export_ = new BorderedButton(localizedText("导出诊断…", "Export diagnostics…"), std::nullopt, this);
    header->addWidget(export_);
    column->addLayout(header);
    // The model does the export; the tab only forwards the click.
    connect(export_, &QPushButton::clicked, &model, [&model] { model.exportDiagnostics(); });

    // The destructive role marks the warning about the disabled cutter and the manual submit step.
    column->addWidget(wrappedLabel(
        TextRoles::destructive,
        localizedText("你已在机器面板关闭裁切。应用不猜测佳能私有键值；“打印…”打开原生佳能窗口，由你核对本次作业后提交。当前公开接口不能验证面板值，"
                      "无人值守的自动发送仍保持关闭。",
                      "Cutting is disabled on the printer panel. The app does not guess Canon’s private options. Print "
                      "opens the native Canon window for you to review and submit the job. Public interfaces cannot "
                      "verify panel values; unattended submission remains disabled."),
        this));
    column->addWidget(wrappedLabel(
        TextRoles::body,
        localizedText("佳能手册区分了驱动 Automatic Cutting、面板 Cutting Mode 与 Trim Edge First。Eject "
                      "仍可能在按键后使用机内切刀。历史硬件故障必须先依机器面板与佳能维护流程确认处理。",
                      "Canon’s manual distinguishes driver Automatic Cutting, panel Cutting Mode and Trim Edge First. "
                      "Eject may still use the internal cutter after a button press. Resolve prior hardware faults "
                      "using the panel and Canon maintenance workflow first."),
        this));

    manual_ = new HelpLink(localizedText("佳能 iPF9400 原始手册 ↗", "Canon iPF9400 original manual ↗"), HelpLinks::ipf9400Manual,
                           model, this);
    optionsGuide_ = new HelpLink(localizedText("CUPS 选项说明 ↗", "CUPS options guide ↗"), HelpLinks::cupsOptionsGuide,
                                 model, this);
    column->addLayout(helpLinkRow({manual_, optionsGuide_}));

    // Warns that the report below carries the device URI before anyone exports or shares it.
    column->addWidget(wrappedLabel(TextRoles::note,
                                   localizedText("以下为当前队列读取结果；包含设备 URI，分享前请检查。",
                                                 "Current queue readings follow. They include the device URI; review "
                                                 "before sharing."),
                                   this));

    // The report sits in a card with 20-pixel padding.
    auto* box = new Card(this);
    auto* boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(20, 20, 20, 20);
    report_ = new ReportText(box);
    // The fixed-pitch system font gives every character of the report the same width.
    report_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    applyTextRole(*report_, TextRoles::compact);
    boxLayout->addWidget(report_);
    column->addWidget(box);
    // Spare height goes below the report box.
    column->addStretch(1);
}

void DiagnosticsTab::showEvent(QShowEvent* event)
{
    // The report carries the time it was composed; it is composed anew each time the tab appears.
    sync();
    // The text is replaced before the base handler runs.
    QWidget::showEvent(event);
}

void DiagnosticsTab::sync()
{
    // Replaces the whole text; nothing of the previous report is kept.
    report_->setText(model_.diagnosticText());
}

} // namespace vaskel
