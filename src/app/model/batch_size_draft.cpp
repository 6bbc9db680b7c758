/*
 * Implements a sizing-sheet row. Opening normalises an artwork to the quarter-inch grid, an edit
 * parses one field and sizes it against the reference, a commit rewrites both texts canonically,
 * and a request turns a sized row into a size request or a titled error. All sizing goes through
 * QuarterInchArtworkSizing, with both dimensions on the grid, for the row's fixed roll width.
 */
#include "app/model/batch_size_draft.h"

#include "app/model/artwork_size_text.h"
#include "kit/layout/print_units.h"
#include "kit/layout/quarter_inch_artwork_sizing.h"
#include "kit/vaskel_error.h"
#include "localization/vaskel_language.h"

#include <QLocale>

#include <cmath>

namespace vaskel {
namespace {

QuarterInchArtworkSizing::Result quarterInchSize(const RollArtwork& artwork, double target, BatchDimension dimension,
                                                 double rollWidth)
{
    // Maps the sheet's dimension onto the sizer's; any VaskelError the sizer throws is left to the
    // callers, which catch it.
    return QuarterInchArtworkSizing::size(artwork, target,
                                          dimension == BatchDimension::width ? QuarterInchArtworkSizing::Dimension::width
                                                                             : QuarterInchArtworkSizing::Dimension::height,
                                          rollWidth, QuarterInchArtworkSizing::Strategy::bothDimensions);
}

bool usable(const std::optional<double>& size)
{
    // Absent, NaN, infinite, zero and negative numbers are all rejected alike.
    return size && std::isfinite(*size) && *size > 0;
}

} // namespace

QString batchDimensionLabel(BatchDimension dimension)
{
    return dimension == BatchDimension::width ? localizedText("画面宽度", "Artwork width")
                                              : localizedText("画面高度", "Artwork height");
}

QString titledBatchMessage(const QString& title, const QString& message)
{
    return localizedText("「%1」：%2", "“%1”: %2").arg(title, message);
}

QString BatchSizeDraft::invalidSizeMessage()
{
    return localizedText("请输入大于零的有效英寸尺寸。", "Enter a valid size greater than zero, in inches.");
}

BatchSizeDraft BatchSizeDraft::opened(const RollArtwork& artwork, double rollWidth)
{
    const double height = artwork.heightInches();
    // The row first takes the artwork's own size and texts, so a failing adopt below leaves
    // exactly these, together with the message.
    BatchSizeDraft row{
        .item = artwork,
        .rollWidth = rollWidth,
        .reference = artwork,
        .enabled = true,
        .widthText = artworkSizeText(artwork.widthInches),
        .heightText = artworkSizeText(height),
        .width = artwork.widthInches,
        .height = height,
        .sizingIssue = std::nullopt,
    };
    try {
        row.adopt(artwork);
    } catch (const VaskelError& error) {
        row.sizingIssue = error.message();
    }
    return row;
}

void BatchSizeDraft::edit(const QString& text, BatchDimension dimension)
{
    const bool editsWidth = dimension == BatchDimension::width;
    (editsWidth ? widthText : heightText) = text;
    const std::optional<double> parsed = PrintUnits::parseDecimalInput(text, QLocale());
    (editsWidth ? width : height) = parsed;
    // The former message goes before any attempt, so an unparsable text leaves no message but an
    // absent number, which request() later reports.
    sizingIssue.reset();
    if (!parsed) {
        return;
    }
    try {
        // A failure throws before width and height are assigned, so the other number and text keep
        // their former values.
        const auto size = quarterInchSize(reference, *parsed, dimension, rollWidth);
        width = size.widthInches;
        height = size.heightInches;
        (editsWidth ? heightText : widthText) = artworkSizeText(editsWidth ? size.heightInches : size.widthInches);
    } catch (const VaskelError& error) {
        sizingIssue = error.message();
    }
}

void BatchSizeDraft::commit()
{
    // An unsized row keeps its texts as typed, so committing never puts a stale number in place of
    // the operator's text.
    if (sized()) {
        widthText = artworkSizeText(*width);
        heightText = artworkSizeText(*height);
    }
}

void BatchSizeDraft::adopt(const RollArtwork& artwork)
{
    // Sizing starts from the artwork's own width; the reference changes only after the sizing
    // succeeded.
    const auto size = quarterInchSize(artwork, artwork.widthInches, BatchDimension::width, rollWidth);
    reference = artwork;
    width = size.widthInches;
    height = size.heightInches;
    sizingIssue.reset();
    commit();
}

BatchArtworkSizeRequest BatchSizeDraft::request() const
{
    // The sizing message comes before the absent-number check, so the row reports why its last
    // sizing failed.
    if (sizingIssue) {
        throw VaskelError::invalid(titledBatchMessage(item.title, *sizingIssue));
    }
    if (!usable(width) || !usable(height)) {
        throw VaskelError::invalid(titledBatchMessage(item.title, invalidSizeMessage()));
    }
    return {item.id, width, height};
}

} // namespace vaskel
