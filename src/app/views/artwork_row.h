// One artwork of the roll workspace's list: a whole-row button that selects the artwork (its
// thumbnail or, without a matching preview, the warning symbol; its title in at most two lines;
// its printed size) and the × button that removes it. The selected row lies on the accent colour.
// A row stands for one artwork identity for its whole life and shows that artwork's latest state.
#pragma once

#include "kit/layout/roll_layout.h"

#include <QAbstractButton>
#include <QImage>
#include <QWidget>

class QLabel;
class QToolButton;

namespace vaskel {

class LineLimitedLabel;

class ArtworkRow : public QWidget {
public:
    explicit ArtworkRow(QWidget* parent = nullptr);

    // Shows `artwork`, highlighted when `selected`, with `thumbnail` (a display image) or, when
    // that is null, the warning symbol.
    void showArtwork(const RollArtwork& artwork, bool selected, const QImage& thumbnail);

    QAbstractButton& selectButton() const { return *select_; }
    QToolButton& removeButton() const { return *remove_; }
    QLabel& thumbnail() const { return *thumbnail_; }
    LineLimitedLabel& title() const { return *title_; }
    QLabel& size() const { return *size_; }
    bool selected() const { return selected_; }
    // Whether the thumbnail shows the artwork's preview rather than the warning symbol.
    bool showsPreview() const { return thumbnailKey_ != 0; }

    // "w × h in": the printed width and the height that follows from it, each in artworkSizeText.
    static QString sizeText(const RollArtwork& artwork);

    static constexpr int thumbnailSide = 44;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Clicks anywhere on it select; its children only show.
    class SelectButton : public QAbstractButton {
    public:
        explicit SelectButton(QWidget* parent) : QAbstractButton(parent) {}

    protected:
        void paintEvent(QPaintEvent*) override {}
    };

    void showThumbnail(const QImage& image);

    bool selected_ = false;
    qint64 thumbnailKey_ = -1;
    SelectButton* select_;
    QLabel* thumbnail_;
    LineLimitedLabel* title_;
    QLabel* size_;
    QToolButton* remove_;
};

} // namespace vaskel
