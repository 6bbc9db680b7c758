/*
 * Builds the colour section as one column and gives ViewSync the output, preset and roll facets,
 * with sync as its callback. Every edit follows one path: a picker's raw value is parsed, or the
 * check box's state is taken, and the result is applied in writeWorkflow to a copy of the model's
 * colour workflow, which is then written back whole. sync refreshes every control from the model.
 * It shows the profile block only while a profile exists and the confirmation block only in
 * app-managed mode, and it enables the intent picker only in that mode.
 */
#include "app/views/output/color_controls.h"

#include "app/views/widgets/bordered_button.h"
#include "app/views/widgets/plain_text.h"
#include "localization/vaskel_language.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace vaskel {

namespace {


// A column with no margins, so nested blocks line up with the section's edges.
QVBoxLayout* stack(QWidget* owner, int spacing)
{
    auto* column = new QVBoxLayout(owner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    return column;
}

// The modes in allCases order, each shown by its label and carrying its raw value, which the
// valueChosen handler parses back.
std::vector<TitledPicker::Entry> modeEntries()
{
    std::vector<TitledPicker::Entry> entries;
    for (const ColorManagementMode mode : ColorManagementMode::allCases) {
        entries.emplace_back(mode.label(), QString::fromUtf8(mode.rawValue()));
    }
    return entries;
}

// The same pairing for rendering intents: label shown, raw value carried.
std::vector<TitledPicker::Entry> intentEntries()
{
    std::vector<TitledPicker::Entry> entries;
    for (const ColorRenderingIntent intent : ColorRenderingIntent::allCases) {
        entries.emplace_back(intent.label(), QString::fromUtf8(intent.rawValue()));
    }
    return entries;
}

} // namespace

ColorControls::ColorControls(VaskelModel& model, QWidget* parent)
    : QWidget(parent),
      model_(model),
      sync_(*this, model, VaskelModel::Facet::output | VaskelModel::Facet::presets | VaskelModel::Facet::roll,
            [this] { sync(); })
{
    QVBoxLayout* column = stack(this, 12);
    column->addWidget(plainLabel(TextRoles::sectionTitle, localizedText("ICC 色彩管理", "ICC colour management"), this));

    mode_ = new TitledPicker(localizedText("色彩流程", "Colour workflow"), this);
    connect(mode_, &TitledPicker::valueChosen, this, [this](const QString& value) {
        // A value that does not parse back to a mode is ignored, and the workflow stays untouched.
        if (const auto mode = ColorManagementMode::fromRawValue(value.toStdString())) {
            writeWorkflow([&](ColorWorkflow& workflow) { workflow.mode = *mode; });
        }
    });
    column->addWidget(mode_);
    intent_ = new TitledPicker(localizedText("渲染意图", "Rendering intent"), this);
    connect(intent_, &TitledPicker::valueChosen, this, [this](const QString& value) {
        if (const auto intent = ColorRenderingIntent::fromRawValue(value.toStdString())) {
            writeWorkflow([&](ColorWorkflow& workflow) { workflow.intent = *intent; });
        }
    });
    column->addWidget(intent_);

    profileBlock_ = new QWidget(this);
    QVBoxLayout* profile = stack(profileBlock_, 12);
    profileName_ = wrappedLabel(TextRoles::panelBody, {}, profileBlock_);
    profileDescription_ = wrappedLabel(TextRoles::detail, {}, profileBlock_);
    usageNote_ = wrappedLabel(TextRoles::note, {}, profileBlock_);
    clear_ = new BorderedButton(localizedText("清除 ICC", "Clear ICC"), std::nullopt, profileBlock_);
    // The model is the connection's context, so the connection ends if the model is destroyed
    // first.
    connect(clear_, &QPushButton::clicked, &model, [&model] { model.clearICC(); });
    profile->addWidget(profileName_);
    profile->addWidget(profileDescription_);
    profile->addWidget(usageNote_);
    profile->addWidget(clear_, 0, Qt::AlignLeft);
    column->addWidget(profileBlock_);

    import_ = new BorderedButton(localizedText("导入输出 ICC…", "Import output ICC…"), std::nullopt, this);
    connect(import_, &QPushButton::clicked, &model, [&model] { model.inspectICC(); });
    column->addWidget(import_, 0, Qt::AlignLeft);

    // A check box does not wrap its text, so the text is a wrapping label beside it that toggles it.
    confirmationBlock_ = new QWidget(this);
    QVBoxLayout* confirmation = stack(confirmationBlock_, 12);
    auto* toggleRow = new QHBoxLayout;
    toggleRow->setSpacing(8);
    confirmation_ = new QCheckBox(confirmationBlock_);
    const QString confirmationText = localizedText("已在佳能设置中核对关闭颜色校正", "I confirmed that Canon colour correction is off");
    // The box has no text of its own, so the accessible name gives assistive tools the label's
    // words.
    confirmation_->setAccessibleName(confirmationText);
    // clicked comes from user clicks and click(), not from setChecked, so sync setting the box
    // does not write the workflow back.
    connect(confirmation_, &QCheckBox::clicked, this, [this](bool checked) {
        writeWorkflow([&](ColorWorkflow& workflow) { workflow.driverColorCorrectionDisabledConfirmed = checked; });
    });
    confirmationLabel_ = wrappedLabel(TextRoles::panelBody, confirmationText, confirmationBlock_);
    // The filter lets a click on the label toggle the box (see eventFilter).
    confirmationLabel_->installEventFilter(this);
    toggleRow->addWidget(confirmation_, 0, Qt::AlignTop);
    toggleRow->addWidget(confirmationLabel_, 1);
    confirmation->addLayout(toggleRow);
    confirmation->addWidget(wrappedLabel(TextRoles::note,
                                         localizedText("这是本次工作的人工作业记录，不验证或更改佳能设置；更换作品或预设后需重新核对。",
                                                       "This is a manual record for this session, not a verification "
                                                       "or change to Canon settings. Check again after changing artwork "
                                                       "or presets."),
                                         confirmationBlock_));
    column->addWidget(confirmationBlock_);

    preflight_ = wrappedLabel(TextRoles::warning, {}, this);
    column->addWidget(preflight_);
    modeNote_ = wrappedLabel(TextRoles::note, {}, this);
    column->addWidget(modeNote_);
    // Fills every control from the model's current state before any change arrives.
    sync();
}

QString ColorControls::describe(const OutputICCProfile& profile)
{
    // The channel count comes first, then the profile's colour model and class, joined by middle
    // dots.
    return QString::number(profile.componentCount) + localizedText(" 通道 · ", " channels · ") + profile.colorModel
        + QStringLiteral(" · ") + profile.profileClass;
}

bool ColorControls::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == confirmationLabel_ && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        confirmation_->click();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Copy, change, write back: the model always receives a whole workflow, so fields the change
// leaves alone keep their current values.
void ColorControls::writeWorkflow(const std::function<void(ColorWorkflow&)>& change)
{
    ColorWorkflow workflow = model_.colorWorkflow();
    change(workflow);
    model_.setColorWorkflow(workflow);
}

void ColorControls::sync()
{
    const ColorWorkflow& workflow = model_.colorWorkflow();
    const bool appManaged = workflow.mode == ColorManagementMode::appManaged;
    // The entries are rebuilt on each sync, with the workflow's current raw value selected.
    mode_->setEntries(modeEntries(), QString::fromUtf8(workflow.mode.rawValue()));
    intent_->setEntries(intentEntries(), QString::fromUtf8(workflow.intent.rawValue()));
    // The intent is only used when the program manages colour, so the picker is disabled in the
    // other mode.
    intent_->setEnabled(appManaged);

    const std::optional<OutputICCProfile>& icc = model_.icc();
    profileBlock_->setVisible(icc.has_value());
    // The labels are only refreshed while a profile exists; while the block is hidden they keep
    // their last text.
    if (icc) {
        setLabelText(*profileName_, icc->name);
        setLabelText(*profileDescription_, describe(*icc));
        setLabelText(*usageNote_, icc->usageNote());
    }
    // Importing is only offered while the model reports presets as available.
    import_->setEnabled(model_.presetsAvailable());

    confirmationBlock_->setVisible(appManaged);
    // setChecked does not emit clicked, so this does not write the workflow.
    confirmation_->setChecked(workflow.driverColorCorrectionDisabledConfirmed);
    const std::optional<QString> preflight = model_.colorPreflight();
    // With no warning the label gets an empty text and is hidden.
    setLabelText(*preflight_, preflight.value_or(QString()));
    preflight_->setVisible(preflight.has_value());
    setLabelText(*modeNote_,
                 appManaged ? localizedText("色彩引擎转换原分辨率像素并嵌入输出配置；预览未做软打样。ICC 必须匹配 iPF9400、画布与质量，不能用 HP 打印机 ICC 代替。",
                                            "The colour engine converts original-resolution pixels and embeds the "
                                            "output profile. The preview is not soft-proofed. The ICC must match the "
                                            "iPF9400, canvas and quality; an HP printer ICC is not a substitute.")
                            : localizedText("保留源图像色彩空间，由佳能流程管理颜色。所选 ICC 仅随预设记录，不用于此 PDF 转换。",
                                            "Preserve the source colour space and let the Canon workflow manage colour. "
                                            "The selected ICC is recorded with the preset and is not used to convert "
                                            "this PDF."));
}

} // namespace vaskel
