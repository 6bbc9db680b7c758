/*
 * Builds one list row from a SelectButton that covers the thumbnail, title and size, plus a remove
 * tool button beside it. The labels ignore the mouse, so a click anywhere on them reaches the
 * select button. showArtwork refreshes the texts every time, but repaints the highlight only when
 * the selection flag changes, and hands the image to showThumbnail. showThumbnail skips work when
 * the image's cache key is unchanged. paintEvent draws a translucent rounded accent fill behind a
 * selected row and nothing otherwise.
 */
#include "app/views/artwork_row.h"

#include "app/model/artwork_size_text.h"
#include "app/views/line_limited_label.h"
#include "app/views/plain_text.h"
#include "app/views/symbols.h"
#include "localization/vaskel_language.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

namespace vaskel {

namespace {

// Alpha of the accent fill drawn behind a selected row.
constexpr qreal selectedOpacity = 0.12;
constexpr qreal cornerRadius = 8;
constexpr int removeSymbolSide = 14;

} // namespace

ArtworkRow::ArtworkRow(QWidget* parent) : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 8, 8, 8);
    row->setSpacing(8);

    select_ = new SelectButton(this);
    select_->setFocusPolicy(Qt::NoFocus);
    // Buttons keep their natural width; this one gives way to the sidebar's, its title wrapping.
    select_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    auto* label = new QHBoxLayout(select_);
    label->setContentsMargins(0, 0, 0, 0);
    label->setSpacing(12);
    thumbnail_ = new QLabel(select_);
    thumbnail_->setFixedSize(thumbnailSide, thumbnailSide);
    thumbnail_->setAlignment(Qt::AlignCenter);
    label->addWidget(thumbnail_);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    title_ = new LineLimitedLabel(2, TextRoles::compact, select_);
    size_ = plainLabel(TextRoles::note, {}, select_);
    texts->addWidget(title_);
    texts->addWidget(size_);
    label->addLayout(texts, 1);
    // Without this the labels would take the mouse presses themselves, and clicks on the text or
    // thumbnail would not select.
    for (QWidget* part : std::initializer_list<QWidget*>{thumbnail_, title_, size_}) {
        part->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    row->addWidget(select_, 1);

    remove_ = new QToolButton(this);
    remove_->setAutoRaise(true);
    remove_->setFocusPolicy(Qt::NoFocus);
    remove_->setFixedSize(thumbnailSide, thumbnailSide);
    remove_->setIcon(symbolIcon(Symbol::xmark, removeSymbolSide, VaskelTheme::muted));
    remove_->setIconSize(QSize(removeSymbolSide, removeSymbolSide));
    remove_->setToolTip(plainToolTip(localizedText("从本次排版移除，自动补空位并收紧卷长。原图保留，可撤销。",
                                                   "Remove from this layout, fill the gap, and shorten the roll "
                                                   "automatically. The original file is retained. You can undo this.")));
    row->addWidget(remove_);
    // thumbnailKey_ starts at -1, so this null image (key 0) differs from it and the warning
    // symbol is shown from the start.
    showThumbnail({});
}

QString ArtworkRow::sizeText(const RollArtwork& artwork)
{
    // Both sides go through artworkSizeText, then the language's unit suffix is appended.
    return artworkSizeText(artwork.widthInches) + QStringLiteral(" × ") + artworkSizeText(artwork.heightInches())
        + localizedText(" 英寸", " in");
}

void ArtworkRow::showArtwork(const RollArtwork& artwork, bool selected, const QImage& thumbnail)
{
    title_->setText(artwork.title);
    setLabelText(*size_, sizeText(artwork));
    remove_->setAccessibleName(localizedText("移除并自动补位：", "Remove and repack: ") + artwork.title);
    // paintEvent reads selected_, so a repaint is requested only when the flag actually changes.
    if (selected != selected_) {
        selected_ = selected;
        update();
    }
    showThumbnail(thumbnail);
}

void ArtworkRow::showThumbnail(const QImage& image)
{
    // A null image maps to 0, which is also what showsPreview tests. An unchanged cacheKey means
    // the same image data, so rescaling is skipped.
    const qint64 key = image.isNull() ? 0 : image.cacheKey();
    if (key == thumbnailKey_) {
        return;
    }
    thumbnailKey_ = key;
    const qreal ratio = devicePixelRatioF();
    if (image.isNull()) {
        // The symbol takes the size of the text around it.
        thumbnail_->setPixmap(symbolPixmap(Symbol::photoBadgeExclamationmark, font().pixelSize(),
                                           VaskelTheme::text.color(), ratio));
        return;
    }
    // Scaled in device pixels and then tagged with the ratio, so it shows at 44 logical pixels but
    // stays sharp. For example, a ratio of 2 gives an 88-pixel image.
    const int side = int(thumbnailSide * ratio);
    QPixmap scaled = QPixmap::fromImage(image.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    scaled.setDevicePixelRatio(ratio);
    thumbnail_->setPixmap(scaled);
}

void ArtworkRow::paintEvent(QPaintEvent*)
{
    // An unselected row paints nothing and leaves its background to the parent.
    if (!selected_) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor highlight = VaskelTheme::accent.color();
    highlight.setAlphaF(selectedOpacity);
    QPainterPath shape;
    // The rounded shape covers the whole row, the remove button included.
    shape.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
    painter.fillPath(shape, highlight);
}

} // namespace vaskel
