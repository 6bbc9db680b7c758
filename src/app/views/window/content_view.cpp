/*
 * Builds the window's content once in the constructor and keeps it in step with the model's status
 * and jobs facets through one ViewSync. The constructor stacks header, banner, the sidebar beside
 * the tab column, and the footer in one column; it builds the tab column (picker over stacked
 * pages) before filling pages 1 to 3, then creates the alert and syncs once. Choosing a segment
 * only calls model_.setTab(); sync() then moves the picker and the stacked page to model_.tab().
 * sync() also refreshes the queue count in the picker and opens or closes the alert by the model's
 * error message.
 */
#include "app/views/window/content_view.h"

#include "app/views/devicelog/device_log_view.h"
#include "app/views/diagnostics/diagnostics_tab.h"
#include "app/views/output/output_controls_panel.h"
#include "app/views/queue/print_queue_tab.h"
#include "app/views/roll/roll_workspace_view.h"
#include "app/views/widgets/divider.h"
#include "app/views/widgets/plain_text.h"
#include "app/views/widgets/segmented_control.h"
#include "app/views/window/error_alert.h"
#include "app/views/window/printer_sidebar.h"
#include "app/views/window/safety_banner.h"
#include "app/views/window/status_footer.h"
#include "app/views/window/window_header.h"
#include "localization/vaskel_language.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace vaskel {

namespace {

// The printer sidebar's scroll area is held at exactly this width, and its horizontal scroll bar
// is off.
constexpr int sidebarWidth = 240;
// The device log's page index; pageForTab falls back to it for any tab outside 0 to tabCount - 1.
constexpr int logPage = 3;

// The picker's second segment, e.g. "Print queue · 5" for five jobs. It is built with 0 before the
// model is read, and sync() rewrites it.
QString printQueueSegment(std::size_t jobs)
{
    return localizedText("打印队列 · ", "Print queue · ") + QString::number(jobs);
}

// A frameless vertical scroll area over `content`, in the window's background.
QScrollArea* verticalScrollArea(QWidget* content, QWidget* parent)
{
    // Widget-resizable with the horizontal bar off, the content takes the viewport's width and
    // only vertical scrolling remains.
    auto* area = new QScrollArea(parent);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setWidget(content);
    return area;
}

// Makes `content` the whole of a tab's page.
template <typename View>
View* fillPage(QWidget& page, View* content)
{
    // Needs a page that already has a layout; buildTabColumn gives each page an empty QVBoxLayout,
    // so this runs only after it.
    page.layout()->setContentsMargins(0, 0, 0, 0);
    page.layout()->addWidget(content);
    return content;
}

} // namespace

// The ViewSync calls sync() only from a zero-delay timer, so that call cannot come before this
// body has built the widgets sync() reads.
ContentView::ContentView(VaskelModel& model, FileCommands& commands, QWidget* parent)
    : QWidget(parent), model_(model), sync_(*this, model, VaskelModel::Facet::status | VaskelModel::Facet::jobs, [this] { sync(); })
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    header_ = new WindowHeader(model, commands, this);
    column->addWidget(header_);

    banner_ = new SafetyBanner(model, this);
    auto* bannerMargins = new QVBoxLayout;
    bannerMargins->setContentsMargins(24, 0, 24, 8);
    bannerMargins->addWidget(banner_);
    column->addLayout(bannerMargins);

    auto* middle = new QHBoxLayout;
    middle->setSpacing(0);
    // Built without a parent; setWidget in verticalScrollArea puts it inside the scroll area.
    sidebar_ = new PrinterSidebar(model);
    QScrollArea* sidebarScroller = verticalScrollArea(sidebar_, this);
    sidebarScroller->setFixedWidth(sidebarWidth);
    middle->addWidget(sidebarScroller);
    middle->addWidget(new Divider(Qt::Vertical, this));
    // Stretch 1: the tab column takes all the width left beside the fixed sidebar and the divider.
    middle->addWidget(buildTabColumn(commands), 1);
    column->addLayout(middle, 1);

    column->addWidget(new Divider(Qt::Horizontal, this));
    footer_ = new StatusFooter(model, this);
    column->addWidget(footer_);

    // Pages 1 to 3 sit inside scroll areas, so these tabs scroll as a whole.
    printQueue_ = fillPage(tabPage(1), new PrintQueueTab(model));
    diagnostics_ = fillPage(tabPage(2), new DiagnosticsTab(model));
    deviceLog_ = fillPage(tabPage(logPage), new DeviceLogView(model));

    // A dismissal goes to the model; sync() closes the alert through close(), which reports no
    // dismissal, once the model has no message.
    alert_ = new ErrorAlert(*this);
    connect(alert_, &ErrorAlert::dismissed, &model, &VaskelModel::dismissErrorMessage);
    // The first state; the ViewSync only reacts to later changes.
    sync();
}

