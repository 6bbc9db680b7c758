/*
 * Builds a card for one staged job from a copy of it. Labels give the title, the printer and page
 * summary, the layout lines, the staging day and the media details. Four buttons hand the kept job
 * to the model's print, export, reveal and remove operations. The texts are set once in the
 * constructor. syncButtons, called at construction and by the queue tab on each model change, only
 * enables or disables the buttons.
 */
#include "app/views/queue/staged_job_card.h"

#include "app/views/widgets/bordered_button.h"
#include "app/views/widgets/line_limited_label.h"
#include "app/views/widgets/plain_text.h"
#include "app/views/widgets/symbol_label.h"
#include "app/views/widgets/time_of_day.h"
#include "base/decimal_format.h"
#include "kit/layout/print_units.h"
#include "localization/vaskel_language.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace vaskel {

namespace {


const QString separator = QStringLiteral(" · ");

// Only the two words the program stores are translated; anything else shows as stored.
QString paperSourceLabel(const QString& source)
{
    if (source == u"卷纸") {
        return localizedText("卷纸", "Roll");
    }
    if (source == u"单张纸") {
        return localizedText("单张纸", "Cut sheet");
    }
    return source;
}

// Joins printer, page size and paper with the separator. An empty printerName reads as "No printer
// specified" rather than leaving a blank before the first separator.
QString summaryText(const StagedJob& job)
{
    const QString printer = job.printerName.isEmpty() ? localizedText("未指定打印机", "No printer specified") : job.printerName;
    return printer + separator + PrintUnits::formatMMAsInches(job.settings.widthMM) + QStringLiteral(" × ")
         + PrintUnits::formatMMAsInches(job.settings.heightMM) + localizedText(" 英寸 · ", " in · ")
         + paperSourceLabel(job.settings.paperSource);
}

// Artwork sizes on a card use the locale's grouping, unlike the roll workspace's figures.
QString artworkInches(double inches)
{
    return formatDecimal(inches, 3, true);
}

// A job without rollLayout gives a single margin line. Otherwise it gives a count line and then
// one line per artwork, so a layout of two artworks yields three lines.
QStringList layoutTexts(const StagedJob& job)
{
    if (!job.rollLayout) {
        return {localizedText("此 PDF 的实际边距：%1 英寸；历史文件保持原样。", "Actual PDF margin: %1 in. The saved file is unchanged.")
                    .arg(PrintUnits::formatMMAsInches(job.settings.marginMM))};
    }
    QStringList lines{QString::number(job.rollLayout->items.size())
                      + localizedText(" 幅作品 · 每幅四边白边 2.5 英寸 · 外缘裁剪虚线已写入 PDF",
                                      " artworks · 2.5-inch border on each side · Outer trim guides included in PDF")};
    for (const RollArtwork& artwork : job.rollLayout->items) {
        // singleLineText keeps a title with line breaks on this one line. The height comes from
        // heightInches(), a computed value rather than a stored field.
        lines << singleLineText(artwork.title) + localizedText(" · 画面 ", " · Image ") + artworkInches(artwork.widthInches)
                     + QStringLiteral(" × ") + artworkInches(artwork.heightInches()) + localizedText(" 英寸", " in");
    }
    return lines;
}

// Each of the three optional fields falls back to its own note for jobs stored without it. The
// three parts are joined with the same separator as the summary.
QString detailsText(const StagedJob& job)
{
    const QString media = job.canvasMediaName.value_or(localizedText("旧版任务未记录介质", "No media recorded in this older job"));
    const QString colour = job.colorWorkflow ? job.colorWorkflow->mode.label() : localizedText("旧版默认流程", "Legacy default workflow");
    const QString quality = job.driverQuality ? job.driverQuality->value
                                              : localizedText("沿用佳能质量", "Use Canon quality settings");
    return media + separator + colour + separator + quality;
}

} // namespace

