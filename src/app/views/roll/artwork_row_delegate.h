// How one row of the artwork list looks, painted rather than built of widgets so that a roll of
// thousands of artworks costs no more than the rows on screen. A row, 12 pixels below the one
// before it, is padded 8 pixels on every side: the thumbnail centred in 44 × 44 pixels (the
// artwork's preview fitted into it, or the warning symbol while there is no matching preview),
// 12 pixels on the title (13 pixels, at most two lines, the second cut with "…" when more would be
// needed) over the size text (12 pixels, muted), then 8 pixels on the × (14 pixels, muted) centred
// in its own 44 × 44 square. The selected artwork's row lies on the accent colour at 0.12; the
// current row of a focused list has an accent outline. A disabled list paints its rows dimmed.
//
// The tooltip is the full title over the row, and over the × what removing does.
#pragma once

#include <QPixmap>
#include <QStyledItemDelegate>

#include <functional>

namespace vaskel {

class ArtworkListModel;

class ArtworkRowDelegate : public QStyledItemDelegate {
public:
    // The parts of a row, in the coordinates of the rectangle the view gives the row.
    struct Parts {
        // The row's rounded rectangle, without the spacing above it.
        QRect row;
        QRect thumbnail;
        QRect title;
        QRect size;
        QRect remove;
    };

    // `coveredByButton` names the row whose × a real button lies over, which the row then leaves
    // to it.
    ArtworkRowDelegate(ArtworkListModel& rows, std::function<bool(const QModelIndex&)> coveredByButton,
                       QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

    // The parts of the row `index` when the view gives it `rect` (the spacing above it included)
    // and `font` is the view's.
    Parts parts(const QRect& rect, const QModelIndex& index, const QFont& font) const;
    // The title's lines as the row `index`, `width` pixels wide, shows them under the view's `font`.
    QStringList titleLines(const QModelIndex& index, int width, const QFont& font) const;

    // What removing does, the ×'s tooltip.
    static QString removeHelp();

    static constexpr int spacing = 12;
    static constexpr int padding = 8;
    static constexpr int thumbnailSide = 44;
    // The thumbnail's side in the device pixels of a view whose device pixel ratio is `ratio`.
    static int thumbnailPixels(qreal ratio) { return int(thumbnailSide * ratio); }
    static constexpr int removeSymbolSide = 14;
    static constexpr int titleLineLimit = 2;

private:
    // The number of lines the title of `index` takes in a row `rowWidth` pixels wide, in `font`.
    int titleLineCount(const QModelIndex& index, const QFont& font, int rowWidth) const;

    ArtworkListModel& rows_;
    std::function<bool(const QModelIndex&)> coveredByButton_;
};

} // namespace vaskel
