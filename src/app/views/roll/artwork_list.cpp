/*
 * Builds the sidebar's artwork section from a heading, a wrapped note and the row view, and turns
 * the view's signals into VaskelModel edits, naming each artwork by its identity. ViewSync calls
 * sync() when the roll or status facets change. sync() updates the count in the heading and lets
 * the rows model re-read the layout before it restores the selection, repaints, and shows or
 * enables the view. The constructor runs sync() once itself, so the section is right before any
 * change arrives.
 */
#include "app/views/roll/artwork_list.h"

#include "app/views/roll/artwork_list_model.h"
#include "app/views/roll/artwork_list_view.h"
#include "app/views/roll/artwork_row_delegate.h"
#include "app/views/roll/display_image_cache.h"
#include "app/views/widgets/plain_text.h"
#include "localization/vaskel_language.h"

#include <QLabel>
#include <QVBoxLayout>

namespace vaskel {

ArtworkList::ArtworkList(VaskelModel& model, DisplayImageCache& images, QWidget* parent)
    : QWidget(parent),
      model_(model),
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
    rows_ = new ArtworkListModel(model, images, this);
    view_ = new ArtworkListView(*rows_, this);
    column->addWidget(view_);
    connect(view_, &ArtworkListView::chosen, &model_, [this](int row) {
        // Choosing also raises the keyboard focus request by one, so choosing the same artwork
        // again still counts as a new request.
        model_.selectArtwork(artworkID(row));
        model_.setRollKeyboardFocusRequest(model_.rollKeyboardFocusRequest() + 1);
    });
    // Moving with the keyboard selects but leaves the focus request alone, so the keyboard stays
    // in the list.
    connect(view_, &ArtworkListView::moved, &model_, [this](int row) { model_.selectArtwork(artworkID(row)); });
    connect(view_, &ArtworkListView::removeRequested, &model_, [this](int row) { model_.removeArtwork(artworkID(row)); });
    images.setDrawing(*this, 0, ArtworkRowDelegate::thumbnailSide);
    sync();
}

QUuid ArtworkList::artworkID(int row) const
{
    return rows_->artwork(row).id;
}

void ArtworkList::sync()
{
    const std::size_t count = model_.rollLayout().items.size();
    setLabelText(*heading_, localizedText("全部作品 · ", "All Artworks · ") + QString::number(count));
    view_->setAccessibleName(heading_->text());
    // The rows must be re-read first: selectedRow() looks the selection up in the rows sync()
    // rebuilds.
    rows_->sync();
    view_->showSelection(rows_->selectedRow());
    // The selection's highlight and the thumbnails, whose previews may have come or gone.
    view_->viewport()->update();
    // An empty layout hides the rows; the view then asks for no height either.
    view_->setVisible(count > 0);
    // Rows are off while the model is busy or a gesture runs.
    view_->setEnabled(!model_.busy() && !model_.arrangingGesture());
}

} // namespace vaskel
