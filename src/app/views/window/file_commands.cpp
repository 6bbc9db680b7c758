/*
 * Owns the seven File actions as members, adds them to the window so their shortcuts work anywhere
 * in it, and connects each to one model call, or Quit to closing the window. Enabled states are
 * re-read by a ViewSync that follows every facet of the model. addTo only puts these same actions
 * into a menu, so menu entries, shortcuts and other triggers share one enabled state.
 */
#include "app/views/window/file_commands.h"

#include "app/views/widgets/view_sync.h"
#include "localization/vaskel_language.h"

#include <QMenu>
#include <QWidget>

namespace vaskel {

FileCommands::FileCommands(VaskelModel& model, QWidget& window)
    : QObject(&window),
      model_(model),
      // "&" marks the letter that picks the entry in the open menu (Chinese names it in brackets,
      // as the desktop's own menus do); "&&" shows one "&".
      addArtworks_(localizedText("加入更多作品(&A)…", "&Add artworks…")),
      exportPDF_(localizedText("导出 PDF(&E)…", "&Export PDF…")),
      saveLayout_(localizedText("保存排版(&S)…", "&Save layout…")),
      openLayout_(localizedText("打开排版(&O)…", "&Open layout…")),
      batchSizes_(localizedText("批量尺寸与省布排版(&B)…", "&Batch sizes && compact layout…")),
      printRoll_(localizedText("打印整卷(&P)…", "&Print roll…")),
      quit_(localizedText("退出(&Q)", "&Quit"))
{
    // Batch sizes gets no shortcut.
    addArtworks_.setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    exportPDF_.setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    saveLayout_.setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    openLayout_.setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O));
    printRoll_.setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    quit_.setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    for (QAction* action : {&addArtworks_, &exportPDF_, &saveLayout_, &openLayout_, &batchSizes_, &printRoll_, &quit_}) {
        // The shortcuts work wherever the focus is in the window, also with the menu closed.
        window.addAction(action);
    }
    connect(&addArtworks_, &QAction::triggered, &model, [&model] { model.importRollArtworks(); });
    connect(&exportPDF_, &QAction::triggered, &model, [&model] { model.exportRollPDF(); });
    connect(&saveLayout_, &QAction::triggered, &model, [&model] { model.saveRollProject(); });
    connect(&openLayout_, &QAction::triggered, &model, [&model] { model.openRollProject(); });
    connect(&batchSizes_, &QAction::triggered, &model, [&model] { model.setBatchSizingPresented(true); });
    connect(&printRoll_, &QAction::triggered, &model, [&model] { model.printCurrentRoll(); });
    connect(&quit_, &QAction::triggered, &window, &QWidget::close);
    // ~Facets() sets every facet bit, so any model change schedules a sync. The ViewSync is a
    // child of the window and lives as long as it; since it watches a window, it syncs even before
    // the window is shown.
    new ViewSync(window, model, ~VaskelModel::Facets(), [this] { sync(); });
    // The first state; the ViewSync only reacts to later changes.
    sync();
}

void FileCommands::addTo(QMenu& menu)
{
    menu.addAction(&addArtworks_);
    menu.addAction(&exportPDF_);
    menu.addSeparator();
    menu.addAction(&saveLayout_);
    menu.addAction(&openLayout_);
    menu.addAction(&batchSizes_);
    menu.addSeparator();
    menu.addAction(&printRoll_);
    menu.addSeparator();
    menu.addAction(&quit_);
}

void FileCommands::sync()
{
    // Most file commands need no operation busy and batch sizing not presented.
    const bool free = !model_.busy() && !model_.batchSizingPresented();
    addArtworks_.setEnabled(free);
    // Export also needs the roll to have no export issue.
    exportPDF_.setEnabled(free && !model_.rollExportIssue());
    saveLayout_.setEnabled(free);
    openLayout_.setEnabled(free);
    // Batch sizes also needs at least one item in the roll layout.
    batchSizes_.setEnabled(free && !model_.rollLayout().items.empty());
    // Printing follows canPrintCurrent alone, not the free rule.
    printRoll_.setEnabled(model_.canPrintCurrent());
}

} // namespace vaskel
