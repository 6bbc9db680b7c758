// The artwork section of the roll workspace's sidebar: "All Artworks · N", how removing works, and
// one row per artwork of the layout in its order. Rows are kept by artwork identity, so a row
// follows its artwork through every edit (a drag on the canvas resizes it live). Selecting a row
// closes a pending nudge series, selects, autosaves and hands the keyboard to the roll; the ×
// removes the artwork and repacks the rest, undoable in one step. Rows are off while the model is
// busy or a mouse gesture runs.
#pragma once

#include "app/model/vaskel_model.h"
#include "app/views/view_sync.h"

#include <QUuid>
#include <QWidget>

#include <utility>
#include <vector>

class QLabel;
class QVBoxLayout;

namespace vaskel {

class ArtworkRow;
class DisplayImageCache;

class ArtworkList : public QWidget {
public:
    ArtworkList(VaskelModel& model, DisplayImageCache& images, QWidget* parent = nullptr);

    QLabel& heading() const { return *heading_; }
    // The rows in layout order.
    std::vector<ArtworkRow*> rows() const;

private:
    void sync();
    ArtworkRow* makeRow(const QUuid& id);

    VaskelModel& model_;
    DisplayImageCache& images_;
    QLabel* heading_;
    QVBoxLayout* rowColumn_;
    std::vector<std::pair<QUuid, ArtworkRow*>> rows_;
    ViewSync sync_;
};

} // namespace vaskel
