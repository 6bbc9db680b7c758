// How a view follows the model. The view keeps one idempotent sync() that re-reads everything it
// shows from VaskelModel; a ViewSync calls it after the model announced a change of one of the
// view's facets. Changes are coalesced: a burst of assignments in one operation costs one sync, at
// the next turn of the event loop. A view on a hidden page (another tab) is not synced; it catches
// up when it is shown.
//
//     SafetyBanner::SafetyBanner(VaskelModel& model, QWidget* parent)
//         : Card(parent), model_(model), sync_(*this, model, VaskelModel::Facet::protection, [this] { sync(); })
//     {
//         ...build the widgets once...
//         sync();
//     }
//
// sync() sets texts and states only (setLabelText, QSignalBlocker around controls), never rebuilds
// widgets under the operator's focus, and never calls a model operation: a programmatic update is
// never a user edit.
#pragma once

#include "app/model/vaskel_model.h"

#include <QObject>

#include <functional>

class QWidget;

namespace vaskel {

class ViewSync : public QObject {
public:
    // Follows `facets` of `model` for `view`, which owns this object's lifetime; `sync` re-reads.
    ViewSync(QWidget& view, VaskelModel& model, VaskelModel::Facets facets, std::function<void()> sync);

    // True while a change has not been synced yet.
    bool pending() const { return pending_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void schedule(VaskelModel::Facets facets);
    void syncIfShown();

    QWidget& view_;
    VaskelModel::Facets facets_;
    std::function<void()> sync_;
    bool pending_ = false;
    bool scheduled_ = false;
};

} // namespace vaskel
