/*
 * Shows either an empty-canvas page or a scroll area holding the roll canvas, and tells the
 * display image cache how much of the roll is on screen. sync() is handed to sync_ with the roll,
 * rollView and status facets, and it also runs once at the end of construction. It picks the page,
 * refreshes the title, the import button and the scroll bars, and then calls refreshCanvas().
 * refreshCanvas() fits the canvas to offeredWidth() and then calls tellDrawing(). Resizing the
 * board, moving either scroll bar and resizing the viewport also lead to tellDrawing(), so the
 * cache follows every scroll and zoom.
 */
#include "app/views/roll/roll_board_view.h"

#include "app/views/roll/display_image_cache.h"
#include "app/views/roll/roll_canvas_widget.h"
#include "app/views/widgets/bordered_button.h"
#include "app/views/widgets/plain_text.h"
#include "app/views/widgets/symbols.h"
#include "localization/vaskel_language.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace vaskel {

namespace {

// Alpha of the black fill on the rounded ground painted behind both pages.
constexpr qreal groundOpacity = 0.16;
constexpr qreal groundRadius = 8;
// Pixel size handed to symbolPixmap for the empty page's symbol.
constexpr int emptySymbolSize = 40;
constexpr TextRole emptyTitleRole{23, QFont::Medium, VaskelTheme::muted};

} // namespace

// The canvas is created without a parent; setWidget below gives it to the scroll area, which then
// owns it.
RollBoardView::RollBoardView(VaskelModel& model, DisplayImageCache& images, QWidget* parent)
    : QWidget(parent),
      model_(model),
      images_(images),
      pages_(new QStackedWidget(this)),
      scrollArea_(new QScrollArea(this)),
      canvas_(new RollCanvasWidget(model, images)),
      sync_(*this, model, VaskelModel::Facet::roll | VaskelModel::Facet::rollView | VaskelModel::Facet::status,
            [this] { sync(); })
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(pages_);

    scrollArea_->setFrameShape(QFrame::NoFrame);
    scrollArea_->setFocusPolicy(Qt::NoFocus);
    scrollArea_->setAutoFillBackground(false);
    scrollArea_->viewport()->setAutoFillBackground(false);
    scrollArea_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    scrollArea_->setWidget(canvas_);
    // Viewport resizes change how much of the roll is shown, so eventFilter watches them and
    // re-tells the drawing.
    scrollArea_->viewport()->installEventFilter(this);
    // Scrolling changes which part of the roll is visible without resizing anything, so each
    // scroll bar value change re-tells the drawing.
    for (const QScrollBar* bar : {scrollArea_->horizontalScrollBar(), scrollArea_->verticalScrollBar()}) {
        connect(bar, &QScrollBar::valueChanged, this, &RollBoardView::tellDrawing);
    }
    // The empty page must be built before sync() runs, because sync() dereferences emptyTitle_ and
    // import_.
    pages_->addWidget(buildEmptyPage());
    pages_->addWidget(scrollArea_);
    // Selects the first page and sizes the canvas before any model change arrives.
    sync();
}

