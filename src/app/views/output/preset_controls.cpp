/*
 * Builds the preset section from top to bottom and keeps it in step with the model. Each control
 * passes the operator's edit straight to a model operation, and sync() then rewrites every control
 * from the model, so the widgets hold no preset state of their own. The constructor hands sync_
 * the presets and printers facets with sync() as its callback. It then runs sync() once, so the
 * controls are filled before any change arrives.
 */
#include "app/views/output/preset_controls.h"

#include "app/views/output/titled_picker.h"
#include "app/views/widgets/plain_text.h"
#include "app/views/widgets/underlined_line_edit.h"
#include "app/views/widgets/wrapping_button.h"
#include "base/uuid_text.h"
#include "localization/vaskel_language.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace vaskel {

namespace {

constexpr int itemSpacing = 12;

} // namespace

PresetControls::PresetControls(VaskelModel& model, QWidget* parent)
    : QWidget(parent), model_(model),
      sync_(*this, model, VaskelModel::Facet::presets | VaskelModel::Facet::printers, [this] { sync(); })
{
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(itemSpacing);
    stack->addWidget(plainLabel(TextRoles::sectionTitle, localizedText("打印预设", "Print presets"), this));

    picker_ = new TitledPicker(localizedText("载入", "Load"), this);
    stack->addWidget(picker_);
    // valueChosen is also reported for the entry already shown, so choosing the loaded preset
    // again calls choosePreset again. Choosing "Custom settings" passes the empty value.
    connect(picker_, &TitledPicker::valueChosen, &model, [&model](const QString& id) { model.choosePreset(id); });

    name_ = new UnderlinedLineEdit(10, this);
    applyTextRole(*name_, TextRoles::panelBody);
    name_->setPlaceholderText(localizedText("预设名称", "Preset name"));
    stack->addWidget(name_);
    // textEdited comes only from typing, not from the setText in sync(), so writing the model's
    // name back cannot loop into setPresetName.
    connect(name_, &QLineEdit::textEdited, &model, [&model](const QString& text) { model.setPresetName(text); });

    saveRow_ = new QWidget(this);
    auto* buttons = new QHBoxLayout(saveRow_);
    buttons->setContentsMargins(0, 0, 0, 0);
    // Buttons that wrap their text, so that the three fit the narrowest panel in either language.
    saveNew_ = new WrappingButton(localizedText("另存预设", "Save new preset"), TextRoles::body, saveRow_);
    update_ = new WrappingButton(localizedText("更新", "Update"), TextRoles::body, saveRow_);
    delete_ = new WrappingButton(localizedText("删除", "Delete"), TextRoles::destructive, saveRow_);
    // Centred vertically, so buttons whose text wraps to two lines and those on one line share a
    // middle line.
    for (WrappingButton* button : {saveNew_, update_, delete_}) {
        buttons->addWidget(button, 0, Qt::AlignVCenter);
    }
    buttons->addStretch(1);
    stack->addWidget(saveRow_);
    connect(saveNew_, &QAbstractButton::clicked, &model, [&model] { model.savePreset(true); });
    connect(update_, &QAbstractButton::clicked, &model, [&model] { model.savePreset(false); });
    connect(delete_, &QAbstractButton::clicked, &model, [&model] { model.deletePreset(); });

    default_ = new WrappingButton(localizedText("设为此打印机的默认 Canvas 预设", "Use as this printer’s default canvas preset"),
                                  TextRoles::body, this);
    stack->addWidget(default_);
    connect(default_, &QAbstractButton::clicked, &model, [&model] { model.bindCanvasDefault(); });

    binding_ = wrappedLabel(TextRoles::note, {}, this);
    stack->addWidget(binding_);
    unavailable_ = wrappedLabel(TextRoles::warning,
                                localizedText("预设存储不可用，原有文件已保留。",
                                              "Preset storage is unavailable; existing files are preserved."),
                                this);
    stack->addWidget(unavailable_);
    sync();
}

void PresetControls::sync()
{
    const bool loaded = model_.selectedPreset() != nullptr;
    // The first entry always stands for no preset, and its value is the empty text; the saved
    // presets follow in the model's order.
    std::vector<TitledPicker::Entry> entries{{localizedText("自定义工作参数", "Custom settings"), QString()}};
    for (const PrintPreset& preset : model_.presets()) {
        entries.emplace_back(preset.name, QString::fromStdString(uuidText(preset.id)));
    }
    picker_->setEntries(entries, model_.selectedPresetID());
    // Only a name that differs is written, so while the operator types and the model echoes the
    // same text, the cursor does not jump. A replaced name is shown from its start.
    if (name_->text() != model_.presetName()) {
        name_->setText(model_.presetName());
        name_->setCursorPosition(0);
    }
    // Disabling the row also disables Update and Delete whatever their own flags say, because a
    // disabled parent disables its children. While storage is available, Save new is always on.
    saveRow_->setEnabled(model_.presetsAvailable());
    update_->setEnabled(loaded);
    delete_->setEnabled(loaded);
    // Binding needs both a loaded preset and a selected printer.
    default_->setEnabled(loaded && model_.selectedPrinter() != nullptr);
    const std::optional<QString>& bound = model_.canvasDefaultName();
    // With a bound name such as "Studio" the line reads "Auto-load: Studio"; without one it
    // explains how to bind a preset.
    setLabelText(*binding_, bound ? localizedText("自动载入：", "Auto-load: ") + *bound
                                  : localizedText("保存后可绑定默认预设，重开应用自动载入。",
                                                  "Save a preset, then make it the default to load automatically on "
                                                  "reopening."));
    unavailable_->setVisible(!model_.presetsAvailable());
}

} // namespace vaskel
