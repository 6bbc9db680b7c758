// The artworks of the roll as the rows of the artwork list: one row per artwork of the layout, in
// its order, each standing for its artwork's identity. The rows are a copy that sync() brings up
// to date with VaskelModel. A change of the artworks' order, identities or titles (the things a
// row's place and height depend on) resets the rows; a changed size or original changes only its
// row, and a move on the roll changes none, so a drag on the canvas never lays the list out again.
// The selection and the thumbnails are read when a row is painted.
#pragma once

#include "app/model/vaskel_model.h"

#include <QAbstractListModel>
#include <QPixmap>
#include <QUuid>

#include <map>
#include <optional>
#include <vector>

namespace vaskel {

class DisplayImageCache;

class ArtworkListModel : public QAbstractListModel {
public:
    ArtworkListModel(VaskelModel& model, DisplayImageCache& images, QObject* parent = nullptr);

    // Re-reads the layout and the selection; the view repaints its rows afterwards.
    void sync();

    int rowCount(const QModelIndex& parent = {}) const override;
    // Qt::DisplayRole: the title as one line (singleLineText); Qt::ToolTipRole: the full title, as
    // a plain-text tooltip; Qt::AccessibleTextRole: the title; Qt::AccessibleDescriptionRole: the
    // size text.
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // The artwork of `row`, which must be below rowCount().
    const RollArtwork& artwork(int row) const;
    // The row of the artwork `id`, if it has one.
    std::optional<int> rowOf(const QUuid& id) const;
    // The row of the selected artwork, if one is selected.
    std::optional<int> selectedRow() const;

    // The thumbnail of `row`'s artwork: its display image scaled to fit `side` device pixels, made
    // once per image, or a null pixmap while there is no matching preview (or it is being made).
    QPixmap thumbnail(int row, int side);

    // "w × h in": the printed width and the height that follows from it, each in artworkSizeText.
    static QString sizeText(const RollArtwork& artwork);

private:
    struct Thumbnail {
        qint64 sourceKey = 0;
        QPixmap pixmap;
    };

    void imageReady(const QUuid& id);

    VaskelModel& model_;
    DisplayImageCache& images_;
    std::vector<RollArtwork> rows_;
    std::map<QUuid, int> rowByID_;
    std::optional<QUuid> selected_;
    std::map<QUuid, Thumbnail> thumbnails_;
};

} // namespace vaskel