QWidget* ContentView::buildTabColumn(FileCommands& commands)
{
    auto* tabColumn = new QWidget(this);
    auto* layout = new QVBoxLayout(tabColumn);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);

    auto* pickerRow = new QHBoxLayout;
    pickerRow->setContentsMargins(24, 4, 24, 0);
    pickerRow->setSpacing(12);
    pickerRow->addWidget(plainLabel(TextRoles::body, localizedText("工作区", "Workspace"), tabColumn));
    // Segment indices match page indices 0 to 3.
    tabPicker_ = new SegmentedControl({localizedText("卷布排版", "Roll layout"), printQueueSegment(0),
                                       localizedText("驱动诊断", "Driver diagnostics"),
                                       localizedText("设备与色彩记录", "Device & colour log")},
                                      tabColumn);
    pickerRow->addWidget(tabPicker_, 1);
    layout->addLayout(pickerRow);
    // The picker's selection and the shown page follow only later, in sync().
    connect(tabPicker_, &SegmentedControl::segmentChosen, &model_, [this](int tab) { model_.setTab(tab); });

    tabPages_ = new QStackedWidget(tabColumn);
    // Page 0 is added directly and the others inside scroll areas, so each index of tabPages_
    // equals its page number.
    for (int page = 0; page < tabCount; ++page) {
        tabContents_[std::size_t(page)] = new QWidget;
        new QVBoxLayout(tabContents_[std::size_t(page)]);
        // The roll workspace has scrolling views of its own; the other tabs scroll as a whole.
        tabPages_->addWidget(page == 0 ? tabContents_[0] : verticalScrollArea(tabContents_[std::size_t(page)], tabPages_));
    }
    // Built without a parent and handed to the roll workspace, which shows it.
    outputControls_ = new OutputControlsPanel(model_);
    rollWorkspace_ = new RollWorkspaceView(model_, commands, outputControls_, tabContents_[0]);
    tabContents_[0]->layout()->setContentsMargins(0, 0, 0, 0);
    tabContents_[0]->layout()->addWidget(rollWorkspace_);
    layout->addWidget(tabPages_, 1);
    return tabColumn;
}

// Tab 2 gives page 2; tab -1 or 7 gives page 3.
int ContentView::pageForTab(int tab)
{
    return tab >= 0 && tab < tabCount ? tab : logPage;
}

// at() throws std::out_of_range for a page outside 0 to 3.
QWidget& ContentView::tabPage(int page) const
{
    return *tabContents_.at(std::size_t(page));
}

void ContentView::sync()
{
    tabPicker_->setSegmentText(1, printQueueSegment(model_.jobs().size()));
    tabPicker_->setSelectedIndex(model_.tab());
    tabPages_->setCurrentIndex(pageForTab(model_.tab()));
    // A message opens the alert or replaces its text; no message closes it without reporting a
    // dismissal.
    if (const auto& error = model_.errorMessage()) {
        alert_->show(*error);
    } else {
        alert_->close();
    }
}

} // namespace vaskel
