// The roll workspace, tab 0 of the window: a split between the work column and the sidebar.
//
// The work column holds the toolbar (Rotate 90°, Auto Pack, Undo and Redo, the Layout File menu;
// the canvas width field and Batch Sizes & Optimization), the note on width changes, the roll's
// size and artwork count with the zoom row, the canvas's place, and under it the disclosure of the
// notes on dragging and on arrow keys (which open below) and the export issue, beside the
// disclosure where that takes less height than under it. The canvas takes what the rest leaves,
// and never less than canvasMinimumHeight: a window too short for that scrolls the work column as
// a whole. The note on width changes gives way first: in a column too short for everything it
// holds, the note leaves the column and its text becomes the width field's tooltip, so that the
// canvas and the export issue show without scrolling.
// The two toolbar rows, and the size and the zoom, share a line where the column is wide enough. The
// sidebar scrolls: the artwork inspector, the roll summary, the artwork list and, at its foot, the
// output controls the window hands in; it is never narrower than its widest control.
//
// The pieces that come later take named places: the roll canvas (RollBoardView) lies in
// canvasPlace(), the output controls are the constructor's `outputControls`; the batch sizing
// sheet follows the model's batchSizingPresented, which the Batch button raises. Behind everything
// lies the keyboard view, which nudges the selected artwork with the arrow keys while the model is
// not busy, the batch sheet is closed and no mouse gesture runs.
//
// While the model is busy the toolbar is off; during a mouse gesture only the width field is;
// zoom and snap are always on. A series of arrow-key nudges is committed as one undo step when
// the screen disappears and before the batch sheet opens.
#pragma once

#include "app/model/vaskel_model.h"
#include "app/views/roll/canvas_geometry.h"
#include "app/views/widgets/view_sync.h"

#include <QWidget>

class QBoxLayout;
class QCheckBox;
class QLabel;
class QPushButton;
class QScrollArea;
class QSplitter;
class QToolButton;

namespace vaskel {

class ArtworkInspector;
class ArtworkList;
class DisplayImageCache;
class FileCommands;
class LineLimitedLabel;
class RollBoardView;
class RollInchField;
class RollKeyboardInput;
class RollSummaryPanel;

class RollWorkspaceView : public QWidget {
public:
    // `outputControls` (may be null until the output panel exists) goes to the sidebar's foot; the
    // Layout File menu triggers `commands`' save and open actions.
    RollWorkspaceView(VaskelModel& model, FileCommands& commands, QWidget* outputControls = nullptr,
                      QWidget* parent = nullptr);

    // The images the artwork list, the canvas and the batch preview draw.
    DisplayImageCache& displayImages() const { return *displayImages_; }
    QWidget& canvasPlace() const { return *canvasPlace_; }
    RollBoardView& board() const { return *board_; }
    RollKeyboardInput& keyboardInput() const { return *keyboardInput_; }

    QSplitter& splitter() const { return *splitter_; }
    // The work column, which scrolls as a whole when the window is too short for it.
    QScrollArea& workColumn() const { return *workColumn_; }
    QScrollArea& sidebar() const { return *sidebar_; }
    ArtworkInspector& inspector() const { return *inspector_; }
    RollSummaryPanel& summary() const { return *summary_; }
    ArtworkList& artworkList() const { return *artworkList_; }

    QPushButton& rotateButton() const { return *rotate_; }
    QPushButton& autoPackButton() const { return *autoPack_; }
    QPushButton& undoButton() const { return *undo_; }
    QPushButton& redoButton() const { return *redo_; }
    // Pops up the menu of Save Layout… and Open Layout….
    QPushButton& layoutFileButton() const { return *layoutFile_; }
    RollInchField& canvasWidthField() const { return *canvasWidth_; }
    QPushButton& batchButton() const { return *batch_; }
    QLabel& sizeTitle() const { return *sizeTitle_; }
    QLabel& artworkCount() const { return *artworkCount_; }
    QPushButton& zoomOutButton() const { return *zoomOut_; }
    QLabel& zoomPercent() const { return *zoomPercent_; }
    QPushButton& zoomInButton() const { return *zoomIn_; }
    QPushButton& fitWidthButton() const { return *fitWidth_; }
    QCheckBox& snapBox() const { return *snap_; }
    // What a change of the canvas width does; hidden in a column too short for it.
    QLabel& widthNote() const { return *widthNote_; }
    // Names the artwork whose original cannot be read, whose title may be one long word.
    LineLimitedLabel& exportIssue() const { return *exportIssue_; }
    // Opens and closes the notes on dragging and on the arrow keys, under the canvas.
    QToolButton& helpToggle() const { return *helpToggle_; }
    QWidget& helpNotes() const { return *helpNotes_; }

    // One step of the zoom buttons: a quarter smaller down to 20 %, a quarter larger up to 300 %,
    // never rounded.
    static double zoomedOut(double zoom);
    static double zoomedIn(double zoom);
    // "156%": the nearest whole percent (halves to even), ASCII digits, whatever the locale.
    static QString zoomText(double zoom);

    static constexpr int workColumnMinimumWidth = 360;
    // The canvas's least height: 250 pixels of roll under its ruler.
    static constexpr int canvasMinimumHeight = 250 + int(CanvasGeometry::rulerHeight);
    static constexpr int sidebarMinimumWidth = 300;
    static constexpr int sidebarIdealWidth = 340;
    static constexpr int sidebarMaximumWidth = 390;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildWorkColumn(FileCommands& commands);
    QScrollArea* buildSidebar(QWidget* outputControls);
    // Keeps both columns at least as wide as their widest control, the sidebar beyond its usual
    // limits when a picker's longest entry needs it.
    void fitColumnsToContent();
    // Puts the export issue beside the notes' disclosure or under it, whichever is lower at the
    // work column's width.
    void placeExportIssue();
    // Shows the width note where the column has room for it and everything else, and hides it
    // otherwise (see the top of this header).
    void fitWidthNote();
    void openBatchSizing();
    void sync();
    void syncKeyboardInput();

    VaskelModel& model_;
    DisplayImageCache* displayImages_;
    QSplitter* splitter_;
    QScrollArea* workColumn_;
    QScrollArea* sidebar_;
    ArtworkInspector* inspector_ = nullptr;
    RollSummaryPanel* summary_ = nullptr;
    ArtworkList* artworkList_ = nullptr;
    QPushButton* rotate_ = nullptr;
    QPushButton* autoPack_ = nullptr;
    QPushButton* undo_ = nullptr;
    QPushButton* redo_ = nullptr;
    QPushButton* layoutFile_ = nullptr;
    RollInchField* canvasWidth_ = nullptr;
    QPushButton* batch_ = nullptr;
    QLabel* widthNote_ = nullptr;
    QLabel* sizeTitle_ = nullptr;
    QLabel* artworkCount_ = nullptr;
    QPushButton* zoomOut_ = nullptr;
    QLabel* zoomPercent_ = nullptr;
    QPushButton* zoomIn_ = nullptr;
    QPushButton* fitWidth_ = nullptr;
    QCheckBox* snap_ = nullptr;
    QWidget* canvasPlace_ = nullptr;
    RollBoardView* board_ = nullptr;
    RollKeyboardInput* keyboardInput_ = nullptr;
    QBoxLayout* notesLine_ = nullptr;
    QToolButton* helpToggle_ = nullptr;
    QWidget* helpNotes_ = nullptr;
    LineLimitedLabel* exportIssue_ = nullptr;
    bool sidebarSized_ = false;
    ViewSync sync_;
};

} // namespace vaskel
