/*
 * Keeps the layout's artworks as list rows, with a map from identity to row, the selected identity
 * and a scaled thumbnail per identity. sync() compares identities and titles in order. If they
 * match, it copies only the rows whose shown data changed and emits dataChanged for each.
 * Otherwise it resets the model, rebuilds the map and drops the thumbnails of artworks that are
 * gone. Thumbnails are made when a row is painted, and are made again when the display image or
 * the requested side changes. imageReady turns a finished preview into a repaint of its row.
 */
#include "app/views/roll/artwork_list_model.h"

#include "app/model/artwork_size_text.h"
#include "app/views/roll/display_image_cache.h"
#include "app/views/widgets/plain_text.h"
#include "localization/vaskel_language.h"

#include <algorithm>

namespace vaskel {

namespace {

// Whether a row shows `after` as it showed `before`: the same size text and the same original
// for its thumbnail. Identity and title are the same already; the place on the roll is not shown.
bool showsTheSame(const RollArtwork& before, const RollArtwork& after)
{
    return before.widthInches == after.widthInches && before.originalWidthInches == after.originalWidthInches
        && before.originalHeightInches == after.originalHeightInches
        && before.rotationQuarterTurns == after.rotationQuarterTurns && before.sourceURL == after.sourceURL
        && before.pixelWidth == after.pixelWidth && before.pixelHeight == after.pixelHeight;
}

} // namespace

ArtworkListModel::ArtworkListModel(VaskelModel& model, DisplayImageCache& images, QObject* parent)
    : QAbstractListModel(parent), model_(model), images_(images)
{
    // Queued: an image may be ready while a row asks for it, in the middle of painting.
    connect(&images, &DisplayImageCache::imageReady, this, &ArtworkListModel::imageReady, Qt::QueuedConnection);
}

void ArtworkListModel::sync()
{
    const std::vector<RollArtwork>& items = model_.rollLayout().items;
    selected_ = model_.selectedArtworkID();
    // Also false when the counts differ, so adding or removing an artwork always resets the rows.
    const bool sameRows = std::ranges::equal(items, rows_, [](const RollArtwork& item, const RollArtwork& row) {
        return item.id == row.id && item.title == row.title;
    });
    if (sameRows) {
        for (std::size_t row = 0; row < rows_.size(); ++row) {
            if (!showsTheSame(rows_[row], items[row])) {
                // The whole artwork is copied, so the next comparison is against what the row now
                // shows.
                rows_[row] = items[row];
                emit dataChanged(index(int(row)), index(int(row)));
            }
        }
        return;
    }
    beginResetModel();
    rows_ = items;
    rowByID_.clear();
    for (std::size_t row = 0; row < rows_.size(); ++row) {
        rowByID_.emplace(rows_[row].id, int(row));
    }
    // Thumbnails of artworks that are still present survive a reorder or retitle; only those of
    // removed artworks are dropped.
    std::erase_if(thumbnails_, [this](const auto& entry) { return !rowByID_.contains(entry.first); });
    endResetModel();
}

int ArtworkListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(rows_.size());
}

QVariant ArtworkListModel::data(const QModelIndex& index, int role) const
{
    // An index outside the rows yields an empty value rather than reading past rows_.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid)) {
        return {};
    }
    const RollArtwork& item = rows_.at(std::size_t(index.row()));
    switch (role) {
    case Qt::DisplayRole:
        return singleLineText(item.title);
    case Qt::ToolTipRole:
        return plainToolTip(item.title);
    case Qt::AccessibleTextRole:
        return item.title;
    case Qt::AccessibleDescriptionRole:
        return sizeText(item);
    default:
        return {};
    }
}

const RollArtwork& ArtworkListModel::artwork(int row) const
{
    return rows_.at(std::size_t(row));
}

std::optional<int> ArtworkListModel::rowOf(const QUuid& id) const
{
    const auto found = rowByID_.find(id);
    return found == rowByID_.end() ? std::nullopt : std::optional(found->second);
}

std::optional<int> ArtworkListModel::selectedRow() const
{
    // A selected identity with no row, such as one not yet synced, gives no row.
    return selected_ ? rowOf(*selected_) : std::nullopt;
}

QPixmap ArtworkListModel::thumbnail(int row, int side)
{
    const RollArtwork& item = artwork(row);
    const QImage image = images_.image(item);
    // Without a preview, the cached pixmap is dropped, so a later preview is scaled fresh.
    if (image.isNull()) {
        thumbnails_.erase(item.id);
        return {};
    }
    Thumbnail& thumbnail = thumbnails_[item.id];
    // A pixmap is rebuilt when the image's cache key changes or its longer side differs from
    // `side`. For example, at ratio 2 the side is 88: a 400 × 300 image becomes 88 × 66 and is
    // reused. A later request for 44 finds 88 ≠ 44 and scales again.
    if (thumbnail.sourceKey != image.cacheKey() || std::max(thumbnail.pixmap.width(), thumbnail.pixmap.height()) != side) {
        thumbnail.sourceKey = image.cacheKey();
        thumbnail.pixmap = QPixmap::fromImage(image.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    }
    return thumbnail.pixmap;
}

QString ArtworkListModel::sizeText(const RollArtwork& artwork)
{
    // The height comes from heightInches(), not from a stored field.
    return artworkSizeText(artwork.widthInches) + QStringLiteral(" × ") + artworkSizeText(artwork.heightInches())
        + localizedText(" 英寸", " in");
}

void ArtworkListModel::imageReady(const QUuid& id)
{
    // An identity that no longer has a row, such as one removed while its preview was made, is
    // ignored.
    if (const std::optional<int> row = rowOf(id)) {
        emit dataChanged(index(*row), index(*row));
    }
}

} // namespace vaskel
