/*
 * Builds the sidebar once and from then on derives every changing part from the model in sync(),
 * which is the callback given to ViewSync for the printers and telemetry facets and is also called
 * once at the end of the constructor. The constructor stacks the header (title, reading line,
 * refresh button), the failure note, the empty-list note, the box of queue rows, the not-ready
 * label and its reason, and then the fixed hardware notes and the monitor button. syncRows() first
 * matches rows_ to the model's queues by name and then passes each row its snapshot and whether it
 * is selected. The refresh and monitor buttons call straight into the model.
 */
#include "app/views/window/printer_sidebar.h"

#include "app/views/widgets/bordered_button.h"
#include "app/views/widgets/busy_indicator.h"
#include "app/views/widgets/divider.h"
#include "app/views/widgets/keep_space_when_hidden.h"
#include "app/views/widgets/keyed_widgets.h"
#include "app/views/widgets/plain_text.h"
#include "app/views/widgets/symbol_label.h"
#include "app/views/window/printer_row.h"
#include "localization/vaskel_language.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace vaskel {

namespace {

// Used as the outer margin, as the gap between the stacked sections and as the gap between queue
// rows.
constexpr int sectionSpacing = 20;
// Size 14, medium weight, in the theme's danger colour, for the not-ready line.
constexpr TextRole notReadyRole{14, QFont::Medium, VaskelTheme::danger};

} // namespace

// The layout below builds every widget that sync() touches, so sync() runs only as the
// constructor's last step.
PrinterSidebar::PrinterSidebar(VaskelModel& model, QWidget* parent)
    : QWidget(parent), model_(model),
      sync_(*this, model, VaskelModel::Facet::printers | VaskelModel::Facet::telemetry, [this] { sync(); })
{
    // The sidebar's outer margin is the same 20 pixels as the gap between its sections.
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(sectionSpacing, sectionSpacing, sectionSpacing, sectionSpacing);
    stack->setSpacing(sectionSpacing);

    auto* header = new QHBoxLayout;
    // The title sits over the reading line, 2 pixels apart, and the pair takes the header's free
    // width so that the refresh button stays at the right.
    auto* titleAndReading = new QVBoxLayout;
    titleAndReading->setSpacing(2);
    titleAndReading->addWidget(plainLabel(TextRoles::sectionTitle, localizedText("打印机", "Printers"), this));
    // The spinner and its text share one widget, so a single setVisible in sync() shows or hides
    // both.
    reading_ = new QWidget(this);
    auto* readingLayout = new QHBoxLayout(reading_);
    readingLayout->setContentsMargins(0, 0, 0, 0);
    readingLayout->setSpacing(8);
    readingLayout->addWidget(new BusyIndicator(reading_));
    // The stretch of 1 gives the text all the width the spinner does not use.
    readingLayout->addWidget(plainLabel(TextRoles::detail, localizedText("读取状态…", "Reading status…"), reading_), 1);
    // The refresh every 30 seconds must not move the queues under the operator's pointer.
    keepSpaceWhenHidden(*reading_);
    titleAndReading->addWidget(reading_);
    header->addLayout(titleAndReading, 1);
    refresh_ = new BorderedButton(QString(), Symbol::arrowClockwise, this);
    refresh_->setToolTip(plainToolTip(localizedText("只读刷新本地 CUPS 队列", "Refresh local CUPS queues without changing settings")));
    refresh_->setAccessibleName(localizedText("刷新打印机", "Refresh printers"));
    // Top alignment keeps the button level with the title rather than centred on the two-line
    // title block.
    header->addWidget(refresh_, 0, Qt::AlignTop);
    // The connection's context is the model, so it ends when the model is destroyed. sync()
    // disables the button while a refresh runs.
    connect(refresh_, &QPushButton::clicked, &model, [&model] { model.refresh(); });

    refreshFailed_ = wrappedLabel(TextRoles::warning,
                                  localizedText("刷新失败。以下如有队列，显示的是上次读取记录。",
                                                "Refresh failed. Any queues shown below are from the last successful "
                                                "reading."),
                                  this);
    // An outage must not move the queues either, nor their return move them back. The note stays
    // close to the reading line, so that the place kept for both is no wider a gap than it needs.
    keepSpaceWhenHidden(*refreshFailed_);
    // The 4-pixel gap is smaller than sectionSpacing, so the header and the failure note read as
    // one section.
    auto* heading = new QVBoxLayout;
    heading->setSpacing(4);
    heading->addLayout(header);
    heading->addWidget(refreshFailed_);
    stack->addLayout(heading);
    // Shown only once a reading has ended with no queues.
    emptyList_ = wrappedLabel(TextRoles::panelNote,
                              localizedText("尚未发现已配置队列。可继续导入与排版；本应用不会安装驱动或添加打印机。",
                                            "No configured queues found. You can still import and arrange artwork. This "
                                            "app does not install drivers or add printers."),
                              this);
    stack->addWidget(emptyList_);

    // The rows sit in their own box so that syncRows() can add and remove them without touching
    // the fixed sections. The box is hidden while there are no rows, so the stack keeps no gap for
    // it.
    rowBox_ = new QWidget(this);
    rowLayout_ = new QVBoxLayout(rowBox_);
    rowLayout_->setContentsMargins(0, 0, 0, 0);
    rowLayout_->setSpacing(sectionSpacing);
    stack->addWidget(rowBox_);

    notReady_ = symbolLabel(Symbol::pauseCircle, notReadyRole, localizedText("打印队列未就绪", "Print queue not ready"), this);
    stack->addWidget(notReady_);
    // Starts empty; sync() fills in the blocking reason.
    notReadyReason_ = wrappedLabel(TextRoles::warning, {}, this);
    stack->addWidget(notReadyReason_);

    stack->addWidget(new Divider(Qt::Horizontal, this));
    stack->addWidget(symbolLabel(Symbol::waveformPathECG, TextRoles::panelBody,
                                 localizedText("硬件状态按实际提供显示", "Only reported hardware status is shown"), this));
    stack->addWidget(wrappedLabel(TextRoles::note,
                                  localizedText("队列可读不代表喷头健康。墨水、维护墨盒或打印头未公开的数据会显示“未提供”。",
                                                "A readable queue does not confirm printhead health. Ink, maintenance "
                                                "cartridge or printhead data that is not exposed appears as “Not "
                                                "provided”."),
                                  this));
    // std::nullopt gives this button no symbol, only its text.
    monitor_ = new BorderedButton(localizedText("打开佳能监控", "Open Canon monitor"), std::nullopt, this);
    stack->addWidget(monitor_, 0, Qt::AlignLeft);
    connect(monitor_, &QPushButton::clicked, &model, [&model] { model.openCanonMonitor(); });
    stack->addWidget(wrappedLabel(TextRoles::note,
                                  localizedText("每 30 秒只读刷新\n不更改佳能驱动或系统配置",
                                                "Read-only refresh every 30 seconds\nCanon drivers and system settings "
                                                "are unchanged"),
                                  this));
    // The stretch takes the leftover height, so every section keeps its place at the top.
    stack->addStretch(1);
    sync();
}

