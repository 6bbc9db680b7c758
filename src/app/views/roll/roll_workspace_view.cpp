/*
 * Builds the roll workspace as a horizontal splitter: a work column that scrolls only when needed,
 * and a sidebar with a scroll bar that is always shown. Buttons, fields and the snap box write
 * straight to the model. The ViewSync member calls sync() when the roll, roll view, status or
 * output facets change, and sync() reads the model back into enablement, labels, the export issue
 * and the keyboard view. Sizing runs from eventFilter: layout requests on either column's content
 * refit the column widths and the width note, and resizes move the export issue and refit the
 * note. The constructor must build both columns before fitting them, and it needs canvasPlace_ and
 * snap_ from buildWorkColumn before it adds the board and sets the tab order.
 */
#include "app/views/roll/roll_workspace_view.h"

#include "app/views/roll/artwork_inspector.h"
#include "app/views/roll/artwork_list.h"
#include "app/views/roll/canvas_geometry.h"
#include "app/views/roll/display_image_cache.h"
#include "app/views/roll/roll_board_view.h"
#include "app/views/roll/roll_canvas_widget.h"
#include "app/views/roll/roll_inch_field.h"
#include "app/views/roll/roll_keyboard_input.h"
#include "app/views/roll/roll_summary_panel.h"
#include "app/views/widgets/bordered_button.h"
#include "app/views/widgets/disclosure_button.h"
#include "app/views/widgets/divider.h"
#include "app/views/widgets/flow_layout.h"
#include "app/views/widgets/line_limited_label.h"
#include "app/views/widgets/plain_text.h"
#include "app/views/window/file_commands.h"
#include "base/machine_number.h"
#include "localization/vaskel_language.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSplitter>
#include <QVBoxLayout>

#include <algorithm>

