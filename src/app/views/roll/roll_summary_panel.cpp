/*
 * Shows the roll section of the sidebar as one column: fixed texts, the frame-gap field, the
 * arrange button, the save message, a box of load warnings and the advisory. The ViewSync member
 * runs sync whenever the roll or status facet of the model changes. Sync re-reads everything from
 * the model and rebuilds the warning labels to match the layout. The constructor runs sync once
 * itself at the end, because the labels exist only after the body has built them.
 */
#include "app/views/roll/roll_summary_panel.h"

#include "app/views/roll/roll_inch_field.h"
#include "app/views/widgets/bordered_button.h"
#include "app/views/widgets/line_limited_label.h"
#include "app/views/widgets/plain_text.h"
#include "localization/vaskel_language.h"

#include <QLabel>
#include <QVBoxLayout>

namespace vaskel {

RollSummaryPanel::RollSummaryPanel(VaskelModel& model, QWidget* parent)
    : QWidget(parent),
      model_(model),
      sync_(*this, model, VaskelModel::Facet::roll | VaskelModel::Facet::status, [this] { sync(); })
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(plainLabel(TextRoles::sectionTitle, localizedText("卷布排版", "Roll Layout"), this));
    rollText_ = wrappedLabel(TextRoles::panelBody, {}, this);
    column->addWidget(rollText_);
    column->addWidget(wrappedLabel(TextRoles::note,
                                   localizedText("自动紧密排版：外框间距为 0，优先填补空位；每幅白边独立保留。",
                                                 "Auto Pack uses no gap between frames and prioritizes filling empty "
                                                 "space. Each artwork keeps its own border."),
                                   this));
    // The getter reads the model's arrangement gap and the setter calls setRollGap; false makes
    // the field format the value with formatInchesForMessage.
    gapField_ = new RollInchField(
        localizedText("自定外框间距", "Custom frame gap"), localizedText("英寸", "in"), false,
        [&model] { return model.arrangementGap(); }, [&model](double gap) { model.setRollGap(gap); }, this);
    column->addWidget(gapField_);
    arrange_ = new BorderedButton(localizedText("按自定间距排列", "Arrange with Custom Gap"), std::nullopt, this);
    // A click calls arrangeRoll with false; the receiver is the model, so the connection ends when
    // the model is destroyed.
    connect(arrange_, &QPushButton::clicked, &model, [&model] { model.arrangeRoll(false); });
    column->addWidget(arrange_, 0, Qt::AlignLeft);
    column->addWidget(wrappedLabel(TextRoles::note,
                                   localizedText("自定间距加在裁剪外框之间；自动紧密排版始终使用 0 间距，不缩小作品。",
                                                 "The custom gap goes between trim frames. Auto Pack always uses zero "
                                                 "gap and keeps artwork sizes."),
                                   this));
    column->addWidget(wrappedLabel(TextRoles::note,
                                   localizedText("排版文件保存作品尺寸、位置与原图引用；介质和 ICC 使用打印预设。",
                                                 "Layout files save artwork sizes, positions, and original-file "
                                                 "references. Media and ICC choices use print presets."),
                                   this));
    saveMessage_ = wrappedLabel(TextRoles::note, {}, this);
    column->addWidget(saveMessage_);
    // The box holds one label per load warning and is hidden while there are none.
    warningBox_ = new QWidget(this);
    warningColumn_ = new QVBoxLayout(warningBox_);
    warningColumn_->setContentsMargins(0, 0, 0, 0);
    warningColumn_->setSpacing(12);
    column->addWidget(warningBox_);
    // The advisory label is shown only while the model reports an advisory.
    advisory_ = wrappedLabel(TextRoles::warning, {}, this);
    column->addWidget(advisory_);
    column->addWidget(wrappedLabel(TextRoles::note,
                                   localizedText("卷边处的虚线可能受驱动不可打印区域影响；需要完整边缘线时，可缩小画面并向内移动。",
                                                 "Trim dashes at the roll edge may fall within the driver’s "
                                                 "unprintable area. For a complete edge line, reduce the artwork "
                                                 "size and move it inward."),
                                   this));
    // The first sync fills every label from the model.
    sync();
}

QStringList RollSummaryPanel::shownLoadWarnings() const
{
    QStringList shown;
    // The texts are read back from the labels, so they match what is displayed.
    for (const LineLimitedLabel* warning : warnings_) {
        shown << warning->text();
    }
    return shown;
}

void RollSummaryPanel::sync()
{
    setLabelText(*rollText_,
                 localizedText("卷宽 ", "Roll width: ") + model_.rollWidthLabel()
                     + localizedText(" 英寸 · 长度随排版自动收紧或延伸\n每幅白边：四边各 2.5 英寸\n裁剪虚线：打印在白边外缘",
                                     " in · Length adjusts to the layout\nArtwork borders: 2.5 in on every side\n"
                                     "Trim dashes: printed at the outer border edge"));
    // The field re-reads the gap before it is enabled or disabled, so a change from the model
    // replaces any draft.
    gapField_->sync();
    gapField_->setEnabled(!model_.busy());
    // Arranging needs an idle model and at least one artwork in the layout.
    arrange_->setEnabled(!model_.busy() && !model_.rollLayout().items.empty());
    setLabelText(*saveMessage_, model_.rollSaveMessage());
    syncLoadWarnings();
    const std::optional<QString> advisory = model_.rollAdvisory();
    // An absent advisory becomes empty text, and the label is also hidden.
    setLabelText(*advisory_, advisory.value_or(QString()));
    advisory_->setVisible(advisory.has_value());
}

void RollSummaryPanel::syncLoadWarnings()
{
    // Only warnings of artworks in the layout, in its order; one kept for a removed artwork is not
    // the operator's concern.
    QStringList texts;
    for (const RollArtwork& artwork : model_.rollLayout().items) {
        // Each artwork in the layout is looked up in the warning map, so the order follows the
        // layout; for example, layout A, B, C with warnings for C and a removed D gives one text,
        // C's.
        if (const auto warning = model_.rollLoadWarnings().find(artwork.id); warning != model_.rollLoadWarnings().end()) {
            texts << warning->second;
        }
    }
    // Existing labels are reused: surplus ones are deleted from the end, and missing ones are
    // added after this loop; for example, three labels and one text deletes two.
    while (warnings_.size() > std::size_t(texts.size())) {
        delete warnings_.back();
        warnings_.pop_back();
    }
    while (warnings_.size() < std::size_t(texts.size())) {
        // A warning names its artwork, whose title may be one long word.
        warnings_.push_back(new LineLimitedLabel(LineLimitedLabel::noLimit, TextRoles::warning, warningBox_));
        warningColumn_->addWidget(warnings_.back());
    }
    for (std::size_t index = 0; index < warnings_.size(); ++index) {
        // Both lists now have the same length, so each index matches a text.
        warnings_[index]->setText(texts[qsizetype(index)]);
    }
    warningBox_->setVisible(!warnings_.empty());
}

} // namespace vaskel
