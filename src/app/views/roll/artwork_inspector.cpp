/*
 * Builds a sidebar panel with two pages in one column: the selected artwork's page and a prompt to
 * add the first artwork. sync shows exactly one of them. ViewSync calls sync when the roll or
 * status facet changes. sync stores the selected artwork in shown_, fills the labels and tells
 * each RollInchField to re-read its figure. The fields read through current(), which looks shown_
 * up by id in the live layout, and they commit by that same id. The command buttons act on the
 * model's selection instead.
 */
#include "app/views/roll/artwork_inspector.h"

#include "app/model/artwork_size_text.h"
#include "app/views/roll/roll_inch_field.h"
#include "app/views/widgets/bordered_button.h"
#include "app/views/widgets/line_limited_label.h"
#include "app/views/widgets/plain_text.h"
#include "base/machine_number.h"
#include "base/uuid_text.h"
#include "localization/vaskel_language.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

namespace vaskel {

namespace {

// A medium-weight title at 14 pixels, a step between the note and section title roles.
constexpr TextRole titleRole{14, QFont::Medium, VaskelTheme::text};
// The compact size in the danger colour. It matches the other buttons' compact text while marking
// Remove as destructive.
constexpr TextRole destructiveRole{TextRoles::compact.pixelSize, QFont::Normal, VaskelTheme::danger};
// The title label stops at three lines so a long file name cannot push the fields down the
// sidebar.
constexpr int titleLines = 3;

// Zero margins let each page align with the sidebar's own edges. The same spacing of 12 is used
// inside both pages and between them.
QVBoxLayout* pageColumn(QWidget* page)
{
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    return column;
}

// "30 × 20": the reference size as the artwork stands on the roll.
QString referenceSize(const RollArtwork& artwork)
{
    // Uses the natural width and height, the size before any scaling, rather than the printed
    // widthInches.
    return formatInchesForMessage(artwork.naturalWidthInches()) + QStringLiteral(" × ")
        + formatInchesForMessage(artwork.naturalHeightInches());
}

} // namespace

// Both pages are created before they are built, because the builders parent their widgets to them.
ArtworkInspector::ArtworkInspector(VaskelModel& model, QWidget* parent)
    : QWidget(parent), model_(model), sync_(*this, model, VaskelModel::Facet::roll | VaskelModel::Facet::status, [this] { sync(); })
{
    auto* column = pageColumn(this);
    artworkPage_ = new QWidget(this);
    promptPage_ = new QWidget(this);
    column->addWidget(artworkPage_);
    column->addWidget(promptPage_);
    buildArtworkPage();
    buildPromptPage();
    // The first sync decides which page shows before the panel is displayed.
    sync();
}

// Wraps a RollInchField whose getter and setter are plain function pointers over a RollArtwork.
// The same helper therefore serves width, height, scale and both positions.
RollInchField* ArtworkInspector::field(const QString& label, const QString& unit, bool artworkSize,
                                       double (*figure)(const RollArtwork&),
                                       void (*apply)(VaskelModel&, QUuid, double))
{
    // The getter returns 0 while nothing is shown. Otherwise it reads through current(), so a drag
    // or undo made during an edit shows the live value.
    auto* field = new RollInchField(
        label, unit, artworkSize, [this, figure] { return shown_ ? figure(current()) : 0.0; },
        [this, apply](double value) {
            // A commit after the page lost its artwork is dropped. Otherwise it names the shown
            // id, even if the selection has since moved on.
            if (shown_) {
                apply(model_, shown_->id, value);
            }
        },
        artworkPage_);
    // The typed text at the toolbar's size, as in the canvas width field, so that a size with six
    // fraction digits fits the field.
    applyTextRole(*field, TextRoles::compact);
    return field;
}

void ArtworkInspector::buildArtworkPage()
{
    QVBoxLayout* column = pageColumn(artworkPage_);
    const QString inches = localizedText("英寸", "in");
    // Creates two compact buttons in a row and assigns them through the reference parameters, so
    // each member pointer is set before the connects below use it.
    const auto buttonRow = [&](QPushButton*& first, const QString& firstText, QPushButton*& second,
                               const QString& secondText) {
        auto* row = new QHBoxLayout;
        first = new BorderedButton(firstText, std::nullopt, artworkPage_);
        second = new BorderedButton(secondText, std::nullopt, artworkPage_);
        // At the toolbar's size, two commands side by side fit the sidebar's narrowest width.
        applyTextRole(*first, TextRoles::compact);
        applyTextRole(*second, TextRoles::compact);
        row->addWidget(first);
        row->addWidget(second);
        row->addStretch(1);
        column->addLayout(row);
    };

    column->addWidget(plainLabel(TextRoles::sectionTitle, localizedText("所选作品", "Selected Artwork"), artworkPage_));
    title_ = new LineLimitedLabel(titleLines, titleRole, artworkPage_);
    column->addWidget(title_);
    pixelSize_ = plainLabel(TextRoles::note, {}, artworkPage_);
    column->addWidget(pixelSize_);
    width_ = field(localizedText("画面宽度", "Artwork width"), inches, true,
                   [](const RollArtwork& a) { return a.widthInches; },
                   [](VaskelModel& m, QUuid id, double v) { m.resizeArtworkWidth(id, v); });
    height_ = field(localizedText("画面高度", "Artwork height"), inches, true,
                    [](const RollArtwork& a) { return a.heightInches(); },
                    [](VaskelModel& m, QUuid id, double v) { m.resizeArtworkHeight(id, v); });
    // Scale goes through the same helper with a percent unit. scalePercent() is derived from the
    // artwork rather than stored.
    scale_ = field(localizedText("缩放", "Scale"), QStringLiteral("%"), false,
                   [](const RollArtwork& a) { return a.scalePercent(); },
                   [](VaskelModel& m, QUuid id, double v) { m.scaleArtwork(id, v); });
    for (RollInchField* sizeField : {width_, height_, scale_}) {
        column->addWidget(sizeField);
    }
    column->addWidget(wrappedLabel(TextRoles::note,
                                   localizedText("宽高按 1/4 英寸取最接近的等比尺寸，旋转后仍可缩放。输入后按回车或离开输入框应用。",
                                                 "Both dimensions use the nearest proportional quarter-inch size. "
                                                 "Scaling is still available after rotation. Press Return or leave "
                                                 "the field to apply."),
                                   artworkPage_));
    reference_ = wrappedLabel(TextRoles::note, {}, artworkPage_);
    column->addWidget(reference_);
    frame_ = wrappedLabel(TextRoles::note, {}, artworkPage_);
    column->addWidget(frame_);
    // Each position field moves along its own axis only and passes nullopt for the other.
    left_ = field(localizedText("距卷左侧", "From roll left"), inches, false,
                  [](const RollArtwork& a) { return a.xInches; },
                  [](VaskelModel& m, QUuid id, double v) { m.moveArtwork(id, v, std::nullopt); });
    start_ = field(localizedText("距卷首", "From roll start"), inches, false,
                   [](const RollArtwork& a) { return a.yInches; },
                   [](VaskelModel& m, QUuid id, double v) { m.moveArtwork(id, std::nullopt, v); });
    column->addWidget(left_);
    column->addWidget(start_);
    buttonRow(rotate_, localizedText("旋转 90°", "Rotate 90°"), duplicate_, localizedText("复制", "Duplicate"));
    buttonRow(fit_, localizedText("适合卷宽", "Fit Roll Width"), referenceSize_,
              localizedText("原始参考尺寸", "Reference Size"));
    resolution_ = wrappedLabel(TextRoles::note, {}, artworkPage_);
    column->addWidget(resolution_);
    unavailable_ = wrappedLabel(TextRoles::warning, {}, artworkPage_);
    column->addWidget(unavailable_);
    buttonRow(relink_, localizedText("重新关联原图…", "Relink Original…"), remove_,
              localizedText("移除作品", "Remove Artwork"));
    applyTextRole(*remove_, destructiveRole);

    // These commands take no id and act on the model's current selection, not on shown_.
    connect(rotate_, &QPushButton::clicked, &model_, [this] { model_.rotateSelectedArtwork(); });
    connect(duplicate_, &QPushButton::clicked, &model_, [this] { model_.duplicateSelectedArtwork(); });
    connect(fit_, &QPushButton::clicked, &model_, [this] { model_.fitSelectedArtwork(); });
    connect(referenceSize_, &QPushButton::clicked, &model_, [this] { model_.restoreSelectedNaturalSize(); });
    connect(relink_, &QPushButton::clicked, &model_, [this] { model_.relinkSelectedArtwork(); });
    // The selection at the click, which may be newer than the page.
    connect(remove_, &QPushButton::clicked, &model_, [this] {
        if (const auto id = model_.selectedArtworkID()) {
            model_.removeArtwork(*id);
        }
    });
}

// The prompt page has no controls, so sync never disables it.
void ArtworkInspector::buildPromptPage()
{
    QVBoxLayout* column = pageColumn(promptPage_);
    column->addWidget(plainLabel(TextRoles::sectionTitle, localizedText("加入第一幅作品", "Add Your First Artwork"), promptPage_));
    column->addWidget(wrappedLabel(TextRoles::panelNote,
                                   localizedText("可一次选择多张 JPEG、PNG、TIFF 或 HEIC。加入后，点击作品设置尺寸并拖动排版。",
                                                 "Select multiple JPEG, PNG, TIFF, or HEIC files at once. Then select "
                                                 "each artwork to set its size and drag it into place."),
                                   promptPage_));
}

// Precondition: shown_ is set; both field lambdas check it first. If the layout no longer holds
// that id, for example after a removal, the last synced copy is returned.
RollArtwork ArtworkInspector::current() const
{
    const auto& items = model_.rollLayout().items;
    const auto found = std::ranges::find(items, shown_->id, &RollArtwork::id);
    return found == items.end() ? *shown_ : *found;
}

void ArtworkInspector::sync()
{
    // selectedArtwork() can be empty even with an id selected, when no artwork of the layout
    // carries that id. In that case the prompt shows.
    std::optional<RollArtwork> selected = model_.selectedArtwork();
    // Hidden before the artwork goes, so that a field being edited commits to the artwork it showed.
    artworkPage_->setVisible(selected.has_value());
    promptPage_->setVisible(!selected);
    // shown_ changes only after the page is hidden, so a commit triggered by hiding still targets
    // the old artwork.
    shown_ = std::move(selected);
    if (!shown_) {
        return;
    }
    const RollArtwork& artwork = *shown_;
    // While the model is busy the whole artwork page is disabled; the labels below are still
    // refreshed.
    artworkPage_->setEnabled(!model_.busy());
    title_->setText(singleLineText(artwork.title));
    setLabelText(*pixelSize_, QString::number(artwork.pixelWidth) + QStringLiteral(" × ")
                                  + QString::number(artwork.pixelHeight) + localizedText(" 像素", " pixels"));
    for (RollInchField* figure : {width_, height_, scale_, left_, start_}) {
        figure->sync();
    }
    // The sizing notes are keyed by the id's text form. An artwork without an entry falls back to
    // the file's recorded reference size.
    const auto note = model_.sizingDescriptions().find(QString::fromStdString(uuidText(artwork.id)));
    const QString source = note == model_.sizingDescriptions().end()
        ? localizedText("以文件记录的参考尺寸为准", "Uses the reference size recorded in the file")
        : ImageMetadata::localizedPhysicalSizeSource(note->second);
    setLabelText(*reference_, localizedText("原始参考：", "Original reference: ") + referenceSize(artwork)
                                  + localizedText(" 英寸", " in") + QLatin1Char('\n') + source);
    // The frame adds 5 inches to each side's total, 2.5 on each edge. A 20 × 30 inch artwork gives
    // a 25 × 35 inch frame.
    setLabelText(*frame_, localizedText("白边外框：", "Border frame: ") + artworkSizeText(artwork.widthInches + 5)
                              + QStringLiteral(" × ") + artworkSizeText(artwork.heightInches() + 5)
                              + localizedText(" 英寸", " in"));
    // The pixels along the printed width: the file's height once the artwork lies turned.
    const auto pixelsAcross = artwork.rotationQuarterTurns % 2 == 0 ? artwork.pixelWidth : artwork.pixelHeight;
    // The resolution is the pixels across divided by the printed width, with no decimals. For
    // example, 6000 pixels across at 20 inches gives 300 ppi. One quarter turn shows as 90°.
    setLabelText(*resolution_,
                 localizedText("有效分辨率：%1 ppi\n旋转：%2°", "Effective resolution: %1 ppi\nRotation: %2°")
                     .arg(QString::fromStdString(fixedNumberText(double(pixelsAcross) / artwork.widthInches, 0)),
                          QString::number(artwork.rotationQuarterTurns * 90)));
    // A failure only once the reading has failed; until then the note says it is being read.
    const bool reading = model_.readingOriginal(artwork);
    setLabelText(*unavailable_, reading ? localizedText("正在读取原图…", "Reading the original file…")
                                        : localizedText("原图不可用；重新关联后才能导出。",
                                                        "The original file is unavailable. Relink it before exporting."));
    // The text role changes together with the text, so a read in progress looks like a note rather
    // than a warning.
    applyTextRole(*unavailable_, reading ? TextRoles::note : TextRoles::warning);
    // The label shows whenever the model holds no metadata for the artwork. Whether it reads as
    // reading or failed was decided above.
    unavailable_->setVisible(model_.metadata(artwork) == nullptr);
}

} // namespace vaskel
