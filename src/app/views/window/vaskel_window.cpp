/*
 * Builds the main window: its refresh loop, the File menu, the content view and the batch-sizing
 * presenter. The loop starts when the window is first shown. On close, the loop and the model's
 * background work stop before the window itself closes.
 */
#include "app/views/window/vaskel_window.h"

#include "app/views/batch/batch_sizing_presenter.h"
#include "app/views/roll/roll_workspace_view.h"
#include "app/views/window/content_view.h"
#include "app/views/window/error_alert.h"
#include "app/views/window/file_commands.h"
#include "localization/vaskel_language.h"

#include <QCloseEvent>
#include <QMenuBar>

namespace vaskel {

// The default task runs the model's own restoration and refresh, each passing the loop's callback
// through.
WindowTask WindowTask::of(VaskelModel& model)
{
    return {
        .restorePreviews = [&model](auto finished) { model.restoreRollPreviews(false, std::move(finished)); },
        .refresh = [&model](auto finished) { model.refresh(std::move(finished)); },
    };
}

VaskelWindow::VaskelWindow(VaskelModel& model, std::optional<WindowTask> task, QWidget* parent)
    : QMainWindow(parent), model_(model)
{
    // A task given by the caller replaces the model's steps.
    WindowTask chosen = task ? std::move(*task) : WindowTask::of(model);
    // The loop is parented to the window, so it is destroyed with the window.
    refreshLoop_ = new RefreshLoop(std::move(chosen.restorePreviews), std::move(chosen.refresh), chosen.wait, this);
    setWindowTitle(QStringLiteral("velko print vaskel"));
    setLocale(windowLocale());
    commands_ = new FileCommands(model, *this);
    // Alt+F opens it.
    commands_->addTo(*menuBar()->addMenu(localizedText("文件(&F)", "&File")));
    content_ = new ContentView(model, *commands_, this);
    content_->setMinimumSize(minimumContentSize);
    setCentralWidget(content_);
    batchSizing_ = std::make_unique<BatchSizingPresenter>(model, content_->rollWorkspace().displayImages(), *this);
    resize(defaultSize);
}

VaskelWindow::~VaskelWindow() = default;

QLocale VaskelWindow::windowLocale()
{
    // The string is built from the pointer and the length together, so it does not depend on the
    // identifier being null-terminated.
    return QLocale(QString::fromUtf8(VaskelLanguage::current().localeIdentifier().data(),
                                     qsizetype(VaskelLanguage::current().localeIdentifier().size())));
}

void VaskelWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // start() ignores every call after the first, so showing the window again never restarts the
    // loop.
    refreshLoop_->start();
}

void VaskelWindow::closeEvent(QCloseEvent* event)
{
    // Stopping the loop first means no new refresh can begin while the model stops its background
    // work.
    refreshLoop_->stop();
    model_.stopBackgroundWork();
    // The alert blocks nothing, so it is still open here; it would outlive the window on screen.
    content_->alert().close();
    QMainWindow::closeEvent(event);
}

} // namespace vaskel