namespace vaskel {

namespace {

// Each zoom button multiplies or divides by this factor: 1.0 goes to 1.25, then to 1.5625, which
// zoomText shows as "156%".
constexpr double zoomStep = 1.25;
constexpr int canvasWidthFieldWidth = 210;
constexpr int zoomPercentWidth = 44;
constexpr int columnSpacing = 8;
// Left and right margin of the work column; placeExportIssue and fitWidthNote subtract it twice to
// get the width the text actually gets.
constexpr int workColumnPadding = 24;
constexpr int zoomSpacing = 12;
constexpr int noteSpacing = 16;

// Used both for labelled buttons and, with empty text, for symbol-only ones; all of them get the
// compact text role.
QPushButton* toolbarButton(const QString& text, std::optional<Symbol> symbol, QWidget* parent)
{
    auto* button = new BorderedButton(text, symbol, parent);
    applyTextRole(*button, TextRoles::compact);
    return button;
}

// A button that shows only its symbol; it still names itself to assistive technology.
QPushButton* symbolButton(Symbol symbol, const QString& name, QWidget* parent)
{
    QPushButton* button = toolbarButton({}, symbol, parent);
    button->setAccessibleName(name);
    return button;
}

// The canvas's place in the work column: never lower than its minimum, and as much more as the
// column leaves (its preferred height is its minimum, so that the column scrolls only when the
// window is too short for that).
class CanvasPlace : public QWidget {
public:
    using QWidget::QWidget;
    QSize sizeHint() const override { return minimumSize(); }
};

// A frameless area that scrolls `content` vertically, never horizontally.
QScrollArea* verticalScroller(QWidget* content, Qt::ScrollBarPolicy bar, QWidget* parent)
{
    auto* area = new QScrollArea(parent);
    area->setFrameShape(QFrame::NoFrame);
    // The content is stretched to the viewport so that the canvas place can grow, but never below
    // its own minimum; fitColumnsToContent keeps the area wide enough that nothing is cut off
    // sideways.
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setVerticalScrollBarPolicy(bar);
    area->setWidget(content);
    return area;
}

// The least width at which `area` shows its content whole beside its vertical scroll bar.
int neededWidth(const QScrollArea& area)
{
    const QWidget& content = *area.widget();
    // minimumSizeHint alone would miss an explicit setMinimumWidth, such as
    // workColumnMinimumWidth, so both are combined; the bar's width is added because either area
    // may show one. If the content needs 360 and the bar hints 12, the result is 372.
    return content.minimumSizeHint().expandedTo(content.minimumSize()).width() + area.verticalScrollBar()->sizeHint().width();
}

// A row of controls that fills `group` edge to edge.
QHBoxLayout* row(QWidget* group, int spacing = -1)
{
    auto* layout = new QHBoxLayout(group);
    layout->setContentsMargins(0, 0, 0, 0);
    // The default of -1 leaves the spacing to the style or parent layout; the zoom row passes
    // zoomSpacing instead.
    layout->setSpacing(spacing);
    return layout;
}

} // namespace

RollWorkspaceView::RollWorkspaceView(VaskelModel& model, FileCommands& commands, QWidget* outputControls,
                                     QWidget* parent)
    : QWidget(parent),
      model_(model),
      displayImages_(new DisplayImageCache(model, this)),
      // The export issue also follows the colour choices (output).
      sync_(*this, model,
            VaskelModel::Facet::roll | VaskelModel::Facet::rollView | VaskelModel::Facet::status
                | VaskelModel::Facet::output,
            [this] { sync(); })
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    splitter_ = new QSplitter(Qt::Horizontal, this);
    splitter_->setChildrenCollapsible(false);
    // buildWorkColumn fills the member pointers that everything below, and sync(), relies on.
    workColumn_ = verticalScroller(buildWorkColumn(commands), Qt::ScrollBarAsNeeded, this);
    splitter_->addWidget(workColumn_);
    sidebar_ = buildSidebar(outputControls);
    splitter_->addWidget(sidebar_);
    // On the contents, layout requests refit widths and the width note, and work-content resizes
    // move the export issue.
    for (const QScrollArea* area : {workColumn_, sidebar_}) {
        area->widget()->installEventFilter(this);
    }
    // The scroll area itself is watched too: its resizes change the viewport that fitWidthNote
    // measures, even when the content's size does not change.
    workColumn_->installEventFilter(this);
    // Needs both areas to exist, because the sidebar's limits are computed from its content and
    // from the bar.
    fitColumnsToContent();
    // Extra window width goes to the work column; the sidebar keeps its size unless the divider is
    // dragged.
    splitter_->setStretchFactor(0, 1);
    splitter_->setStretchFactor(1, 0);
    layout->addWidget(splitter_);
    // Created only after the work column exists, since it lies in canvasPlace_, which
    // buildWorkColumn creates.
    board_ = new RollBoardView(model_, *displayImages_, canvasPlace_);
    canvasPlace_->layout()->addWidget(board_);
    // Tab reaches the canvas where it lies, after the zoom row and before the sidebar.
    setTabOrder(snap_, &board_->canvas());
    keyboardInput_ = new RollKeyboardInput(this);
    // The first sync sets enablement, labels and the snap box before any model change arrives.
    sync();
}

