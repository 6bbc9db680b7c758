/*
 * Turns pasted text into one size request per artwork and applies a batch of requests to a copy of
 * a RollLayout. requests splits the text into non-blank lines and pairs the nth line with the nth
 * identifier. parsedLine demands exactly two positive decimals per line. sizingArtworks checks the
 * layout, the identifiers and the requests before changing anything. For each request,
 * applyRequest asks requestedTarget for a size that keeps the source aspect ratio, possibly turned
 * a quarter. It then resizes or rotates the artwork within the roll's usable width. Failures throw
 * VaskelError with localized messages, prefixed by the artwork title where one artwork is at
 * fault.
 */
#include "kit/layout/batch_artwork_sizing.h"

#include "base/decimal_format.h"
#include "base/machine_number.h"
#include "kit/layout/print_units.h"
#include "kit/layout/roll_layout.h"
#include "kit/vaskel_error.h"
#include "localization/vaskel_language.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <utility>

namespace vaskel {
namespace {

// Rejects NaN, both infinities, zero and negatives.
bool positiveFinite(double value)
{
    return std::isfinite(value) && value > 0;
}

// Accepts LF, VT, FF, CR, NEL and the Unicode line and paragraph separators. A CR LF pair leaves
// an empty piece between them, which requests drops as blank.
bool isLineBreak(QChar c)
{
    const char16_t code = c.unicode();
    return (code >= 0x000A && code <= 0x000D) || code == 0x0085 || code == 0x2028 || code == 0x2029;
}

// Any Unicode space separator counts, for example the no-break space or the ideographic space,
// besides the tab.
bool isBlank(QChar c)
{
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

// Only blanks are trimmed, not line breaks; a piece made only of blanks becomes empty.
QString trimmedBlanks(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text.at(begin))) {
        ++begin;
    }
    while (end > begin && isBlank(text.at(end - 1))) {
        --end;
    }
    return text.sliced(begin, end - begin);
}

// Cuts at every character that `isSeparator` accepts; the pieces between adjacent separators are
// kept, empty ones included.
template <typename Predicate>
QStringList splitAt(const QString& text, Predicate isSeparator)
{
    QStringList pieces;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (isSeparator(text.at(i))) {
            pieces.append(text.sliced(start, i - start));
            start = i + 1;
        }
    }
    pieces.append(text.sliced(start));
    return pieces;
}

