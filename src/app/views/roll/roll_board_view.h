// The roll canvas in the roll workspace's work column. With no artwork on the roll it shows the
// empty-canvas prompt (the roll's width, a note on how the canvas grows, Add Artwork…, which is off
// while the model is busy); otherwise the RollCanvasWidget in a scroll area that scrolls both ways
// and is locked while a mouse gesture runs. Both lie on the same darkened, rounded ground.
//
// The canvas is fitted into the board's width less the room the vertical scroll bar may take, so
// the scale does not change when the bar comes and goes with the roll's length. The scroll area
// never takes the keyboard focus; the canvas takes it by Tab. Once the window is shown, the board
// tells the display images how finely the canvas draws and which part of the roll it shows,
// whenever either changes.
#pragma once

#include "app/model/vaskel_model.h"
#include "app/views/widgets/view_sync.h"

#include <QWidget>

class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;

namespace vaskel {

class DisplayImageCache;
class RollCanvasWidget;

class RollBoardView : public QWidget {
public:
    RollBoardView(VaskelModel& model, DisplayImageCache& images, QWidget* parent = nullptr);

    QStackedWidget& pages() const { return *pages_; }
    QWidget& emptyPage() const { return *emptyPage_; }
    QLabel& emptyTitle() const { return *emptyTitle_; }
    QPushButton& importButton() const { return *import_; }
    QScrollArea& scrollArea() const { return *scrollArea_; }
    RollCanvasWidget& canvas() const { return *canvas_; }

    // The width the canvas is fitted into.
    double offeredWidth() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildEmptyPage();
    void sync();
    // Re-reads the model into the canvas and tells the display images what it draws.
    void refreshCanvas();
    void tellDrawing();

    VaskelModel& model_;
    DisplayImageCache& images_;
    QStackedWidget* pages_;
    QWidget* emptyPage_ = nullptr;
    QLabel* emptyTitle_ = nullptr;
    QPushButton* import_ = nullptr;
    QScrollArea* scrollArea_;
    RollCanvasWidget* canvas_;
    ViewSync sync_;
};

} // namespace vaskel
