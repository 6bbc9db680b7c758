// The driver diagnostics tab: what the program does and does not do about the printer's cutter,
// the maker's manual and the printing system's option guide, and the diagnostics report as
// selectable text with the button that saves the same report to a file. The report is composed
// only while the tab is shown, afresh whenever the model changes what it reports.
#pragma once

#include "app/model/vaskel_model.h"
#include "app/views/widgets/view_sync.h"

#include <QWidget>

class QPushButton;

namespace vaskel {

class HelpLink;
class ReportText;

class DiagnosticsTab : public QWidget {
public:
    explicit DiagnosticsTab(VaskelModel& model, QWidget* parent = nullptr);

    QPushButton& exportButton() const { return *export_; }
    HelpLink& manualLink() const { return *manual_; }
    HelpLink& optionsGuideLink() const { return *optionsGuide_; }
    // The report in a monospaced font.
    ReportText& report() const { return *report_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void sync();

    VaskelModel& model_;
    QPushButton* export_;
    HelpLink* manual_;
    HelpLink* optionsGuide_;
    ReportText* report_;
    ViewSync sync_;
};

} // namespace vaskel
