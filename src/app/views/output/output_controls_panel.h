// The output controls at the foot of the roll workspace's sidebar: everything that decides how
// the roll leaves the program. From top to bottom: the preset section (disabled as a whole while
// busy) with the note on loading presets, the media section, the colour section, "Add roll to print queue"
// (off while busy, while the roll cannot be exported and without the local queue, which a red
// note then explains), "Print roll…" (on only when the roll can be printed now) and its note.
// The window builds it and hands it to the roll workspace; it keeps no state of its own.
#pragma once

#include "app/model/vaskel_model.h"
#include "app/views/widgets/view_sync.h"

#include <QWidget>

class QLabel;
class QPushButton;

namespace vaskel {

class ColorControls;
class MediaControls;
class PresetControls;

class OutputControlsPanel : public QWidget {
public:
    explicit OutputControlsPanel(VaskelModel& model, QWidget* parent = nullptr);

    PresetControls& presets() const { return *presets_; }
    MediaControls& media() const { return *media_; }
    ColorControls& colour() const { return *colour_; }
    QPushButton& stageButton() const { return *stage_; }
    QLabel& queueNote() const { return *queueNote_; }
    QPushButton& printButton() const { return *print_; }

private:
    void sync();

    VaskelModel& model_;
    PresetControls* presets_;
    MediaControls* media_;
    ColorControls* colour_;
    QPushButton* stage_;
    QLabel* queueNote_;
    QPushButton* print_;
    ViewSync sync_;
};

} // namespace vaskel
