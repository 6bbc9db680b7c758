/*
 * Keeps a column of ArtworkRow widgets in step with the model's roll layout. sync runs once on
 * construction, again through ViewSync on roll or status changes, and again whenever a display
 * image arrives. Each run reuses rows by artwork id, creates rows for new ids and deletes rows
 * whose ids left the layout. It then moves row widgets into layout order and refreshes each row's
 * content, highlight, thumbnail and enabled state. The row buttons call the model directly and
 * never touch the list.
 */
#include "app/views/artwork_list.h"

#include "app/views/artwork_row.h"
#include "app/views/display_image_cache.h"
#include "app/views/plain_text.h"
#include "localization/vaskel_language.h"

#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace vaskel {

ArtworkList::ArtworkList(VaskelModel& model, DisplayImageCache& images, QWidget* parent)
    : QWidget(parent),
      model_(model),
      images_(images),
      sync_(*this, model, VaskelModel::Facet::roll | VaskelModel::Facet::status, [this] { sync(); })
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    heading_ = plainLabel(TextRoles::sectionTitle, {}, this);
    column->addWidget(heading_);
    column->addWidget(wrappedLabel(TextRoles::note,
                                   localizedText("点击 × 从本次排版移除；其余作品按原尺寸自动紧密补位，可一次撤销。",
                                                 "Click × to remove an artwork from this layout. The others "
                                                 "automatically pack into the space at their current sizes. Undo in "
                                                 "one step."),
                                   this));
    rowColumn_ = new QVBoxLayout;
    rowColumn_->setSpacing(12);
    column->addLayout(rowColumn_);
    // Queued: an image may be ready while this list asks for it.
    connect(&images, &DisplayImageCache::imageReady, this, [this] { sync(); }, Qt::QueuedConnection);
    sync();
}

std::vector<ArtworkRow*> ArtworkList::rows() const
{
    std::vector<ArtworkRow*> rows;
    // rows_ is rebuilt in items order by every sync, so this order is the layout's order.
    for (const auto& [id, row] : rows_) {
        rows.push_back(row);
    }
    return rows;
}

ArtworkRow* ArtworkList::makeRow(const QUuid& id)
{
    auto* row = new ArtworkRow(this);
    // The lambdas capture the artwork id rather than the row's index, so a row keeps addressing
    // its own artwork after reorders.
    connect(&row->selectButton(), &QAbstractButton::clicked, &model_, [this, id] {
        model_.selectArtwork(id);
        // The request is a counter, so incrementing makes every click a value different from the
        // last one.
        model_.setRollKeyboardFocusRequest(model_.rollKeyboardFocusRequest() + 1);
    });
    connect(&row->removeButton(), &QToolButton::clicked, &model_, [this, id] { model_.removeArtwork(id); });
    return row;
}

void ArtworkList::sync()
{
    const std::vector<RollArtwork>& items = model_.rollLayout().items;
    setLabelText(*heading_, localizedText("全部作品 · ", "All Artworks · ") + QString::number(items.size()));

    // Example: rows for A, B, C and a layout now C, A, D give kept = C, A (reused) and D (new). B
    // is left in rows_ and deleted below.
    std::vector<std::pair<QUuid, ArtworkRow*>> kept;
    for (const RollArtwork& artwork : items) {
        // The match is erased from rows_, so an id appearing twice in items would get a second,
        // new row for the second occurrence.
        const auto existing = std::ranges::find(rows_, artwork.id, &std::pair<QUuid, ArtworkRow*>::first);
        if (existing != rows_.end()) {
            kept.push_back(*existing);
            rows_.erase(existing);
        } else {
            kept.emplace_back(artwork.id, makeRow(artwork.id));
        }
    }
    for (const auto& [id, row] : rows_) {
        delete row;
    }
    rows_ = std::move(kept);

    // Rows are disabled while the model is busy or a gesture is under way, so no click can edit
    // the layout mid-operation.
    const bool free = !model_.busy() && !model_.arrangingGesture();
    for (std::size_t index = 0; index < rows_.size(); ++index) {
        ArtworkRow* row = rows_[index].second;
        // rows_[index] and items[index] refer to the same artwork because kept was built in items
        // order.
        const RollArtwork& artwork = items[index];
        // Only rows whose position changed are moved, which leaves unchanged rows where they are
        // in the layout.
        if (rowColumn_->indexOf(row) != int(index)) {
            rowColumn_->removeWidget(row);
            rowColumn_->insertWidget(int(index), row);
        }
        row->showArtwork(artwork, artwork.id == model_.selectedArtworkID(), images_.image(artwork));
        row->setEnabled(free);
    }
}

} // namespace vaskel
