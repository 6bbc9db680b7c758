/*
 * Builds the media column and keeps its fields in step with the model through ViewSync on output,
 * printer and roll changes. Both line edits write the model on textEdited, which Qt emits for the
 * operator's edits and not for setText, so filling them in sync does not write back. The media
 * note is stored by replacing a copy of the document settings whole. sync rewrites a field only
 * when its text differs, so a field that already matches keeps the operator's cursor.
 */
#include "app/views/output/media_controls.h"

#include "app/views/widgets/plain_text.h"
#include "app/views/widgets/underlined_line_edit.h"
#include "localization/vaskel_language.h"

#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

namespace vaskel {

namespace {

// Up to this width a media name from the model shows whole; a longer one scrolls in its field.
constexpr int maximumMediaNameWidth = 480;

// The field's text from the model, from its start, unless it already shows it (the operator's
// cursor stays).
void showText(QLineEdit& field, const QString& text)
{
    if (field.text() != text) {
        field.setText(text);
        // Cursor 0 shows the start of a long text rather than its end.
        field.setCursorPosition(0);
    }
}

} // namespace

MediaControls::MediaControls(VaskelModel& model, QWidget* parent)
    : QWidget(parent),
      model_(model),
      sync_(*this, model, VaskelModel::Facet::output | VaskelModel::Facet::printers | VaskelModel::Facet::roll,
            [this] { sync(); })
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    column->addWidget(plainLabel(TextRoles::sectionTitle, localizedText("Canvas 介质", "Canvas media"), this));

    mediaName_ = new UnderlinedLineEdit(10, this);
    applyTextRole(*mediaName_, TextRoles::panelBody);
    mediaName_->setPlaceholderText(localizedText("介质名称", "Media name"));
    // Each keystroke goes straight to the model, which is the connection's context.
    connect(mediaName_, &QLineEdit::textEdited, &model, [&model](const QString& text) { model.setMediaName(text); });
    column->addWidget(mediaName_);
    column->addWidget(wrappedLabel(TextRoles::note,
                                   localizedText("介质名称请与已装材料及机器面板对应。\n沿用机器面板的现有介质参数，尚未读取其私有配置。",
                                                 "Match the media name to the loaded material and printer panel.\n"
                                                 "Existing panel parameters are retained; private media settings have "
                                                 "not been read."),
                                   this));
    paperSource_ = wrappedLabel(TextRoles::panelBody, {}, this);
    column->addWidget(paperSource_);

    mediaNote_ = new UnderlinedLineEdit(10, this);
    applyTextRole(*mediaNote_, TextRoles::panelBody);
    mediaNote_->setPlaceholderText(localizedText("介质名称 / 纸卷宽度备注", "Media / roll-width notes"));
    connect(mediaNote_, &QLineEdit::textEdited, &model, [&model](const QString& text) {
        DocumentSettings settings = model.settings();
        settings.mediaNote = text;
        // The whole settings are written back, so only the note changes.
        model.setSettings(std::move(settings));
    });
    column->addWidget(mediaNote_);

    quality_ = new TitledPicker(localizedText("质量记录", "Quality record"), this);
    connect(quality_, &TitledPicker::valueChosen, &model, [&model](const QString& value) { model.setQualityChoice(value); });
    column->addWidget(quality_);
    column->addWidget(wrappedLabel(TextRoles::note,
                                   localizedText("分辨率是驱动公开的质量参考，不等同于佳能“最高质量”。这些选择只记录在本地预设，不会改写驱动或面板。",
                                                 "Resolution is a quality reference exposed by the driver, not "
                                                 "confirmation of Canon’s highest-quality mode. Choices are recorded "
                                                 "only in local presets; driver and panel settings are unchanged."),
                                   this));
    sync();
}

std::vector<TitledPicker::Entry> MediaControls::qualityEntries(const QStringList& choices, const QString& choice)
{
    // The first entry carries an empty value. For example, choices ["600", "1200"] with the choice
    // "2400" give four entries: the first, 600, 1200, and "2400 · Currently unavailable" carrying
    // 2400.
    std::vector<TitledPicker::Entry> entries{{localizedText("沿用佳能当前设置", "Use current Canon settings"), QString()}};
    for (const QString& offered : choices) {
        entries.emplace_back(offered, offered);
    }
    // The match is case-sensitive, so a recorded "High" beside an offered "high" still gets the
    // unavailable entry. An empty choice never adds one.
    if (!choice.isEmpty() && !choices.contains(choice, Qt::CaseSensitive)) {
        entries.emplace_back(choice + localizedText(" · 当前不可用", " · Currently unavailable"), choice);
    }
    return entries;
}

void MediaControls::sync()
{
    // When the field already shows the model's name, its width, text and cursor are all left
    // alone.
    if (mediaName_->text() != model_.mediaName()) {
        // What the operator types scrolls in the field; a name from elsewhere shows whole.
        mediaName_->setMinimumWidth(std::min(mediaName_->widthFor(model_.mediaName()), maximumMediaNameWidth));
        showText(*mediaName_, model_.mediaName());
    }
    setLabelText(*paperSource_, localizedText("纸张来源：卷纸 · 当前 %1 英寸宽", "Paper source: roll · Current width %1 in")
                                    .arg(model_.rollWidthLabel()));
    // Only rewritten when it differs, so typing in the note keeps its cursor.
    showText(*mediaNote_, model_.settings().mediaNote);
    // The entries are rebuilt on each sync, with the model's choice selected, including an
    // unavailable one.
    quality_->setEntries(qualityEntries(model_.qualityChoices(), model_.qualityChoice()), model_.qualityChoice());
}

} // namespace vaskel
