// The top row of the window: the program's icon and name, the printer-and-canvas subtitle with the
// roll width, a busy indicator while a long operation runs, and the three main commands (add
// artworks, export the roll PDF, print), which trigger the File menu's actions.
#pragma once

#include "app/model/vaskel_model.h"
#include "app/views/widgets/view_sync.h"

#include <QWidget>

class QLabel;
class QPushButton;

namespace vaskel {

class BusyIndicator;
class FileCommands;

class WindowHeader : public QWidget {
public:
    // Reads the icon file named by the model's application information once, here.
    WindowHeader(VaskelModel& model, FileCommands& commands, QWidget* parent = nullptr);

    // The icon, or nullptr when the file was missing or unreadable.
    QLabel* icon() const { return icon_; }
    QLabel& title() const { return *title_; }
    QLabel& subtitle() const { return *subtitle_; }
    BusyIndicator& busyIndicator() const { return *busy_; }
    QPushButton& addArtworksButton() const { return *addArtworks_; }
    QPushButton& exportButton() const { return *export_; }
    QPushButton& printButton() const { return *print_; }

    // The tooltip of the Print button: why printing is blocked or what it does.
    static QString printHelp(const VaskelModel& model);

private:
    void sync();

    VaskelModel& model_;
    QLabel* icon_ = nullptr;
    QLabel* title_;
    QLabel* subtitle_;
    BusyIndicator* busy_;
    QPushButton* addArtworks_;
    QPushButton* export_;
    QPushButton* print_;
    ViewSync sync_;
};

} // namespace vaskel
