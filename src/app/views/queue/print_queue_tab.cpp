/*
 * Builds the queue tab as one column. First come a title and a note, then an empty-queue card
 * above a layout of staged job cards. After a divider comes the read-only system queue, with its
 * no-printer and no-jobs labels above a layout of job lines. ViewSync calls sync whenever the
 * model's jobs, status or printers facet changes. sync reconciles both layouts with
 * syncKeyedWidgets, keyed by job id, and then refreshes what the kept widgets show.
 */
#include "app/views/queue/print_queue_tab.h"

#include "app/views/queue/staged_job_card.h"
#include "app/views/widgets/card.h"
#include "app/views/widgets/divider.h"
#include "app/views/widgets/keyed_widgets.h"
#include "app/views/widgets/plain_text.h"
#include "app/views/widgets/symbol_label.h"
#include "localization/vaskel_language.h"

#include <QLabel>
#include <QVBoxLayout>

namespace vaskel {

namespace {

// Used for the column's margins, its spacing and both inner layouts, so cards and lines sit as far
// apart as the sections.
constexpr int spacing = 24;
// The property that keys a system line by its job's id.
constexpr const char* systemJobID = "systemJobID";

// Makes one system-queue line with the printing system's text, selectable by mouse and keyboard so
// it can be copied.
QLabel* systemLine(const SystemPrintJob& job, QWidget* parent)
{
    QLabel* line = wrappedLabel(TextRoles::compact, job.rawLine, parent);
    line->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // sync reads this property back as the line's key, so a line already shown for the same job id
    // is kept rather than rebuilt.
    line->setProperty(systemJobID, job.id);
    return line;
}

} // namespace

// ViewSync is given only the jobs, status and printers facets: the local cards, the busy state
// their buttons follow, and the selected printer's job list.
PrintQueueTab::PrintQueueTab(VaskelModel& model, QWidget* parent)
    : QWidget(parent), model_(model),
      sync_(*this, model, VaskelModel::Facet::jobs | VaskelModel::Facet::status | VaskelModel::Facet::printers,
            [this] { sync(); })
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(spacing, spacing, spacing, spacing);
    column->setSpacing(spacing);
    column->addWidget(plainLabel(TextRoles::pageTitle, localizedText("本地待打印队列", "Local print queue"), this));
    column->addWidget(wrappedLabel(
        TextRoles::mutedBody,
        localizedText("每个任务已保存原分辨率 PDF 与准备参数，重启后保留。打印质量仍需在佳能实际打印时核对。",
                      "Each job keeps an original-resolution PDF and preparation settings across restarts. Check "
                      "print quality in the Canon workflow before printing."),
        this));

    emptyNote_ = new Card(this);
    auto* emptyLayout = new QVBoxLayout(emptyNote_);
    emptyLayout->setContentsMargins(spacing, spacing, spacing, spacing);
    emptyLayout->addWidget(symbolLabel(Symbol::tray, TextRoles::body,
                                       localizedText("还没有本地任务。在排版完成后点击“加入待打印队列”。",
                                                     "No local jobs yet. Finish your layout, then choose Add roll to "
                                                     "print queue."),
                                       emptyNote_));
    column->addWidget(emptyNote_);
    cardLayout_ = new QVBoxLayout;
    cardLayout_->setSpacing(spacing);
    column->addLayout(cardLayout_);

    column->addWidget(new Divider(Qt::Horizontal, this));
    column->addWidget(plainLabel(TextRoles::sectionTitle, localizedText("系统打印队列 · 只读", "System print queue · Read-only"), this));
    noPrinter_ = plainLabel(TextRoles::body, localizedText("未选择打印机。", "No printer selected."), this);
    column->addWidget(noPrinter_);
    noJobs_ = wrappedLabel(TextRoles::mutedBody,
                           localizedText("本次读取未发现未完成任务；请同时检查诊断中的读取错误。",
                                         "No unfinished jobs were found in this reading. Also check diagnostics for "
                                         "read errors."),
                           this);
    column->addWidget(noJobs_);
    systemLayout_ = new QVBoxLayout;
    systemLayout_->setSpacing(spacing);
    column->addLayout(systemLayout_);
    column->addStretch(1);
    // Fills the tab from the model as it stands at construction, before any facet has changed.
    sync();
}

void PrintQueueTab::sync()
{
    const std::vector<StagedJob>& jobs = model_.jobs();
    // The empty note and the card layout are never both filled: the note shows only at zero jobs.
    emptyNote_->setVisible(jobs.empty());
    syncKeyedWidgets(cards_, *cardLayout_, jobs, &StagedJob::id, &StagedJobCard::jobID,
                     [this](const StagedJob& job) { return new StagedJobCard(job, model_, this); });
    // Kept cards are not rebuilt, so each one refreshes its buttons here, because busy or the
    // selected printer may have changed.
    for (StagedJobCard* card : cards_) {
        card->syncButtons();
    }

    const PrinterSnapshot* printer = model_.selectedPrinter();
    // Without a selected printer the lines are synced against this empty list, so every old line
    // is removed.
    const std::vector<SystemPrintJob> none;
    const std::vector<SystemPrintJob>& systemJobs = printer ? printer->jobs : none;
    noPrinter_->setVisible(printer == nullptr);
    // The no-jobs label needs a printer; without one only the no-printer label shows.
    noJobs_->setVisible(printer != nullptr && systemJobs.empty());
    syncKeyedWidgets(
        systemLines_, *systemLayout_, systemJobs, &SystemPrintJob::id,
        [](const QLabel& line) { return line.property(systemJobID).toString(); },
        [this](const SystemPrintJob& job) { return systemLine(job, this); });
    // A job keeps its id from one reading to the next, but its line may change.
    for (std::size_t index = 0; index < systemLines_.size(); ++index) {
        // Indexing both vectors together relies on syncKeyedWidgets leaving exactly one line per
        // system job, in the jobs' order.
        setLabelText(*systemLines_[index], systemJobs[index].rawLine);
    }
}

} // namespace vaskel
