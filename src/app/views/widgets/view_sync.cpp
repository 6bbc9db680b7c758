#include "app/views/widgets/view_sync.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace vaskel {

ViewSync::ViewSync(QWidget& view, VaskelModel& model, VaskelModel::Facets facets, std::function<void()> sync)
    : QObject(&view), view_(view), facets_(facets), sync_(std::move(sync))
{
    connect(&model, &VaskelModel::changed, this, &ViewSync::schedule);
    view.installEventFilter(this);
}

void ViewSync::schedule(VaskelModel::Facets facets)
{
    if (!(facets & facets_)) {
        return;
    }
    pending_ = true;
    if (!scheduled_) {
        scheduled_ = true;
        QTimer::singleShot(0, this, [this] {
            scheduled_ = false;
            syncIfShown();
        });
    }
}

void ViewSync::syncIfShown()
{
    // A view on a page that is not shown waits for its Show event; a window that is not shown yet
    // (a view under test, the window before it opens) is synced, as it will show what it holds.
    if (!pending_ || (!view_.isWindow() && !view_.isVisibleTo(view_.window()))) {
        return;
    }
    pending_ = false;
    sync_();
}

bool ViewSync::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &view_ && event->type() == QEvent::Show) {
        syncIfShown();
    }
    return QObject::eventFilter(watched, event);
}

} // namespace vaskel
