/*
 * Converts roll rectangles given in inches, with y measured down from the top, into page points
 * with y measured up, and checks the converted frames before anything is written. validateFrames
 * goes through the artworks in layout order and converts each trim and artwork rectangle with
 * pageRectFromInches. It stops at the first failure by throwing a localized VaskelError. Each trim
 * frame that passes is kept, so every later frame is tested against all the earlier ones.
 * requireDimensions compares a decoded image's pixel size with the size recorded at import.
 */
#include "kit/pdf/roll_pdf_checks.h"

#include "kit/layout/print_units.h"
#include "kit/vaskel_error.h"
#include "localization/vaskel_language.h"

#include <QSet>
#include <QUuid>

#include <algorithm>
#include <cmath>
#include <vector>

namespace vaskel::RollPDFRenderer {
namespace {

constexpr double borderPoints = 180;
// The slack in page points for the page edge, the border widths and overlaps.
constexpr double pointTolerance = 0.00001;
// This is a relative tolerance: the ratio of the two aspects may differ from 1 by less than this.
constexpr double aspectTolerance = 0.000001;

[[noreturn]] void throwInvalidFrame()
{
    throw VaskelError::invalid(localizedText("作品排版超出卷纸、包含无效尺寸，或未保留四边各 2.5 英寸白边。",
                                             "The artwork lies outside the roll, has invalid dimensions, or does not "
                                             "retain a 2.5-inch white border on every side."));
}

bool finite(const Rect& rect)
{
    return std::isfinite(rect.minX()) && std::isfinite(rect.minY()) && std::isfinite(rect.width)
        && std::isfinite(rect.height);
}

bool positive(const Rect& rect)
{
    return rect.width > 0 && rect.height > 0;
}

bool contains(const Rect& outer, const Rect& inner)
{
    return inner.minX() >= outer.minX() && inner.minY() >= outer.minY() && inner.maxX() <= outer.maxX()
        && inner.maxY() <= outer.maxY();
}

bool bordersHold(const Rect& trim, const Rect& art)
{
    // Each of the four gaps between trim and art must be 180 to within 1e-5. For example, trim
    // minX 0 with art minX 180.000001 passes, while art minX 180.0001 fails because it is off by
    // 1e-4.
    return std::abs(art.minX() - trim.minX() - borderPoints) < pointTolerance
        && std::abs(art.minY() - trim.minY() - borderPoints) < pointTolerance
        && std::abs(trim.maxX() - art.maxX() - borderPoints) < pointTolerance
        && std::abs(trim.maxY() - art.maxY() - borderPoints) < pointTolerance;
}

bool keepsPixelAspect(const RollArtwork& artwork, const Rect& art)
{
    const auto pixelWidth = double(artwork.pixelWidth);
    const auto pixelHeight = double(artwork.pixelHeight);
    // Odd quarter turns swap the pixel axes. A 3000×2000 image turned once expects 2000/3000. An
    // art rectangle of 400×600 gives (400/600)/(2000/3000) − 1 = 0, so it passes.
    const double expected = artwork.rotationQuarterTurns % 2 == 0 ? pixelWidth / pixelHeight : pixelHeight / pixelWidth;
    return std::abs(art.width / art.height / expected - 1) < aspectTolerance;
}

// Frames that only touch, or overlap by no more than the tolerance in one direction, do not count.
bool overlap(const Rect& a, const Rect& b)
{
    // With a spanning 0…100 and b starting at 99.999995, the shared width is 5e-6. That is not
    // above 1e-5, so the two frames do not overlap.
    const double width = std::min(a.maxX(), b.maxX()) - std::max(a.minX(), b.minX());
    const double height = std::min(a.maxY(), b.maxY()) - std::max(a.minY(), b.minY());
    return width > pointTolerance && height > pointTolerance;
}

} // namespace

Rect pageRectFromInches(const Rect& rect, double pageHeight)
{
    using PrintUnits::pointsPerInch;
    // The lower edge in inches (maxY) becomes the bottom in points. The page height minus that
    // edge flips y upwards.
    return {rect.minX() * pointsPerInch, pageHeight - rect.maxY() * pointsPerInch, rect.width * pointsPerInch,
            rect.height * pointsPerInch};
}

void validateFrames(const RollLayout& layout, const Rect& pageRect)
{
    // Growing the page lets a trim frame lie up to the tolerance past an edge of the page.
    const Rect grownPage = pageRect.insetBy(-pointTolerance, -pointTolerance);
    QSet<QUuid> seenIds;
    std::vector<Rect> acceptedFrames;
    acceptedFrames.reserve(layout.items.size());
    for (const RollArtwork& artwork : layout.items) {
        const Rect trim = pageRectFromInches(artwork.trimRectInches(), pageRect.height);
        const Rect art = pageRectFromInches(artwork.artworkRectInches(), pageRect.height);
        // Non-finite frames are refused before any comparison, because NaN would make every later
        // test false.
        if (!finite(trim) || !finite(art) || seenIds.contains(artwork.id)) {
            throwInvalidFrame();
        }
        seenIds.insert(artwork.id);
        // Pixel sizes of at least 1 keep keepsPixelAspect from dividing by zero. The 0…3 range is
        // checked before its % 2 relies on it.
        if (!positive(trim) || !positive(art) || artwork.pixelWidth < 1 || artwork.rotationQuarterTurns < 0
            || artwork.rotationQuarterTurns > 3 || artwork.pixelHeight < 1 || !contains(grownPage, trim)
            || !bordersHold(trim, art)) {
            throwInvalidFrame();
        }
        if (!keepsPixelAspect(artwork, art)) {
            throw VaskelError::invalid(
                localizedText("作品“%1”的排版比例与原图不一致；已停止导出以避免拉伸。",
                              "The layout aspect ratio of “%1” does not match its source. Export was stopped to "
                              "avoid distortion.")
                    .arg(artwork.title));
        }
        // Only trim frames are compared, since the border check has already placed each artwork
        // inside its own trim.
        for (const Rect& accepted : acceptedFrames) {
            if (overlap(trim, accepted)) {
                throw VaskelError::invalid(localizedText("作品的白边或画面相互重叠；请先调整卷纸排版。",
                                                         "Artwork images or their white borders overlap. Adjust "
                                                         "the roll layout first."));
            }
        }
        acceptedFrames.push_back(trim);
    }
}

void requireDimensions(const RollArtwork& artwork, std::int64_t width, std::int64_t height)
{
    if (width != artwork.pixelWidth || height != artwork.pixelHeight) {
        throw VaskelError::invalid(
            localizedText("作品“%1”的像素尺寸在导入后发生变化，已停止导出；请重新导入。",
                          "Pixel dimensions of “%1” changed after import. Export was stopped. Import the artwork "
                          "again.")
                .arg(artwork.title));
    }
}

} // namespace vaskel::RollPDFRenderer