QWidget* RollWorkspaceView::buildWorkColumn(FileCommands& commands)
{
    auto* work = new QWidget;
    work->setMinimumWidth(workColumnMinimumWidth);
    auto* column = new QVBoxLayout(work);
    // The tab picker's row above already keeps its distance.
    column->setContentsMargins(workColumnPadding, columnSpacing / 2, workColumnPadding, columnSpacing);
    column->setSpacing(columnSpacing);

    // The two toolbar rows share one line where the column is wide enough.
    auto* toolbar = new FlowLayout(columnSpacing, columnSpacing);
    auto* editing = new QWidget(work);
    QHBoxLayout* editingRow = row(editing);
    rotate_ = toolbarButton(localizedText("旋转 90°", "Rotate 90°"), Symbol::rotateRight, editing);
    rotate_->setToolTip(plainToolTip(localizedText("顺时针旋转所选作品；保持比例与实际缩放，交换画面宽高",
                                                   "Rotate the selected artwork clockwise, keeping proportions and "
                                                   "physical scale while swapping width and height")));
    autoPack_ = toolbarButton(localizedText("自动紧密排版", "Auto Pack"), std::nullopt, editing);
    const QString undoName = localizedText("撤销排版", "Undo Layout");
    undo_ = symbolButton(Symbol::arrowUturnBackward, undoName, editing);
    undo_->setToolTip(plainToolTip(undoName));
    const QString redoName = localizedText("重做排版", "Redo Layout");
    redo_ = symbolButton(Symbol::arrowUturnForward, redoName, editing);
    redo_->setToolTip(plainToolTip(redoName));
    layoutFile_ = toolbarButton(localizedText("排版文件", "Layout File"), std::nullopt, editing);
    auto* menu = new QMenu(layoutFile_);
    // The menu's own labels; each entry runs the File menu's command, which owns the shortcut.
    connect(menu->addAction(localizedText("保存排版(&S)…", "&Save Layout…")), &QAction::triggered,
            &commands.saveLayout(), &QAction::trigger);
    connect(menu->addAction(localizedText("打开排版(&O)…", "&Open Layout…")), &QAction::triggered,
            &commands.openLayout(), &QAction::trigger);
    layoutFile_->setMenu(menu);
    for (QWidget* control : std::initializer_list<QWidget*>{rotate_, autoPack_, undo_, redo_}) {
        editingRow->addWidget(control);
    }
    // A 4-pixel gap sets the Layout File menu apart from the editing buttons.
    editingRow->addSpacing(4);
    editingRow->addWidget(layoutFile_);
    toolbar->addWidget(editing);
    connect(rotate_, &QPushButton::clicked, &model_, [this] { model_.rotateSelectedArtwork(); });
    connect(autoPack_, &QPushButton::clicked, &model_, [this] { model_.arrangeRoll(true); });
    connect(undo_, &QPushButton::clicked, &model_, [this] { model_.undoRollEdit(); });
    connect(redo_, &QPushButton::clicked, &model_, [this] { model_.redoRollEdit(); });

    auto* sizing = new QWidget(work);
    QHBoxLayout* sizingRow = row(sizing);
    // The field reads the current width through the first lambda and commits a new one through
    // changeRollWidth.
    canvasWidth_ = new RollInchField(
        localizedText("画布宽度", "Canvas width"), localizedText("英寸", "in"), false,
        [this] { return model_.rollLayout().widthInches; }, [this](double width) { model_.changeRollWidth(width); },
        sizing);
    applyTextRole(*canvasWidth_, TextRoles::compact);
    // The fixed width keeps the sizing row's width the same, whatever the field holds.
    canvasWidth_->setFixedWidth(canvasWidthFieldWidth);
    batch_ = toolbarButton(localizedText("批量尺寸与省布排版…", "Batch Sizes && Optimization…"), std::nullopt, sizing);
    connect(batch_, &QPushButton::clicked, this, &RollWorkspaceView::openBatchSizing);
    sizingRow->addWidget(canvasWidth_);
    sizingRow->addWidget(batch_);
    toolbar->addWidget(sizing);
    column->addLayout(toolbar);

    // Shown or hidden later by fitWidthNote, depending on the room the column has.
    widthNote_ = wrappedLabel(TextRoles::note,
                              localizedText("更换卷宽后按回车或离开输入框，自动重新排版；保留作品大小和 2.5 英寸白边。",
                                            "After changing roll width, press Return or leave the field to rearrange "
                                            "automatically. Artwork sizes and 2.5-inch borders are preserved."),
                              work);
    column->addWidget(widthNote_);

    // The roll's size and the zoom share one line where the column is wide enough.
    auto* sizeAndZoom = new FlowLayout(zoomSpacing, columnSpacing);
    // Created empty; sync() fills in the size, the count and the zoom percent.
    sizeTitle_ = plainLabel(TextRoles::sectionTitle, {}, work);
    artworkCount_ = plainLabel(TextRoles::note, {}, work);
    sizeAndZoom->addWidget(sizeTitle_);
    sizeAndZoom->addWidget(artworkCount_);
    auto* zoom = new QWidget(work);
    QHBoxLayout* zoomRow = row(zoom, zoomSpacing);
    zoomOut_ = symbolButton(Symbol::minusMagnifyingGlass, localizedText("缩小画板", "Zoom out canvas"), zoom);
    zoomPercent_ = plainLabel(TextRoles::note, {}, zoom);
    // A fixed width keeps the zoom buttons from shifting as the text changes, for example from
    // "80%" to "156%".
    zoomPercent_->setFixedWidth(zoomPercentWidth);
    zoomPercent_->setAlignment(Qt::AlignCenter);
    zoomIn_ = symbolButton(Symbol::plusMagnifyingGlass, localizedText("放大画板", "Zoom in canvas"), zoom);
    fitWidth_ = toolbarButton(localizedText("适合宽度", "Fit Width"), std::nullopt, zoom);
    snap_ = new QCheckBox(localizedText("吸附 0.25 英寸", "Snap to 0.25 in"), zoom);
    applyTextRole(*snap_, TextRoles::note);
    // With tab focus only, a mouse click on the box does not take the keyboard focus away from
    // where it is.
    snap_->setFocusPolicy(Qt::TabFocus);
    for (QWidget* control : std::initializer_list<QWidget*>{zoomOut_, zoomPercent_, zoomIn_, fitWidth_, snap_}) {
        zoomRow->addWidget(control);
    }
    sizeAndZoom->addWidget(zoom);
    column->addLayout(sizeAndZoom);
    // Both buttons step from the model's current zoom, so the new value comes from the model even
    // if the label is stale.
    connect(zoomOut_, &QPushButton::clicked, &model_, [this] { model_.setRollZoom(zoomedOut(model_.rollZoom())); });
    connect(zoomIn_, &QPushButton::clicked, &model_, [this] { model_.setRollZoom(zoomedIn(model_.rollZoom())); });
    // Fit Width resets the zoom to exactly 1.0 rather than stepping.
    connect(fitWidth_, &QPushButton::clicked, &model_, [this] { model_.setRollZoom(1.0); });
    // clicked fires only for user toggles, not for the setChecked in sync(), so model updates do
    // not echo back.
    connect(snap_, &QCheckBox::clicked, &model_, [this](bool snap) { model_.setRollSnapToQuarter(snap); });

    canvasPlace_ = new CanvasPlace(work);
    auto* canvasLayout = new QVBoxLayout(canvasPlace_);
    canvasLayout->setContentsMargins(0, 0, 0, 0);
    // With an expanding policy and a stretch of 1, the canvas place takes whatever height the
    // other rows leave; CanvasPlace's size hint keeps its request at the minimum.
    canvasPlace_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    canvasPlace_->setMinimumHeight(canvasMinimumHeight);
    column->addWidget(canvasPlace_, 1);

    // The notes on dragging and on the arrow keys are one click away, and the export issue stands
    // beside their disclosure where that is lower (placeExportIssue), so that the canvas keeps the
    // room.
    notesLine_ = new QBoxLayout(QBoxLayout::TopToBottom);
    helpToggle_ = new DisclosureButton(localizedText("拖动与键盘微调说明", "Dragging and keyboard moves"), TextRoles::note,
                                      work);
    notesLine_->addWidget(helpToggle_, 0, Qt::AlignLeft | Qt::AlignTop);
    exportIssue_ = new LineLimitedLabel(LineLimitedLabel::noLimit, TextRoles::warning, work);
    notesLine_->addWidget(exportIssue_, 1);
    column->addLayout(notesLine_);
    helpNotes_ = new QWidget(work);
    auto* notes = new QVBoxLayout(helpNotes_);
    notes->setContentsMargins(0, 0, 0, 0);
    notes->setSpacing(columnSpacing);
    notes->addWidget(wrappedLabel(TextRoles::note,
                                  localizedText("拖动白边外框移动，右下角可向任意方向等比缩放。移动不增加卷长；作品变大时按需加长，底部只留 2.5 英寸白边。外缘裁剪虚线写入 PDF。",
                                                "Drag the border frame to move an artwork; drag its lower-right "
                                                "corner to scale proportionally in any direction. Moving does not "
                                                "extend the roll. Enlarging extends it only as needed, leaving a "
                                                "2.5-inch bottom border. Outer trim dashes are included in the PDF."),
                                  helpNotes_));
    notes->addWidget(wrappedLabel(TextRoles::note,
                                  localizedText("点击作品后，方向键微调 0.01 英寸；Shift + 方向键移动 0.1 英寸。长按连续移动，松开可一次撤销；不受 0.25 英寸吸附影响。",
                                                "Select an artwork, then use arrow keys to move it 0.01 in, or "
                                                "Shift + arrow keys for 0.1 in. Hold to move continuously; release "
                                                "to create one undo step. Quarter-inch snapping does not affect "
                                                "keyboard moves."),
                                  helpNotes_));
    // Hidden at first. Opening it raises a layout request, and fitWidthNote then leaves its height
    // out of the fit.
    helpNotes_->setVisible(false);
    column->addWidget(helpNotes_);
    connect(helpToggle_, &QToolButton::toggled, helpNotes_, &QWidget::setVisible);
    return work;
}

