// The File menu's commands: one QAction per command, which owns its keyboard shortcut (Ctrl+O,
// Ctrl+E, Ctrl+S, Ctrl+Shift+O, Ctrl+P, Ctrl+Q) and calls the model. The header's buttons trigger
// these actions rather than binding the same keys again: Qt fires neither of two equal shortcuts.
// Each action is enabled by its rule, re-read after every change of the model.
#pragma once

#include "app/model/vaskel_model.h"

#include <QAction>
#include <QObject>

class QMenu;
class QWidget;

namespace vaskel {

class FileCommands : public QObject {
public:
    // The actions belong to `window`, which Quit closes.
    FileCommands(VaskelModel& model, QWidget& window);

    QAction& addArtworks() { return addArtworks_; }
    QAction& exportPDF() { return exportPDF_; }
    QAction& saveLayout() { return saveLayout_; }
    QAction& openLayout() { return openLayout_; }
    QAction& batchSizes() { return batchSizes_; }
    QAction& printRoll() { return printRoll_; }
    QAction& quit() { return quit_; }

    // Fills `menu` in the menu's order, groups apart.
    void addTo(QMenu& menu);

    // Enables each action by its rule.
    void sync();

private:
    VaskelModel& model_;
    QAction addArtworks_;
    QAction exportPDF_;
    QAction saveLayout_;
    QAction openLayout_;
    QAction batchSizes_;
    QAction printRoll_;
    QAction quit_;
};

} // namespace vaskel