// The job is moved in and kept unchanged for the card's life. Every label and button below reads
// job_, not the parameter.
StagedJobCard::StagedJobCard(StagedJob job, VaskelModel& model, QWidget* parent)
    : Card(parent), job_(std::move(job)), model_(model)
{
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(20, 20, 20, 20);
    stack->setSpacing(12);

    auto* titleRow = new QHBoxLayout;
    title_ = wrappedLabel(TextRoles::sectionTitle, job_.title, this);
    titleRow->addWidget(title_, 1);
    QWidget* ready = symbolLabel(Symbol::docRichtext, TextRoles::mutedBody, localizedText("PDF 已准备", "PDF ready"), this);
    ready->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    titleRow->addWidget(ready);
    stack->addLayout(titleRow);

    // LineLimitedLabel with noLimit shows the whole text, however many lines it takes.
    const auto unbrokenLine = [this](const TextRole& role, const QString& text) {
        auto* label = new LineLimitedLabel(LineLimitedLabel::noLimit, role, this);
        label->setText(text);
        return label;
    };
    // The summary, each layout line and the details use this helper. The title and date use
    // wrappedLabel instead.
    summary_ = unbrokenLine(TextRoles::panelNote, summaryText(job_));
    stack->addWidget(summary_);
    for (const QString& line : layoutTexts(job_)) {
        layoutLines_.push_back(unbrokenLine(TextRoles::note, line));
        stack->addWidget(layoutLines_.back());
    }
    date_ = wrappedLabel(TextRoles::detail, vaskelDate(job_.createdAt), this);
    stack->addWidget(date_);
    details_ = unbrokenLine(TextRoles::note, detailsText(job_));
    stack->addWidget(details_);

    auto* buttons = new QHBoxLayout;
    print_ = new BorderedButton(localizedText("打印此 PDF…", "Print this PDF…"), std::nullopt, this);
    export_ = new BorderedButton(localizedText("导出此 PDF…", "Export this PDF…"), std::nullopt, this);
    reveal_ = new BorderedButton(localizedText("在文件管理器中显示", "Show in File Manager"), std::nullopt, this);
    remove_ = new BorderedButton(localizedText("移除本地任务", "Remove local job"), std::nullopt, this);
    // Only Remove gets the destructive colour, because it deletes the job and its PDF without
    // asking.
    applyTextRole(*remove_, TextRoles::destructive);
    for (QPushButton* button : {print_, export_, reveal_, remove_}) {
        buttons->addWidget(button);
    }
    buttons->addStretch(1);
    stack->addLayout(buttons);
    // The model is the connection context, so these lambdas run with the model's thread affinity.
    // Each one hands the card's own copy of the job to the model.
    connect(print_, &QPushButton::clicked, &model_, [this] { model_.printSavedJob(job_); });
    connect(export_, &QPushButton::clicked, &model_, [this] { model_.exportJob(job_); });
    connect(reveal_, &QPushButton::clicked, &model_, [this] { reveal(); });
    connect(remove_, &QPushButton::clicked, &model_, [this] { model_.removeJob(job_); });
    // Sets the initial enabled state. Later updates come only when the owner calls syncButtons.
    syncButtons();
}

void StagedJobCard::syncButtons()
{
    const bool idle = !model_.busy();
    // Printing needs a printer from one of two places: the current selection, or the name stored
    // with the job. If both are empty the button stays off even when idle.
    print_->setEnabled(idle && (!model_.selectedPrinterName().isEmpty() || !job_.printerName.isEmpty()));
    for (QPushButton* button : {export_, reveal_, remove_}) {
        button->setEnabled(idle);
    }
}

void StagedJobCard::reveal()
{
    // Without a store there is no folder to build the PDF's URL from, so the click does nothing.
    if (const std::optional<LocalQueueStore>& store = model_.store()) {
        model_.revealFile(store->pdfURL(job_));
    }
}

} // namespace vaskel
