/*
 * Stacks the preset, media and colour sections between dividers, above the buttons that queue and
 * print the roll, and keeps those buttons' states in step with the model. Each section syncs
 * itself. This panel's sync is registered with ViewSync for status, jobs, roll, output, printer
 * and telemetry changes. It disables the presets while the model is busy. It enables queuing only
 * when the model is idle, reports no roll export issue and has the queue available, and it shows
 * the queue warning exactly when the queue is unavailable. canPrintCurrent alone decides printing.
 */
#include "app/views/output/output_controls_panel.h"

#include "app/views/output/color_controls.h"
#include "app/views/output/media_controls.h"
#include "app/views/output/preset_controls.h"
#include "app/views/widgets/bordered_button.h"
#include "app/views/widgets/divider.h"
#include "app/views/widgets/plain_text.h"
#include "localization/vaskel_language.h"

#include <QLabel>
#include <QVBoxLayout>

namespace vaskel {

OutputControlsPanel::OutputControlsPanel(VaskelModel& model, QWidget* parent)
    : QWidget(parent),
      model_(model),
      sync_(*this, model,
            VaskelModel::Facet::status | VaskelModel::Facet::jobs | VaskelModel::Facet::roll | VaskelModel::Facet::output
                | VaskelModel::Facet::printers | VaskelModel::Facet::telemetry,
            [this] { sync(); })
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(24);

    presets_ = new PresetControls(model, this);
    column->addWidget(presets_);
    column->addWidget(wrappedLabel(TextRoles::note,
                                   localizedText("载入预设会将尺寸应用于所选作品；画布宽度由卷宽输入独立控制。保存排版可保留卷宽、作品尺寸与位置。",
                                                 "Loading a preset applies its dimensions to the selected artwork. Roll "
                                                 "width is controlled separately. Saving a layout keeps its roll width, "
                                                 "artwork sizes and positions."),
                                   this));
    column->addWidget(new Divider(Qt::Horizontal, this));
    media_ = new MediaControls(model, this);
    column->addWidget(media_);
    column->addWidget(new Divider(Qt::Horizontal, this));
    colour_ = new ColorControls(model, this);
    column->addWidget(colour_);
    column->addWidget(new Divider(Qt::Horizontal, this));

    stage_ = new BorderedButton(localizedText("整卷加入待打印队列", "Add roll to print queue"), Symbol::trayAndArrowDown, this);
    // Like print below, the button only calls the model, with the model as the connection's
    // context.
    connect(stage_, &QPushButton::clicked, &model, [&model] { model.stageRollPDF(); });
    column->addWidget(stage_);
    // The warning's text is fixed here; sync only changes whether it is shown.
    queueNote_ = wrappedLabel(TextRoles::warning,
                              localizedText("本地队列不可用，仍可导出 PDF；原有任务已保留。",
                                            "The local queue is unavailable. You can still export a PDF; existing jobs "
                                            "are preserved."),
                              this);
    column->addWidget(queueNote_);
    print_ = new BorderedButton(localizedText("打印整卷…", "Print roll…"), Symbol::printer, this);
    connect(print_, &QPushButton::clicked, &model, [&model] { model.printCurrentRoll(); });
    column->addWidget(print_);
    column->addWidget(wrappedLabel(TextRoles::note,
                                   localizedText("打开打印系统 / 佳能打印窗口，按实际尺寸准备整卷。请核对纸张、Canvas、颜色和裁切设置，最后由你点击“打印”。",
                                                 "Open the print system / Canon print window for the roll at actual "
                                                 "size. Review paper, canvas, colour and cutting settings, then click "
                                                 "Print yourself."),
                                   this));
    // Sets the buttons' states before the first change arrives.
    sync();
}

void OutputControlsPanel::sync()
{
    presets_->setEnabled(!model_.busy());
    // The export check runs only while the model is idle.
    stage_->setEnabled(!model_.busy() && !model_.rollExportIssue() && model_.queueAvailable());
    // The note explains only the unavailable queue. Being busy or having an export issue disables
    // the button without a note.
    queueNote_->setVisible(!model_.queueAvailable());
    // Printing is not tied to the busy or queue checks here; the model decides alone.
    print_->setEnabled(model_.canPrintCurrent());
}

} // namespace vaskel