QScrollArea* RollWorkspaceView::buildSidebar(QWidget* outputControls)
{
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    // The sidebar has 24-pixel margins on every side and 24 pixels between sections.
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(24);
    inspector_ = new ArtworkInspector(model_, content);
    summary_ = new RollSummaryPanel(model_, content);
    artworkList_ = new ArtworkList(model_, *displayImages_, content);
    column->addWidget(inspector_);
    column->addWidget(new Divider(Qt::Horizontal, content));
    column->addWidget(summary_);
    column->addWidget(new Divider(Qt::Horizontal, content));
    column->addWidget(artworkList_);
    // When no output controls are handed in, the last divider is skipped as well.
    if (outputControls) {
        column->addWidget(new Divider(Qt::Horizontal, content));
        column->addWidget(outputControls);
    }
    // The stretch keeps the sections packed at the top when the sidebar is taller than its
    // content.
    column->addStretch(1);

    // The bar is always shown, so the sidebar's width does not jump when its content starts to
    // overflow; neededWidth counts the bar.
    return verticalScroller(content, Qt::ScrollBarAlwaysOn, this);
}

void RollWorkspaceView::fitColumnsToContent()
{
    // The work column's minimum comes only from its content, which includes
    // workColumnMinimumWidth.
    workColumn_->setMinimumWidth(neededWidth(*workColumn_));
    const int sidebar = neededWidth(*sidebar_);
    // A content need wider than the usual limits raises both of them. A need of 250 gives a range
    // of 300 to 390, while 420 pins the sidebar at exactly 420.
    sidebar_->setMinimumWidth(std::max(sidebarMinimumWidth, sidebar));
    sidebar_->setMaximumWidth(std::max(sidebarMaximumWidth, sidebar));
}

