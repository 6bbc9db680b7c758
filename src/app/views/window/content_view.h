// The window's content, top to bottom: the header, the safety banner, the printer sidebar beside
// the tab column (a segmented tab picker over the tab's page), a divider and the status footer. It
// also shows the model's error message as the alert.
//
// Later views take their places here: a tab's view goes into tabPage(n) (the print queue, the
// driver diagnostics, the device and colour log). The roll workspace is tab 0's view; the output
// controls it shows at its sidebar's foot are built here and handed to it. Pages 1 to 3 scroll; the
// roll workspace page does not, and neither does the printer sidebar, which scrolls on its own.
#pragma once

#include "app/model/vaskel_model.h"
#include "app/views/widgets/view_sync.h"

#include <QWidget>

class QStackedWidget;

namespace vaskel {

class DeviceLogView;
class DiagnosticsTab;
class ErrorAlert;
class FileCommands;
class OutputControlsPanel;
class PrintQueueTab;
class PrinterSidebar;
class RollWorkspaceView;
class SafetyBanner;
class SegmentedControl;
class StatusFooter;
class WindowHeader;

class ContentView : public QWidget {
public:
    ContentView(VaskelModel& model, FileCommands& commands, QWidget* parent = nullptr);

    static constexpr int tabCount = 4;
    // The page shown for a model tab: the tab itself, or the log's page for a value outside 0 to 3.
    static int pageForTab(int tab);

    WindowHeader& header() const { return *header_; }
    SafetyBanner& banner() const { return *banner_; }
    PrinterSidebar& printerSidebar() const { return *sidebar_; }
    SegmentedControl& tabPicker() const { return *tabPicker_; }
    QStackedWidget& tabPages() const { return *tabPages_; }
    QWidget& tabPage(int page) const;
    RollWorkspaceView& rollWorkspace() const { return *rollWorkspace_; }
    // Shown at the foot of the roll workspace's sidebar.
    OutputControlsPanel& outputControls() const { return *outputControls_; }
    StatusFooter& footer() const { return *footer_; }

    // Tabs 1, 2 and 3.
    PrintQueueTab& printQueueTab() const { return *printQueue_; }
    DiagnosticsTab& diagnosticsTab() const { return *diagnostics_; }
    DeviceLogView& deviceLog() const { return *deviceLog_; }
    ErrorAlert& alert() const { return *alert_; }

private:
    void sync();
    QWidget* buildTabColumn(FileCommands& commands);

    VaskelModel& model_;
    WindowHeader* header_;
    SafetyBanner* banner_;
    PrinterSidebar* sidebar_;
    SegmentedControl* tabPicker_;
    QStackedWidget* tabPages_;
    std::array<QWidget*, tabCount> tabContents_{};
    RollWorkspaceView* rollWorkspace_ = nullptr;
    OutputControlsPanel* outputControls_ = nullptr;
    StatusFooter* footer_;
    ErrorAlert* alert_;
    PrintQueueTab* printQueue_;
    DiagnosticsTab* diagnostics_;
    DeviceLogView* deviceLog_;
    ViewSync sync_;
};

} // namespace vaskel