void PrinterSidebar::sync()
{
    // A second refresh cannot be requested while one is running.
    refresh_->setEnabled(!model_.refreshing());
    // Until the first reading has ended the sidebar is reading, not empty.
    reading_->setVisible(model_.refreshing() || !model_.printersRead());
    refreshFailed_->setVisible(model_.lastRefreshError().has_value());
    // Before the first reading printersRead() is false, so this note stays hidden even though the
    // list is empty, and the reading line above is shown instead.
    emptyList_->setVisible(model_.printersRead() && model_.printers().empty());
    syncRows();
    const auto readiness = model_.cachedNativePrintReadiness();
    // Both not-ready lines appear only when a cached readiness exists and carries a blocking
    // reason; no cached readiness, or one without a reason, hides both.
    const bool notReady = readiness && readiness->blockingReason;
    notReady_->setVisible(notReady);
    notReadyReason_->setVisible(notReady);
    // The text is cleared when hidden, so a stale reason is not left behind in the label.
    setLabelText(*notReadyReason_, notReady ? *readiness->blockingReason : QString());
}

void PrinterSidebar::syncRows()
{
    // Matches the existing rows to the model's queues by PrinterSnapshot::name against
    // PrinterRow::queueName, and uses the factory below only for names that have no row yet.
    syncKeyedWidgets(rows_, *rowLayout_, model_.printers(), &PrinterSnapshot::name, &PrinterRow::queueName,
                     [this](const PrinterSnapshot& printer) {
                         auto* row = new PrinterRow(printer.name, rowBox_);
                         // The row's own queue name is read at click time, so the click selects
                         // the queue this row was made for.
                         connect(row, &QAbstractButton::clicked, &model_, [this, row] { model_.selectPrinter(row->queueName()); });
                         // A child widget added after its parent is already shown stays hidden
                         // until it is shown explicitly.
                         row->show();
                         return row;
                     });
    // This loop relies on syncKeyedWidgets leaving rows_ in the model's order, one row per queue,
    // so that rows_[index] belongs to printers()[index].
    for (std::size_t index = 0; index < rows_.size(); ++index) {
        const PrinterSnapshot& printer = model_.printers()[index];
        // At most the row whose name equals the selected printer's name is drawn as selected; with
        // no match, none is.
        rows_[index]->setPrinter(printer, printer.name == model_.selectedPrinterName());
    }
    rowBox_->setVisible(!rows_.empty());
}

} // namespace vaskel