void RollWorkspaceView::placeExportIssue()
{
    // The content width is 0 before the first layout, so there is nothing to measure yet.
    const int width = workColumn_->widget()->width() - workColumnPadding * 2;
    if (width <= 0) {
        return;
    }
    const QSize toggle = helpToggle_->sizeHint();
    // Beside: the taller of the toggle and the issue wrapped into the width left after the toggle
    // and a 16-pixel gap. Under: the toggle, 8 pixels, then the issue at full width. For a
    // 400-wide text area, a 150×20 toggle, and an issue taking 36 pixels beside but 18 under, the
    // result is 36 against 46, so it goes beside.
    const int beside = std::max(toggle.height(), exportIssue_->heightForWidth(width - toggle.width() - noteSpacing));
    const int under = toggle.height() + columnSpacing + exportIssue_->heightForWidth(width);
    // A tie goes to beside, and the spacing follows the chosen direction.
    notesLine_->setDirection(beside <= under ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    notesLine_->setSpacing(beside <= under ? noteSpacing : columnSpacing);
}

void RollWorkspaceView::fitWidthNote()
{
    // Measured at the room the column has without a scroll bar, which it needs exactly when the
    // note does not fit; the notes opened on request never count, they may make the column scroll.
    const QSize room = workColumn_->maximumViewportSize();
    const int width = room.width() - workColumnPadding * 2;
    int needed = workColumn_->widget()->layout()->heightForWidth(room.width());
    // While hidden, the note's height is added as if it were shown, so the test asks whether the
    // note would fit.
    if (widthNote_->isHidden()) {
        needed += columnSpacing + widthNote_->heightForWidth(width);
    }
    // Open help notes are subtracted. If the column needs 640 with 128 of open notes and spacing,
    // it needs 512, which fits a 600-high viewport.
    if (!helpNotes_->isHidden()) {
        needed -= columnSpacing + helpNotes_->heightForWidth(width);
    }
    const bool fits = needed <= room.height();
    // Acts only on a change. The setVisible raises a new layout request that calls this again, and
    // that second call sees a matching state and stops.
    if (fits == widthNote_->isHidden()) {
        widthNote_->setVisible(fits);
        // While the note is hidden, its text moves to the width field's tooltip.
        canvasWidth_->setToolTip(fits ? QString() : plainToolTip(widthNote_->text()));
    }
}

bool RollWorkspaceView::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::LayoutRequest && (watched == workColumn_->widget() || watched == sidebar_->widget())) {
        fitColumnsToContent();
    }
    if (event->type() == QEvent::Resize && watched == workColumn_->widget()) {
        placeExportIssue();
    }
    if ((event->type() == QEvent::LayoutRequest && watched == workColumn_->widget())
        || (event->type() == QEvent::Resize && watched == workColumn_)) {
        fitWidthNote();
    }
    // The base implementation decides the return value, so these watched events still reach their
    // widgets.
    return QWidget::eventFilter(watched, event);
}

