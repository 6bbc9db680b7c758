/*
 * Owns the `QLayoutItem`s in `items_`: `takeAt` hands an item back to the caller, and the
 * destructor deletes whatever is left. One routine, `arrange`, both measures and places.
 * `heightForWidth` and `lineCount` call it only to count, and `setGeometry` calls it to position
 * items, so the height reported for a width matches what is laid out. `sizeHint` assumes every
 * visible item on one line, while `minimumSize` is the largest minimum of any visible item.
 */
#include "app/views/widgets/flow_layout.h"

#include <QWidget>

#include <algorithm>

namespace vaskel {

FlowLayout::FlowLayout(int horizontalSpacing, int verticalSpacing, QWidget* parent)
    : QLayout(parent), horizontalSpacing_(horizontalSpacing), verticalSpacing_(verticalSpacing)
{
    // Margins start at zero; `heightForWidth` and the size hints subtract or add whatever margins
    // are set later.
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout()
{
    for (QLayoutItem* item : items_) {
        delete item;
    }
}

int FlowLayout::lineCount() const
{
    int lines = 0;
    arrange(contentsRect(), false, &lines);
    return lines;
}

void FlowLayout::addItem(QLayoutItem* item)
{
    items_.push_back(item);
    // Invalidating makes the parent recompute sizes and call `setGeometry` again with the new item
    // included.
    invalidate();
}

int FlowLayout::count() const
{
    return int(items_.size());
}

QLayoutItem* FlowLayout::itemAt(int index) const
{
    return index >= 0 && index < count() ? items_[std::size_t(index)] : nullptr;
}

QLayoutItem* FlowLayout::takeAt(int index)
{
    if (index < 0 || index >= count()) {
        return nullptr;
    }
    QLayoutItem* item = items_[std::size_t(index)];
    items_.erase(items_.begin() + index);
    invalidate();
    return item;
}

Qt::Orientations FlowLayout::expandingDirections() const
{
    // Expands in neither direction, so a parent layout gives it extra room only through height for
    // width.
    return {};
}

bool FlowLayout::hasHeightForWidth() const
{
    return true;
}

int FlowLayout::heightForWidth(int width) const
{
    const QMargins margins = contentsMargins();
    // The rectangle's height is unused by `arrange`. For example, at width 200 with 4-pixel side
    // margins, the lines are measured in 192 pixels and the top and bottom margins are added back.
    return arrange(QRect(0, 0, width - margins.left() - margins.right(), 0), false) + margins.top() + margins.bottom();
}

QSize FlowLayout::minimumSize() const
{
    QSize size;
    for (const QLayoutItem* item : items_) {
        if (!item->isEmpty()) {
            // `expandedTo` takes the larger width and the larger height separately, so the result
            // can combine two different items.
            size = size.expandedTo(item->minimumSize());
        }
    }
    const QMargins margins = contentsMargins();
    return size + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

QSize FlowLayout::sizeHint() const
{
    // One line: as wide as every item side by side.
    int width = 0;
    int height = 0;
    for (const QLayoutItem* item : items_) {
        if (item->isEmpty()) {
            continue;
        }
        width += (width > 0 ? horizontalSpacing_ : 0) + item->sizeHint().width();
        height = std::max(height, item->sizeHint().height());
    }
    const QMargins margins = contentsMargins();
    return {width + margins.left() + margins.right(), height + margins.top() + margins.bottom()};
}

void FlowLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    arrange(contentsRect(), true);
}

int FlowLayout::arrange(const QRect& rect, bool place, int* lines) const
{
    // Lines of visible items, each item at its preferred size, no wider than the layout.
    std::vector<std::vector<std::pair<QLayoutItem*, QSize>>> rows(1);
    int used = 0;
    for (QLayoutItem* item : items_) {
        if (item->isEmpty()) {
            continue;
        }
        // An item wider than the layout is clipped to its width, and a negative width is clamped
        // to 0.
        const QSize size(std::min(item->sizeHint().width(), std::max(rect.width(), 0)), item->sizeHint().height());
        // A new line starts only after the current line holds an item, so an oversized item still
        // gets a line of its own. For example, at width 100 with spacing 8, items of 60 and 40
        // give 60 + 8 + 40 = 108, which is more than 100, so the 40 starts line two.
        if (!rows.back().empty() && used + horizontalSpacing_ + size.width() > rect.width()) {
            rows.emplace_back();
            used = 0;
        }
        used += (rows.back().empty() ? 0 : horizontalSpacing_) + size.width();
        rows.back().emplace_back(item, size);
    }
    // `rows` starts with one empty line; it stays empty only when no item is visible, and is
    // dropped so the line count is 0.
    if (rows.back().empty()) {
        rows.pop_back();
    }
    int top = rect.top();
    for (const auto& row : rows) {
        int lineHeight = 0;
        for (const auto& [item, size] : row) {
            lineHeight = std::max(lineHeight, size.height());
        }
        if (place) {
            int left = rect.left();
            for (const auto& [item, size] : row) {
                // Centres each item in its line: in a 30-pixel line, a 20-pixel item sits 5 pixels
                // down.
                item->setGeometry(QRect(QPoint(left, top + (lineHeight - size.height()) / 2), size));
                left += size.width() + horizontalSpacing_;
            }
        }
        top += lineHeight + verticalSpacing_;
    }
    if (lines != nullptr) {
        *lines = int(rows.size());
    }
    // The spacing added after the last line is taken off. For example, two 20-pixel lines with
    // spacing 6 leave `top` at 52 and return 46.
    return rows.empty() ? 0 : top - verticalSpacing_ - rect.top();
}

} // namespace vaskel
