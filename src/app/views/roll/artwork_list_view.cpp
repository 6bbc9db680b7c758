/*
 * Shows the artwork rows as a QListView that never scrolls itself. Its height hint is the laid-out
 * content height, so the sidebar's scroll area does the scrolling, and scrollTo forwards to that
 * area. Mouse handling is replaced by matching a press and a release on the same row or ×, which
 * emits chosen or removeRequested. Keyboard movement goes through QListView and is reported as
 * moved. One QToolButton is placed over the current row's × after every selection, layout or
 * current-row change, and the delegate's predicate tells it to skip painting that row's ×.
 */
#include "app/views/roll/artwork_list_view.h"

#include "app/views/roll/artwork_list_model.h"
#include "app/views/widgets/plain_text.h"
#include "app/views/widgets/symbols.h"
#include "localization/vaskel_language.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollArea>
#include <QToolButton>

#include <utility>

namespace vaskel {

ArtworkListView::ArtworkListView(ArtworkListModel& rows, QWidget* parent)
    : QListView(parent),
      rows_(rows),
      delegate_(new ArtworkRowDelegate(
          rows, [this](const QModelIndex& index) { return !remove_->isHidden() && index == currentIndex(); }, this)),
      remove_(new QToolButton(viewport()))
{
    setModel(&rows);
    setItemDelegate(delegate_);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(ScrollPerPixel);
    setSelectionMode(SingleSelection);
    setEditTriggers(NoEditTriggers);
    // No scrolling while the pointer nears an edge; the sidebar does any scrolling.
    setAutoScroll(false);
    setFocusPolicy(Qt::StrongFocus);
    // The rows lie on the sidebar's own background.
    viewport()->setAutoFillBackground(false);
    // A fixed vertical policy makes the layout give the list exactly sizeHint()'s height.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Every title of a roll of thousands is measured for its row's height: a batch at a time
    // between other events, not all in one turn of the event loop.
    setLayoutMode(Batched);

    remove_->setAutoRaise(true);
    // Tab reaches the button, but a click does not focus it, so the keyboard stays in the list.
    remove_->setFocusPolicy(Qt::TabFocus);
    remove_->setFixedSize(ArtworkRowDelegate::thumbnailSide, ArtworkRowDelegate::thumbnailSide);
    remove_->setIcon(symbolIcon(Symbol::xmark, ArtworkRowDelegate::removeSymbolSide, VaskelTheme::muted));
    remove_->setIconSize(QSize(ArtworkRowDelegate::removeSymbolSide, ArtworkRowDelegate::removeSymbolSide));
    remove_->setToolTip(plainToolTip(ArtworkRowDelegate::removeHelp()));
    remove_->hide();
    setTabOrder(this, remove_);
    connect(remove_, &QToolButton::clicked, this, [this] {
        // With no current row the button is hidden anyway, but the check keeps row -1 from ever
        // being emitted.
        if (currentIndex().isValid()) {
            emit removeRequested(currentIndex().row());
        }
    });
}

void ArtworkListView::showSelection(std::optional<int> row)
{
    if (row) {
        // Setting the current index runs currentChanged, which places the button. The explicit
        // call below covers the cleared case too. Neither path emits chosen or moved.
        selectionModel()->setCurrentIndex(model()->index(*row, 0), QItemSelectionModel::ClearAndSelect);
    } else {
        selectionModel()->clear();
    }
    placeRemoveButton();
}

ArtworkRowDelegate::Parts ArtworkListView::rowParts(int row) const
{
    const QModelIndex index = model()->index(row, 0);
    // visualRect gives the row's rectangle including the spacing above it, which parts() expects.
    return delegate_->parts(visualRect(index), index, font());
}

QStringList ArtworkListView::titleLines(int row) const
{
    // Lines are broken at the viewport's width, the same width sizeHint() uses for the row's
    // height.
    return delegate_->titleLines(model()->index(row, 0), viewport()->width(), font());
}

QSize ArtworkListView::sizeHint() const
{
    return {0, laidOutHeight_};
}

QSize ArtworkListView::minimumSizeHint() const
{
    return sizeHint();
}

void ArtworkListView::keyPressEvent(QKeyEvent* event)
{
    const QModelIndex before = currentIndex();
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Only the keypad modifier is allowed. Shift+Space, for example, falls through to
        // QListView.
        if (before.isValid() && !(event->modifiers() & ~Qt::KeypadModifier)) {
            emit chosen(before.row());
            event->accept();
            return;
        }
        break;
    case Qt::Key_Left:
    case Qt::Key_Right:
        // A list of one column has nothing to the side.
        event->accept();
        return;
    default:
        break;
    }
    // Comparing the current row before and after also catches moves from typing a title's first
    // letters, which QListView handles.
    QListView::keyPressEvent(event);
    if (currentIndex() != before && currentIndex().isValid()) {
        scrollTo(currentIndex());
        emit moved(currentIndex().row());
    }
}

