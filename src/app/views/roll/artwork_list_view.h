// The rows of the artwork list: ArtworkListModel painted by ArtworkRowDelegate, laid out at its
// full height so that the sidebar around it scrolls it like the other sections. Only the rows on
// screen are painted, and a roll's rows are laid out once per change of their order, identities,
// titles or the list's width, a batch of rows at a time between other events.
//
// Pointer: a click on a row chooses its artwork; a click on its × asks to remove it.
// Keyboard: Tab reaches the list, whose current row is the selected artwork's; Up, Down, Home,
// End, Page Up, Page Down and typing a title's first letters move the selection; Space and Return
// choose the current row as a click does. The current row's × is a real button, next in the Tab
// chain, that names its artwork to assistive technology; every other row paints its ×.
#pragma once

#include "app/views/roll/artwork_row_delegate.h"

#include <QListView>

#include <optional>

class QToolButton;

namespace vaskel {

class ArtworkListModel;

class ArtworkListView : public QListView {
    Q_OBJECT

public:
    explicit ArtworkListView(ArtworkListModel& rows, QWidget* parent = nullptr);

    // Makes `row` current and selected, as the model's selection stands; nothing without one.
    // Emits nothing.
    void showSelection(std::optional<int> row);

    // The current row's ×; hidden while there is no current row.
    QToolButton& removeButton() const { return *remove_; }
    // The parts of `row` in the viewport's coordinates.
    ArtworkRowDelegate::Parts rowParts(int row) const;
    // The title's lines as `row` shows them.
    QStringList titleLines(int row) const;

    // As tall as all rows, as narrow as the sidebar wants.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // The operator clicked `row`, or pressed Space or Return on it.
    void chosen(int row);
    // The operator moved the selection to `row` with the keyboard.
    void moved(int row);
    // The operator clicked the × of `row`.
    void removeRequested(int row);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    // Redraws the rows. A row's height follows only its title and the list's width, whose changes
    // lay the rows out anew by themselves, so a changed size or thumbnail lays out nothing.
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles = {}) override;
    // Brings the row into the sidebar's view while the list has the focus; the list itself never
    // scrolls.
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    void updateGeometries() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Part {
        int row;
        bool remove;

        friend bool operator==(const Part&, const Part&) = default;
    };

    std::optional<Part> partAt(const QPoint& position) const;
    void placeRemoveButton();

    ArtworkListModel& rows_;
    ArtworkRowDelegate* delegate_;
    QToolButton* remove_;
    std::optional<Part> pressed_;
    int laidOutHeight_ = 0;
};

} // namespace vaskel