// Optional sign, digits with at most one point and at least one digit, optional exponent with
// optional sign and digits, always with "." as the point. The words inf, infinity and nan are
// refused here already: as sizes they could never be valid.
bool isDecimalNumber(const QString& piece)
{
    qsizetype i = 0;
    const qsizetype size = piece.size();
    // The bounds check makes a look past the end count as "no digit".
    const auto isDigit = [&](qsizetype at) { return at < size && piece.at(at) >= u'0' && piece.at(at) <= u'9'; };
    const auto skipSign = [&] {
        if (i < size && (piece.at(i) == u'+' || piece.at(i) == u'-')) {
            ++i;
        }
    };
    skipSign();
    qsizetype digits = 0;
    bool point = false;
    for (; i < size; ++i) {
        if (isDigit(i)) {
            ++digits;
        } else if (piece.at(i) == u'.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    // "1." and ".5" pass here, while "." or "-" alone have no digit and fail.
    if (digits == 0) {
        return false;
    }
    // An exponent needs at least one digit, so "2e" and "2e+" fail.
    if (i < size && (piece.at(i) == u'e' || piece.at(i) == u'E')) {
        ++i;
        skipSign();
        if (!isDigit(i)) {
            return false;
        }
        while (isDigit(i)) {
            ++i;
        }
    }
    // Any trailing character rejects the piece, for example "24in".
    return i == size;
}

std::optional<double> positiveDecimal(const QString& piece)
{
    if (!isDecimalNumber(piece)) {
        return std::nullopt;
    }
    const auto value = parseNumberText(piece.toStdString());
    // Even a well-formed piece such as "0" or "-3" is refused, as is any non-finite result.
    return value && positiveFinite(*value) ? value : std::nullopt;
}

std::optional<BatchArtworkSizeRequest> parsedLine(QString line, const QUuid& id)
{
    // Turning every separator letter into a blank makes "24×16", "24 x 16" and "24X16" split the
    // same way. "24 16" and "24xx16" also give two pieces.
    for (QChar& c : line) {
        if (c == u'×' || c == u'x' || c == u'X') {
            c = u' ';
        }
    }
    QStringList pieces = splitAt(line, isBlank);
    // Runs of blanks leave empty pieces, which are removed before counting.
    pieces.removeAll(QString());
    if (pieces.size() != 2) {
        return std::nullopt;
    }
    const auto width = positiveDecimal(pieces.at(0));
    const auto height = positiveDecimal(pieces.at(1));
    if (!width || !height) {
        return std::nullopt;
    }
    return BatchArtworkSizeRequest{id, width, height};
}

QString titled(const QString& title, const QString& message)
{
    return localizedText("「%1」：%2", "“%1”: %2").arg(title, message);
}

[[noreturn]] void failFor(const RollArtwork& artwork, const char* chinese, const char* english)
{
    throw VaskelError::invalid(titled(artwork.title, localizedText(chinese, english)));
}

// The printed size a request asks for, and whether the pair describes the artwork turned.
struct Target {
    double width = 0;
    double height = 0;
    bool turned = false;
};

// The tolerance is relative to the larger value, so 1.5 and 1.5000000001 match.
bool sameRatio(double a, double b)
{
    return std::abs(a - b) <= std::max(a, b) * 1e-9;
}

// One side alone derives the other from the natural ratio. For a 30 × 20 artwork (ratio 1.5), a
// width of 24 gives 24 × 16. A pair must match that ratio, or with quarter turns its inverse. For
// example, 16 × 24 gives a turned target of width 16 and height 24. The returned width is always
// the width as placed.
Target requestedTarget(const RollArtwork& artwork, const BatchArtworkSizeRequest& request, bool allowQuarterTurns)
{
    const std::optional<double>& width = request.widthInches;
    const std::optional<double>& height = request.heightInches;
    if (!width && !height) {
        failFor(artwork, "请至少输入作品宽度或高度，单位为英寸。", "Enter at least an artwork width or height in inches.");
    }
    if ((width && !positiveFinite(*width)) || (height && !positiveFinite(*height))) {
        failFor(artwork, "作品宽高必须是大于零的有效英寸数值。", "Artwork width and height must be valid positive values in inches.");
    }
    const double ratio = artwork.naturalWidthInches() / artwork.naturalHeightInches();
    if (!height) {
        return {*width, *width / ratio, false};
    }
    if (!width) {
        return {ratio * *height, *height, false};
    }
    const double requestedRatio = *width / *height;
    // The finiteness check catches pairs whose quotient overflows to infinity or underflows to
    // zero.
    if (positiveFinite(requestedRatio) && sameRatio(requestedRatio, ratio)) {
        return {*width, *width / ratio, false};
    }
    if (allowQuarterTurns && positiveFinite(requestedRatio) && sameRatio(requestedRatio, 1 / ratio)) {
        return {*width, ratio * *width, true};
    }
    // failFor never returns, so no path falls off the end without a value.
    failFor(artwork, "输入的宽高会改变原图比例。请只填宽度或高度以等比缩放，或输入符合原图比例的宽 × 高。",
            "These dimensions would change the source aspect ratio. Enter only width or height for proportional scaling, or enter a width × height pair matching the source ratio.");
}

// Shrinks the artwork first where needed so that its height, which becomes its width once turned,
// fits the roll; the final width is set only after the turn.
void turnToWidth(RollLayout& layout, const RollArtwork& artwork, double usableWidth, double finalWidth)
{
    // The first width makes width × aspect ≤ usableWidth. For example, aspect 2/3 and usableWidth
    // 55 cap the width at min(55, current width, 82.5).
    const double aspect = artwork.naturalHeightInches() / artwork.naturalWidthInches();
    layout.resize(artwork.id, std::min({usableWidth, artwork.widthInches, usableWidth / aspect}));
    layout.rotate(artwork.id);
    layout.resize(artwork.id, finalWidth);
}

void applyRequest(RollLayout& layout, const RollArtwork& artwork, const BatchArtworkSizeRequest& request,
                  bool allowQuarterTurns)
{
    const Target target = requestedTarget(artwork, request, allowQuarterTurns);
    // Derived sides can overflow. For example, a width of 1e308 with ratio 0.5 gives an infinite
    // height.
    if (!positiveFinite(target.width) || !positiveFinite(target.height)) {
        failFor(artwork, "按原图比例换算后的尺寸无效，未应用批量尺寸。",
                "The dimensions calculated from the source aspect ratio are invalid. Batch sizes were not applied.");
    }
    // usableWidth subtracts the white border from both edges. The limit adds rollInchTolerance, so
    // a tiny rounding excess still fits, while turnToWidth caps at the untolerated usableWidth.
    const double usableWidth = layout.widthInches - 2 * PrintUnits::whiteBorderInches;
    const double limit = usableWidth + rollInchTolerance;
    if (target.width <= limit) {
        if (target.turned) {
            turnToWidth(layout, artwork, usableWidth, target.width);
        } else {
            layout.resize(artwork.id, target.width);
        }
        return;
    }
    // The artwork is never shrunk to fit. Without quarter turns, or when the other side is also
    // too wide, the request fails.
    if (!allowQuarterTurns || target.height > limit) {
        throw VaskelError::invalid(titled(
            artwork.title,
            localizedText("作品加上两侧各 2.5 英寸白边后超过 %1 英寸卷布；请调整尺寸，或允许 90° 旋转。程序不会自动缩小作品。",
                          "With 2.5-inch borders on both sides, this artwork exceeds the %1-inch roll. Change its size or allow 90° rotation. The app will not shrink it automatically.")
                .arg(formatDecimal(layout.widthInches, 4, true))));
    }
    // Too wide as asked: the other orientation of the same pair fits.
    if (target.turned) {
        // target.height is the width in the natural orientation, so the artwork is resized without
        // a turn.
        layout.resize(artwork.id, target.height);
    } else {
        turnToWidth(layout, artwork, usableWidth, target.height);
    }
}

} // namespace

// Each non-blank line after trimming is one request, wherever blank lines fall. Duplicate
// identifiers are found by comparing the size of the set with the size of the list.
std::vector<BatchArtworkSizeRequest> BatchArtworkSizeParser::requests(const QString& text,
                                                                      const std::vector<QUuid>& artworkIDs)
{
    if (std::set<QUuid>(artworkIDs.begin(), artworkIDs.end()).size() != artworkIDs.size()) {
        throw VaskelError::invalid(localizedText("作品列表中有重复标识，请重新打开尺寸列表。",
                                                 "The artwork list contains duplicate IDs. Reopen the size list."));
    }
    QStringList lines;
    for (const QString& piece : splitAt(text, isLineBreak)) {
        if (QString line = trimmedBlanks(piece); !line.isEmpty()) {
            lines.append(std::move(line));
        }
    }
    // std::cmp_not_equal compares the signed line count with the unsigned identifier count by
    // value.
    if (std::cmp_not_equal(lines.size(), artworkIDs.size())) {
        throw VaskelError::invalid(
            localizedText("请按作品顺序每行输入一个宽 × 高：需要 %1 行，当前为 %2 行。",
                          "Enter one width × height pair per artwork in list order: %1 lines are required; %2 were provided.")
                .arg(QString::number(artworkIDs.size()), QString::number(lines.size())));
    }
    std::vector<BatchArtworkSizeRequest> requests;
    requests.reserve(artworkIDs.size());
    for (const QString& line : lines) {
        const auto request = parsedLine(line, artworkIDs.at(requests.size()));
        if (!request) {
            throw VaskelError::invalid(
                localizedText("第 %1 行尺寸无效。请输入大于零的宽 × 高，例如 24 × 16；单位为英寸。",
                              "Invalid dimensions on line %1. Enter a positive width × height pair, such as 24 × 16, in inches.")
                    .arg(QString::number(requests.size() + 1)));
        }
        requests.push_back(*request);
    }
    return requests;
}

// All checks run before any change, and all changes go to the copy sized, so a throw leaves this
// layout as it was. Empty requests return an unchanged copy, and items without a request keep
// their size.
RollLayout RollLayout::sizingArtworks(const std::vector<BatchArtworkSizeRequest>& requests, bool allowQuarterTurns) const
{
    throwIfInvalid(versionValidationError());
    throwIfInvalid(widthValidationError());
    std::map<QUuid, std::size_t> indexByID;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (!indexByID.emplace(items[i].id, i).second) {
            throw VaskelError::invalid(localizedText("作品标识重复，未应用批量尺寸。",
                                                     "Duplicate artwork IDs. Batch sizes were not applied."));
        }
    }
    for (const RollArtwork& item : items) {
        if (const auto message = item.validationError(widthInches)) {
            throw VaskelError::invalid(titled(item.title, *message));
        }
    }
    std::set<QUuid> requested;
    for (const BatchArtworkSizeRequest& request : requests) {
        if (!requested.insert(request.id).second) {
            throw VaskelError::invalid(localizedText("同一幅作品出现了重复的尺寸，未应用批量尺寸。",
                                                     "Duplicate size requests for the same artwork. Batch sizes were not applied."));
        }
    }
    if (std::any_of(requests.begin(), requests.end(), [&](const auto& request) { return !indexByID.contains(request.id); })) {
        throw VaskelError::invalid(localizedText("批量尺寸中包含已不存在的作品，请重新打开尺寸列表。",
                                                 "The batch includes artwork that no longer exists. Reopen the size list."));
    }
    RollLayout sized = *this;
    for (const BatchArtworkSizeRequest& request : requests) {
        // The artwork is read from the unchanged original items. Each request therefore starts
        // from the item's state before the batch, while the resizing happens in sized.
        applyRequest(sized, items.at(indexByID.at(request.id)), request, allowQuarterTurns);
    }
    return sized;
}

} // namespace vaskel