std::optional<ArtworkListView::Part> ArtworkListView::partAt(const QPoint& position) const
{
    const QModelIndex index = indexAt(position);
    if (!index.isValid()) {
        return std::nullopt;
    }
    const ArtworkRowDelegate::Parts parts = rowParts(index.row());
    // The × is tested before the row, because its rectangle lies inside the row's.
    if (parts.remove.contains(position)) {
        return Part{index.row(), true};
    }
    if (parts.row.contains(position)) {
        return Part{index.row(), false};
    }
    // The spacing above a row belongs to its index but to no part, so a click there does nothing.
    return std::nullopt;
}

void ArtworkListView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // A press only records the part; nothing is selected until the release.
    pressed_ = partAt(event->position().toPoint());
    event->accept();
}

void ArtworkListView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    const std::optional<Part> pressed = std::exchange(pressed_, std::nullopt);
    const std::optional<Part> released = partAt(event->position().toPoint());
    event->accept();
    // The release must land on the same part. A press on row 3's × and a release on row 3's title
    // emit nothing.
    if (!pressed || pressed != released) {
        return;
    }
    if (pressed->remove) {
        emit removeRequested(pressed->row);
    } else {
        emit chosen(pressed->row);
    }
}

void ArtworkListView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The second press of a double click is one more click.
    mousePressEvent(event);
}

void ArtworkListView::mouseMoveEvent(QMouseEvent* event)
{
    // Rows are not dragged, and a drag selects nothing.
    event->accept();
}

void ArtworkListView::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QListView::currentChanged(current, previous);
    placeRemoveButton();
}

void ArtworkListView::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles)
{
    // QListView's own would lay every row out again.
    QAbstractItemView::dataChanged(topLeft, bottomRight, roles);
}

void ArtworkListView::scrollTo(const QModelIndex& index, ScrollHint)
{
    // Without the focus nothing scrolls, so a selection made elsewhere, such as on the canvas,
    // leaves the sidebar where it is.
    if (!index.isValid() || !hasFocus()) {
        return;
    }
    // The nearest QScrollArea ancestor that has a content widget is used.
    for (QWidget* ancestor = parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
        if (auto* area = qobject_cast<QScrollArea*>(ancestor); area && area->widget()) {
            const QRect row = rowParts(index.row()).row;
            const QPoint centre = viewport()->mapTo(area->widget(), row.center());
            // The margin of half a row plus the spacing, around the row's centre, brings the whole
            // row into view with a gap above and below it.
            area->ensureVisible(centre.x(), centre.y(), 0, row.height() / 2 + ArtworkRowDelegate::spacing);
            return;
        }
    }
}

void ArtworkListView::updateGeometries()
{
    QListView::updateGeometries();
    // An empty list asks for no height at all.
    const int height = model()->rowCount() == 0 ? 0 : contentsSize().height();
    if (height != laidOutHeight_) {
        laidOutHeight_ = height;
        // Asks the layout to read sizeHint() again after the content height changes.
        updateGeometry();
    }
    // Rows may have moved or changed height, so the button follows the current row's new ×.
    placeRemoveButton();
}

void ArtworkListView::resizeEvent(QResizeEvent* event)
{
    // A title wraps by the width: the rows' heights follow it.
    if (event->size().width() != event->oldSize().width()) {
        // Only a change of width lays the rows out again; a height change alone does not.
        scheduleDelayedItemsLayout();
    }
    QListView::resizeEvent(event);
}

void ArtworkListView::placeRemoveButton()
{
    const QModelIndex current = currentIndex();
    if (!current.isValid()) {
        remove_->hide();
        return;
    }
    // The button's parent is the viewport, so the ×'s viewport rectangle places it directly.
    remove_->setGeometry(rowParts(current.row()).remove);
    remove_->setAccessibleName(localizedText("移除并自动补位：", "Remove and repack: ")
                               + rows_.artwork(current.row()).title);
    remove_->show();
}

} // namespace vaskel