double RollWorkspaceView::zoomedOut(double zoom)
{
    // The result is clamped, not rounded. A step that would pass the limit lands exactly on
    // smallestZoom, so zooming back in from there does not retrace the earlier values.
    return std::max(zoom / zoomStep, CanvasGeometry::smallestZoom);
}

double RollWorkspaceView::zoomedIn(double zoom)
{
    return std::min(zoom * zoomStep, CanvasGeometry::largestZoom);
}

QString RollWorkspaceView::zoomText(double zoom)
{
    // zoom × 100 is written with no decimals: 1.5625 gives "156%".
    return QString::fromStdString(fixedNumberText(zoom * 100, 0)) + QLatin1Char('%');
}

void RollWorkspaceView::openBatchSizing()
{
    // Any running arrow-key series ends before the sheet is presented, because syncKeyboardInput
    // disables nudging while the sheet is up.
    model_.endKeyboardNudge();
    model_.setBatchSizingPresented(true);
}

void RollWorkspaceView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The sidebar starts at its ideal width; from then on the operator's divider decides.
    if (!sidebarSized_) {
        sidebarSized_ = true;
        const int total = splitter_->width() - splitter_->handleWidth();
        splitter_->setSizes({std::max(workColumnMinimumWidth, total - sidebarIdealWidth), sidebarIdealWidth});
    }
}

void RollWorkspaceView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // Hides made by the program, such as switching tabs, end the nudge series; spontaneous ones
    // from the window system do not.
    if (!event->spontaneous()) {
        model_.endKeyboardNudge();
    }
}

void RollWorkspaceView::sync()
{
    const bool busy = model_.busy();
    const bool empty = model_.rollLayout().items.empty();
    // Nothing in the toolbar works while the model is busy. Rotate also needs a selection, and
    // Auto Pack and Batch need at least one item.
    rotate_->setEnabled(!busy && model_.selectedArtwork().has_value());
    autoPack_->setEnabled(!busy && !empty);
    undo_->setEnabled(!busy && model_.rollUndoAvailable());
    redo_->setEnabled(!busy && model_.rollRedoAvailable());
    layoutFile_->setEnabled(!busy);
    canvasWidth_->sync();
    // The width field is also off during a mouse gesture.
    canvasWidth_->setEnabled(!busy && !model_.arrangingGesture());
    batch_->setEnabled(!busy && !empty);

    setLabelText(*sizeTitle_, model_.rollWidthLabel() + localizedText(" 英寸宽 × ", " in wide × ")
                                  + model_.rollLengthLabel() + localizedText(" 英寸长", " in long"));
    setLabelText(*artworkCount_,
                 QString::number(model_.rollLayout().items.size()) + localizedText(" 幅作品", " artworks"));
    setLabelText(*zoomPercent_, zoomText(model_.rollZoom()));
    {
        // Blocks toggled and state-change signals for the programmatic check; the blocker releases
        // at the end of the block.
        const QSignalBlocker quiet(snap_);
        snap_->setChecked(model_.rollSnapToQuarter());
    }
    // An empty roll shows no issue, whatever the model reports.
    const std::optional<QString> issue = empty ? std::nullopt : model_.rollExportIssue();
    exportIssue_->setText(issue.value_or(QString()));
    // The same label reads as a note while the export waits for reading, and as a warning
    // otherwise.
    applyTextRole(*exportIssue_, model_.rollExportWaitsForReading() ? TextRoles::note : TextRoles::warning);
    exportIssue_->setVisible(issue.has_value());
    // New text can change the issue's height without any resize, so the placement is recomputed
    // here.
    placeExportIssue();
    syncKeyboardInput();
}

void RollWorkspaceView::syncKeyboardInput()
{
    // Nudging needs a selection, an idle model, no batch sheet and no mouse gesture.
    const bool enabled = !model_.busy() && !model_.batchSizingPresented() && !model_.arrangingGesture()
        && model_.selectedArtwork().has_value();
    keyboardInput_->sync(
        model_.rollKeyboardFocusRequest(), enabled,
        [&model = model_](RollNudgeDirection direction, bool accelerated) {
            model.nudgeSelectedArtwork(direction, accelerated);
        },
        [&model = model_] { model.endKeyboardNudge(); });
}

} // namespace vaskel
