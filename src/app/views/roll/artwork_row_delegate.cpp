/*
 * Paints each artwork row and derives its geometry from a handful of constants. sizeHint, paint,
 * helpEvent and the view's hit tests all get their rectangles from parts(), so they agree. A row's
 * height depends only on the title's line count (one when the title fits the text width, otherwise
 * the line limit), the role fonts and the thumbnail side. Painting reads the selection and the
 * thumbnails from ArtworkListModel at paint time, and shows a warning symbol while there is no
 * thumbnail. The × is left to the real button on the row that the view's predicate names.
 */
#include "app/views/roll/artwork_row_delegate.h"

#include "app/views/roll/artwork_list_model.h"
#include "app/views/widgets/line_limited_label.h"
#include "app/views/widgets/plain_text.h"
#include "app/views/widgets/symbols.h"
#include "app/views/widgets/text_role.h"
#include "localization/vaskel_language.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

#include <algorithm>

namespace vaskel {

namespace {

constexpr qreal selectedOpacity = 0.12;
constexpr qreal cornerRadius = 8;
constexpr int partSpacing = 8;
constexpr int labelSpacing = 12;
constexpr int lineSpacing = 4;
constexpr TextRole titleRole = TextRoles::compact;
constexpr TextRole sizeRole = TextRoles::note;

QFont roleFont(QFont font, const TextRole& role)
{
    font.setPixelSize(role.pixelSize);
    font.setWeight(role.weight);
    return font;
}

// The part of the row's width the title and the size text share.
int textWidth(int rowWidth)
{
    // For a 300-pixel row: 300 − 16 − 44 − 8 − 44 − 12 = 176 pixels of text. The thumbnail side is
    // subtracted twice, once for the thumbnail and once for the ×'s square.
    return rowWidth - 2 * ArtworkRowDelegate::padding - ArtworkRowDelegate::thumbnailSide - partSpacing
        - ArtworkRowDelegate::thumbnailSide - labelSpacing;
}

int textBlockHeight(int titleLines, const QFont& title, const QFont& size)
{
    // The title's lines, a gap of lineSpacing, then one line of size text.
    return titleLines * QFontMetrics(title).lineSpacing() + lineSpacing + QFontMetrics(size).lineSpacing();
}

QColor roleColour(const TextRole& role, bool enabled)
{
    // A disabled list paints every role in the theme's disabled colour.
    return enabled ? role.colour.color() : VaskelTheme::disabledText();
}

} // namespace

ArtworkRowDelegate::ArtworkRowDelegate(ArtworkListModel& rows, std::function<bool(const QModelIndex&)> coveredByButton,
                                       QObject* parent)
    : QStyledItemDelegate(parent), rows_(rows), coveredByButton_(std::move(coveredByButton))
{
}

QString ArtworkRowDelegate::removeHelp()
{
    return localizedText("从本次排版移除，自动补空位并收紧卷长。原图保留，可撤销。",
                         "Remove from this layout, fill the gap, and shorten the roll automatically. The original "
                         "file is retained. You can undo this.");
}

int ArtworkRowDelegate::titleLineCount(const QModelIndex& index, const QFont& font, int rowWidth) const
{
    // One line when the whole title fits, otherwise the limit: measuring is far cheaper than
    // breaking the text into lines, and every row is measured whenever the list is laid out.
    const QString title = index.data(Qt::DisplayRole).toString();
    // A title only slightly too long gets the full line limit, and LineLimitedLabel breaks it into
    // at most that many lines.
    return QFontMetrics(font).horizontalAdvance(title) <= textWidth(rowWidth) ? 1 : titleLineLimit;
}

ArtworkRowDelegate::Parts ArtworkRowDelegate::parts(const QRect& rect, const QModelIndex& index,
                                                   const QFont& base) const
{
    const QFont title = roleFont(base, titleRole);
    const QFont size = roleFont(base, sizeRole);
    Parts parts;
    // Every row but the first carries the spacing at its top, and the row rectangle starts below
    // it.
    parts.row = rect.adjusted(0, index.row() > 0 ? spacing : 0, 0, 0);
    const QRect content = parts.row.adjusted(padding, padding, -padding, -padding);
    const int middle = content.center().y();
    // The × square sits against the content's right edge, centred vertically like the thumbnail.
    parts.remove = QRect(content.right() + 1 - thumbnailSide, middle - thumbnailSide / 2, thumbnailSide, thumbnailSide);
    parts.thumbnail = QRect(content.left(), middle - thumbnailSide / 2, thumbnailSide, thumbnailSide);
    const int left = parts.thumbnail.right() + 1 + labelSpacing;
    // A row too narrow for text, such as 100 pixels, gives 100 − 124 = −24, which is raised to 1
    // so the rectangles keep a positive width.
    const int width = std::max(1, textWidth(rect.width()));
    const int lines = titleLineCount(index, title, rect.width());
    // The title and size block is centred on the same middle as the thumbnail and the ×.
    const int top = middle - textBlockHeight(lines, title, size) / 2;
    parts.title = QRect(left, top, width, lines * QFontMetrics(title).lineSpacing());
    parts.size = QRect(left, parts.title.bottom() + 1 + lineSpacing, width, QFontMetrics(size).lineSpacing());
    return parts;
}

QStringList ArtworkRowDelegate::titleLines(const QModelIndex& index, int width, const QFont& base) const
{
    const QFont title = roleFont(base, titleRole);
    const int lines = titleLineCount(index, title, width);
    return LineLimitedLabel::lines(index.data(Qt::DisplayRole).toString(), title, textWidth(width), lines);
}

QSize ArtworkRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
    // Rows span the viewport, so its width is used whenever the option comes from a view.
    const int width = view ? view->viewport()->width() : option.rect.width();
    const QFont title = roleFont(option.font, titleRole);
    const int lines = titleLineCount(index, title, width);
    // With one title line the block is usually under 44, so most rows are 44 + 16 tall, plus 12
    // above every row but the first.
    const int content = std::max(thumbnailSide, textBlockHeight(lines, title, roleFont(option.font, sizeRole)));
    return {width, content + 2 * padding + (index.row() > 0 ? spacing : 0)};
}

void ArtworkRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const Parts shape = parts(option.rect, index, option.font);
    const bool enabled = option.state.testFlag(QStyle::State_Enabled);
    // The highlight follows the model's selection, not the option's selected state.
    const std::optional<int> selected = rows_.selectedRow();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QPainterPath outline;
    outline.addRoundedRect(QRectF(shape.row).adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius, cornerRadius);
    if (selected == index.row()) {
        QColor highlight = VaskelTheme::accent.color();
        highlight.setAlphaF(selectedOpacity);
        painter->fillPath(outline, highlight);
    }
    if (option.state.testFlag(QStyle::State_HasFocus)) {
        painter->setPen(QPen(VaskelTheme::accent.color(), 1));
        painter->drawPath(outline);
    }

    const qreal ratio = painter->device()->devicePixelRatioF();
    // thumbnailPixels gives device pixels: at ratio 2 the model is asked for an 88-pixel
    // thumbnail.
    QPixmap thumbnail = rows_.thumbnail(index.row(), thumbnailPixels(ratio));
    if (thumbnail.isNull()) {
        // The symbol takes the size of the text around it.
        thumbnail = symbolPixmap(Symbol::photoBadgeExclamationmark, VaskelTheme::basePixelSize,
                                 roleColour(TextRoles::body, enabled), ratio);
    }
    // Giving the pixmap the device's ratio makes 88 device pixels draw at 44 logical pixels.
    thumbnail.setDevicePixelRatio(ratio);
    const QSizeF drawn = thumbnail.deviceIndependentSize();
    // The pixmap is centred on the thumbnail square; the half pixel accounts for integer rectangle
    // centres.
    painter->drawPixmap(QPointF(shape.thumbnail.center().x() + 0.5 - drawn.width() / 2,
                                shape.thumbnail.center().y() + 0.5 - drawn.height() / 2),
                        thumbnail);

    const QFont titleFont = roleFont(option.font, titleRole);
    painter->setFont(titleFont);
    painter->setPen(roleColour(titleRole, enabled));
    const int lineHeight = QFontMetrics(titleFont).lineSpacing();
    int top = shape.title.top();
    // The same width as parts(), so the painted lines match the line count that sized the row.
    for (const QString& line : titleLines(index, option.rect.width(), option.font)) {
        painter->drawText(QRect(shape.title.left(), top, shape.title.width(), lineHeight),
                          Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, line);
        top += lineHeight;
    }
    const QFont sizeFont = roleFont(option.font, sizeRole);
    painter->setFont(sizeFont);
    painter->setPen(roleColour(sizeRole, enabled));
    // The size text is cut with an ellipsis when it is wider than the text column.
    painter->drawText(shape.size, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                      QFontMetrics(sizeFont).elidedText(ArtworkListModel::sizeText(rows_.artwork(index.row())),
                                                        Qt::ElideRight, shape.size.width()));

    // The current row's × is painted only when the real button is hidden.
    if (!coveredByButton_(index)) {
        const QPixmap cross = symbolPixmap(Symbol::xmark, removeSymbolSide, roleColour(TextRoles::note, enabled), ratio);
        painter->drawPixmap(QPointF(shape.remove.center().x() + 0.5 - removeSymbolSide / 2.0,
                                    shape.remove.center().y() + 0.5 - removeSymbolSide / 2.0),
                            cross);
    }
    painter->restore();
}

bool ArtworkRowDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                   const QModelIndex& index)
{
    // Only tooltips on a valid row are handled here; other help events go to the base class.
    if (event->type() != QEvent::ToolTip || !index.isValid()) {
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    }
    const Parts shape = parts(option.rect, index, option.font);
    // The × is tested first, since it lies inside the row.
    if (shape.remove.contains(event->pos())) {
        QToolTip::showText(event->globalPos(), plainToolTip(removeHelp()), view, shape.remove);
    } else if (shape.row.contains(event->pos())) {
        QToolTip::showText(event->globalPos(), index.data(Qt::ToolTipRole).toString(), view, shape.row);
    } else {
        // The spacing between rows shows no tooltip.
        QToolTip::hideText();
    }
    // Every tooltip event on a row is treated as handled, even when it only hides the tooltip.
    return true;
}

} // namespace vaskel