QWidget* RollBoardView::buildEmptyPage()
{
    emptyPage_ = new QWidget(pages_);
    auto* column = new QVBoxLayout(emptyPage_);
    column->setSpacing(16);
    column->addStretch(1);
    auto* symbol = new QLabel(emptyPage_);
    // The symbol is rendered once at the board's device pixel ratio as it stands during
    // construction.
    symbol->setPixmap(symbolPixmap(Symbol::rectangleOnRectangleAngled, emptySymbolSize, VaskelTheme::muted.color(),
                                   devicePixelRatioF()));
    column->addWidget(symbol, 0, Qt::AlignHCenter);
    emptyTitle_ = plainLabel(emptyTitleRole, {}, emptyPage_);
    column->addWidget(emptyTitle_, 0, Qt::AlignHCenter);
    QLabel* note = plainLabel(TextRoles::panelNote,
                              localizedText("加入作品后按实际需要生成画布\n底部只留 2.5 英寸白边",
                                            "Add artworks to create only the canvas needed\nA 2.5-inch border remains "
                                            "at the bottom"),
                              emptyPage_);
    note->setAlignment(Qt::AlignHCenter);
    column->addWidget(note, 0, Qt::AlignHCenter);
    import_ = new BorderedButton(localizedText("加入作品…", "Add Artwork…"), std::nullopt, emptyPage_);
    // The model is the connection's context object, so the slot no longer runs once the model is
    // gone.
    connect(import_, &QPushButton::clicked, &model_, [this] { model_.importRollArtworks(); });
    column->addWidget(import_, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return emptyPage_;
}

// Subtracts the bar's hinted width whether or not the bar is currently shown. For example, a
// 900-px board with a 15-px bar hint offers 885 px.
double RollBoardView::offeredWidth() const
{
    return width() - scrollArea_->verticalScrollBar()->sizeHint().width();
}

// Fills the whole board with translucent black inside rounded corners; antialiasing keeps the 8-px
// corner curves smooth.
void RollBoardView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath ground;
    ground.addRoundedRect(QRectF(rect()), groundRadius, groundRadius);
    QColor black(Qt::black);
    black.setAlphaF(float(groundOpacity));
    painter.fillPath(ground, black);
}

// offeredWidth() depends on width(), so every resize re-fits the canvas.
void RollBoardView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    refreshCanvas();
}

// Only observes the viewport; the event still goes on through the base class.
bool RollBoardView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == scrollArea_->viewport() && event->type() == QEvent::Resize) {
        tellDrawing();
    }
    return QWidget::eventFilter(watched, event);
}

void RollBoardView::refreshCanvas()
{
    canvas_->refresh(offeredWidth());
    tellDrawing();
}

// The visible part is the viewport rect moved by minus the canvas position, clipped to the canvas.
// With a 800x600 viewport and the canvas at (-200, -1000), that is (200, 1000, 800, 600) in canvas
// pixels. Subtracting the roll origin and dividing by the scale turns it into roll measure.
void RollBoardView::tellDrawing()
{
    // Before the window is laid out the canvas has no size of its own yet.
    const std::optional<CanvasGeometry>& geometry = canvas_->geometry();
    // Also skips the cache update while the window is hidden.
    if (!window()->isVisible() || !geometry) {
        return;
    }
    const double scale = geometry->scale();
    const QRectF shown = QRectF(scrollArea_->viewport()->rect()).translated(-canvas_->pos()) & QRectF(canvas_->rect());
    const QPointF roll = shown.topLeft() - geometry->rollOrigin();
    // Beyond what the canvas shows, an artwork is next drawn at the roll's width, where a zoom
    // comes back to.
    images_.setCanvas(*this, std::min(scale, CanvasGeometry::scaleFor(offeredWidth(), geometry->widthInches(), 1)),
                      {roll.x() / scale, roll.y() / scale, shown.width() / scale, shown.height() / scale}, scale);
}

void RollBoardView::sync()
{
    // An empty roll layout selects the prompt page; any item selects the scroll area.
    const bool empty = model_.rollLayout().items.empty();
    pages_->setCurrentWidget(empty ? emptyPage_ : static_cast<QWidget*>(scrollArea_));
    setLabelText(*emptyTitle_, model_.rollWidthLabel() + localizedText(" 英寸卷布画板", "-inch Roll Canvas"));
    import_->setEnabled(!model_.busy());

    // Disabled scroll bars take no wheel either.
    const bool scrolls = !model_.arrangingGesture();
    scrollArea_->horizontalScrollBar()->setEnabled(scrolls);
    scrollArea_->verticalScrollBar()->setEnabled(scrolls);
    // Runs after the page switch so the canvas and the cache reflect the new model state.
    refreshCanvas();
}

} // namespace vaskel
