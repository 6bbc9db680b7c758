/*
 * Tests both steps of batch sizing. BatchArtworkSizeParser::requests turns text with one width ×
 * height pair per non-empty line into requests, matched in order with artwork IDs.
 * RollLayout::sizingArtworks then applies such requests to a layout. Failures are checked through
 * the thrown VaskelError text, with the language set by VaskelLanguage::ScopedOverride and the
 * number format by ScopedDefaultLocale. Each refused sizing is also checked to leave the layout
 * unchanged. Where one case breaks two rules, the expected message shows which check runs first.
 */
#include "kit/layout/batch_artwork_sizing.h"

#include "kit/vaskel_error.h"
#include "localization/vaskel_language.h"
#include "roll_fixtures.h"
#include "thrown_message.h"

#include <gtest/gtest.h>

#include "scoped_default_locale.h"

#include "qstring_printer.h"

#include <QLocale>

#include <cmath>

namespace vaskel {
namespace {

using testing::artwork;
using testing::layout;

// Fresh random UUIDs, so requests point at distinct artworks unless a test repeats an ID, as the
// duplicate-ID case does.
std::vector<QUuid> someIDs(std::size_t count)
{
    std::vector<QUuid> ids(count);
    for (QUuid& id : ids) {
        id = QUuid::createUuid();
    }
    return ids;
}

// The VaskelError text from parsing `text` against `ids`. When nothing is thrown, thrownMessage
// gives "no error", which the empty-input case expects.
std::string parseMessage(const QString& text, const std::vector<QUuid>& ids)
{
    return thrownMessage<VaskelError>([&] { BatchArtworkSizeParser::requests(text, ids); });
}

// Changes only the printed width; the tests never set a height and read it back through
// heightInches().
RollArtwork resized(RollArtwork art, double width)
{
    art.widthInches = width;
    return art;
}

// The height defaults to none, so request(id, w) asks for a width-only proportional resize;
// leaving both out is refused as an empty request.
BatchArtworkSizeRequest request(const QUuid& id, std::optional<double> width, std::optional<double> height = std::nullopt)
{
    return {id, width, height};
}

// Sizes a copy and checks that the layout sizingArtworks was called on is left as it was.
std::string sizingMessage(const RollLayout& roll, const std::vector<BatchArtworkSizeRequest>& requests, bool turns)
{
    // The copy is taken before the call, so any change made while refusing shows up as a failed
    // comparison, reported with the message.
    const RollLayout before = roll;
    const std::string message = thrownMessage<VaskelError>([&] { roll.sizingArtworks(requests, turns); });
    EXPECT_EQ(roll, before) << message;
    return message;
}

TEST(BatchArtworkSizeParser, ReadsOnePairPerNonEmptyLine)
{
    struct Case { const char* text; double width; double height; };
    // Each case is one valid line. The separator may be ×, x or X with any spacing, including the
    // ideographic space U+3000 and a no-break space. A number may carry a sign, an exponent, or a
    // leading or trailing dot, as in "+24." and ".5".
    const Case cases[] = {
        {"24 × 16", 24, 16},
        {"24x16", 24, 16},
        {"24 X 16", 24, 16},
        {"24   ×16", 24, 16},
        {"\t 1e1 x 2.5\u3000", 10, 2.5},
        {"+24.\u00a0×\u00a0.5", 24, 0.5},
        {"2.4E+1x1600e-2", 24, 16},
    };
    const std::vector<QUuid> one = someIDs(1);
    for (const auto& [text, width, height] : cases) {
        const std::vector<BatchArtworkSizeRequest> expected{{one[0], width, height}};
        EXPECT_EQ(BatchArtworkSizeParser::requests(QString::fromUtf8(text), one), expected) << text;
    }
    const std::vector<QUuid> three = someIDs(3);
    // Blank lines and the CR LF, LF, U+2028, U+0085, vertical tab, form feed and U+2029 breaks
    // only separate the pairs. So three pairs meet three IDs in order: 24 × 16, 10 × 5 and 1 × 2.
    const std::vector<BatchArtworkSizeRequest> expected{{three[0], 24, 16}, {three[1], 10, 5}, {three[2], 1, 2}};
    EXPECT_EQ(BatchArtworkSizeParser::requests(QString::fromUtf8("\r\n \t\n24 × 16\r\n\u2028  \n10x5\u0085\v\f1 x 2\u2029"), three),
              expected);
}

TEST(BatchArtworkSizeParser, RefusesTheFirstBadLineCountingOnlyNonEmptyLines)
{
    const VaskelLanguage::ScopedOverride english(VaskelLanguage::english);
    const std::string secondLine = "Invalid dimensions on line 2. Enter a positive width × height pair, such as 24 × 16, in inches.";
    const std::vector<QUuid> two = someIDs(2);
    for (const char* line : {"24,5 × 16", "24in × 16", "24 × 16 in", "0 × 16", "24 × -16", "inf × 16", "NaN x 16",
                             "infinity x 16", "1e400 × 16", "1e-400 × 16", "24", "24 × 16 × 8", "1e × 16", "1.2.3 × 4",
                             ". × 4", "+ × 4", "24 × ０16", "0x10 × 4"}) {
        EXPECT_EQ(parseMessage(QString::fromUtf8("\n \n24 × 16\n\n\t\n") + QString::fromUtf8(line) + u'\n', two), secondLine)
            << line;
    }
    // Two lines for two IDs, so the bad second line is what fails, not the count.
    EXPECT_EQ(parseMessage(QStringLiteral("24 × 16\n0 × 0"), two), secondLine);
    // Once every line parses, the count must match: two pairs for three IDs fails, and so do three
    // pairs for two IDs. Each CR LF counts as one break.
    EXPECT_EQ(parseMessage(QStringLiteral("24x16\n\n24x16"), someIDs(3)),
              "Enter one width × height pair per artwork in list order: 3 lines are required; 2 were provided.");
    EXPECT_EQ(parseMessage(QStringLiteral("24x16\r\n24x16\r\n24x16"), two),
              "Enter one width × height pair per artwork in list order: 2 lines are required; 3 were provided.");
    // Repeated IDs are refused even when lines and IDs match in number.
    EXPECT_EQ(parseMessage(QStringLiteral("24 x 16\n24 x 16"), {two[0], two[0]}),
              "The artwork list contains duplicate IDs. Reopen the size list.");
    // No text and no IDs is an accepted empty batch.
    EXPECT_EQ(parseMessage(QString(), {}), "no error");

    // The nested override turns the same message into Simplified Chinese while the English
    // override is still in scope.
    const VaskelLanguage::ScopedOverride chinese(VaskelLanguage::simplifiedChinese);
    EXPECT_EQ(parseMessage(QStringLiteral("24"), someIDs(1)), "第 1 行尺寸无效。请输入大于零的宽 × 高，例如 24 × 16；单位为英寸。");
}

TEST(BatchArtworkSizing, ChecksTheLayoutAndTheBatchBeforeAnyArtwork)
{
    const VaskelLanguage::ScopedOverride english(VaskelLanguage::english);
    const RollArtwork a = artwork("A.jpg", 1000, 500);
    const RollArtwork b = artwork("B.jpg", 1000, 500, 0, 20);
    RollArtwork twinOfA = b;
    twinOfA.id = a.id;
    RollArtwork misplaced = b;
    misplaced.xInches = -1;

    // Each case adds a later fault to the expected one, which fixes the check order. First the
    // schema version. Next the roll width: a 5-inch roll leaves nothing inside the two 2.5-inch
    // borders. Then duplicate artwork IDs, artwork positions, duplicate requests and unknown
    // artwork. The unknown request comes first in its list yet the duplicates win. A sizeless
    // request for A loses to the unknown one, so batch-wide checks precede per-artwork ones.
    RollLayout unsupported = layout({a}, 5);
    unsupported.schemaVersion = 2;
    const BatchArtworkSizeRequest unknown = request(QUuid::createUuid(), 10);
    struct Case { RollLayout roll; std::vector<BatchArtworkSizeRequest> requests; const char* message; };
    const Case cases[] = {
        {unsupported, {}, "This roll layout version is unsupported."},
        {layout({a, twinOfA}, 5), {},
         "Roll width must be a valid value greater than 5 and no more than 60 inches to retain both 2.5-inch white borders."},
        {layout({a, twinOfA, misplaced}), {}, "Duplicate artwork IDs. Batch sizes were not applied."},
        {layout({a, misplaced}), {request(a.id, 10), request(a.id, 10)},
         "“B.jpg”: Artwork positions must be valid nonnegative values in inches."},
        {layout({a, b}), {unknown, request(a.id, 10), request(a.id, 12)},
         "Duplicate size requests for the same artwork. Batch sizes were not applied."},
        {layout({a, b}), {request(a.id, std::nullopt), unknown},
         "The batch includes artwork that no longer exists. Reopen the size list."},
    };
    for (const auto& [roll, requests, message] : cases) {
        EXPECT_EQ(sizingMessage(roll, requests, true), message);
    }
}

TEST(BatchArtworkSizing, RefusesARequestWithTheArtworkTitle)
{
    const VaskelLanguage::ScopedOverride english(VaskelLanguage::english);
    const ScopedDefaultLocale region("en_US");
    const RollArtwork landscape = artwork("A.jpg", 2000, 1000);  // 20 × 10, ratio 2
    const RollArtwork portrait = artwork("B.jpg", 1000, 2000);   // 10 × 20, ratio 0.5
    const RollLayout roll = layout({landscape, portrait}, 60);
    const std::string aspect = "These dimensions would change the source aspect ratio. Enter only width or height for proportional scaling, or enter a width × height pair matching the source ratio.";
    const std::string calculated = "The dimensions calculated from the source aspect ratio are invalid. Batch sizes were not applied.";
    const std::string invalid = "Artwork width and height must be valid positive values in inches.";
    // The roll width inside the message follows the default locale, which is why it reads 44,5
    // under de_DE below.
    const auto tooWide = [](const char* roll) {
        return std::string("With 2.5-inch borders on both sides, this artwork exceeds the ") + roll
            + "-inch roll. Change its size or allow 90° rotation. The app will not shrink it automatically.";
    };
    struct Case { RollLayout roll; BatchArtworkSizeRequest request; bool turns; std::string message; };
    // Unusable numbers are refused before the aspect check. A height off 10 by a relative 1e-6
    // already counts as a different ratio. A width of 1e308 on the 0.5-ratio portrait implies a
    // height of 2e308, beyond the double range, hence the calculated-size message. Likewise a
    // height of 1e308 on the 2:1 landscape implies a width of 2e308.
    const Case cases[] = {
        {roll, request(landscape.id, std::nullopt), true, "“A.jpg”: Enter at least an artwork width or height in inches."},
        {roll, request(landscape.id, 0), true, "“A.jpg”: " + invalid},
        {roll, request(landscape.id, 20, NAN), true, "“A.jpg”: " + invalid},
        {roll, request(landscape.id, INFINITY, 10), true, "“A.jpg”: " + invalid},
        {roll, request(portrait.id, std::nullopt, -10), true, "“B.jpg”: " + invalid},
        {roll, request(landscape.id, 20, 10 * (1 + 1e-6)), true, "“A.jpg”: " + aspect},
        {roll, request(landscape.id, 10, 20), false, "“A.jpg”: " + aspect},
        {roll, request(landscape.id, 1e-300, 1e300), true, "“A.jpg”: " + aspect},
        {roll, request(portrait.id, 1e308), true, "“B.jpg”: " + calculated},
        {roll, request(landscape.id, std::nullopt, 1e308), true, "“A.jpg”: " + calculated},
        {roll, request(landscape.id, 55 + 2e-9), false, "“A.jpg”: " + tooWide("60")},
        {roll, request(landscape.id, 112), true, "“A.jpg”: " + tooWide("60")},
        {layout({landscape}, 44.5), request(landscape.id, 40), false, "“A.jpg”: " + tooWide("44.5")},
        {layout({resized(landscape, 0.1)}, 5.2), request(landscape.id, 0.5), true, "“A.jpg”: " + tooWide("5.2")},
        {layout({landscape}, 36.0625), request(landscape.id, 40), false, "“A.jpg”: " + tooWide("36.0625")},
        {roll, request(landscape.id, 55 + 5e-10), false, "no error"},
    };
    // Both borders add 5 inches, so 55 + 2e-9 on the 60-inch roll is refused while 55 + 5e-10
    // passes. A 112-inch landscape, even turned, is 56 wide, 61 with borders. A 0.5 × 0.25 artwork
    // turned on a 5.2-inch roll needs 5.25. 40 + 5 exceeds both 44.5 and 36.0625, and the latter
    // appears in full.
    for (const auto& [subject, sizeRequest, turns, message] : cases) {
        EXPECT_EQ(sizingMessage(subject, {sizeRequest}, turns), message);
    }

    const RollLayout narrow = layout({landscape}, 44.5);
    // Only the number format follows the locale; the English wording still comes from the language
    // override, and the Chinese message keeps the comma decimal too.
    const ScopedDefaultLocale german("de_DE");
    EXPECT_EQ(sizingMessage(narrow, {request(landscape.id, 40)}, false), "“A.jpg”: " + tooWide("44,5"));
    const VaskelLanguage::ScopedOverride chinese(VaskelLanguage::simplifiedChinese);
    EXPECT_EQ(sizingMessage(narrow, {request(landscape.id, 40)}, false),
              "「A.jpg」：作品加上两侧各 2.5 英寸白边后超过 44,5 英寸卷布；请调整尺寸，或允许 90° 旋转。程序不会自动缩小作品。");
    EXPECT_EQ(sizingMessage(narrow, {request(landscape.id, std::nullopt)}, false), "「A.jpg」：请至少输入作品宽度或高度，单位为英寸。");
}

TEST(BatchArtworkSizing, EditFailuresPassThroughWithoutTitle)
{
    const VaskelLanguage::ScopedOverride english(VaskelLanguage::english);
    const RollArtwork a = artwork("A.jpg", 2000, 1000);
    // A 1e-300 width passes the batch checks but fails in the edit it leads to, whose message
    // passes on without the title prefix.
    EXPECT_EQ(sizingMessage(layout({a}), {request(a.id, 1e-300)}, true),
              "These coordinates or dimensions exceed the precision needed to retain the artwork and its 2.5-inch manual-trim borders.");
}

TEST(BatchArtworkSizing, KeepsTheAspectAndOnlyClampsPositions)
{
    const RollArtwork a = artwork("A.jpg", 2000, 1000, 0, 0);    // 20 × 10
    const RollArtwork b = artwork("B.jpg", 1000, 1000, 30, 0);   // 10 × 10, frame 30…45
    const RollArtwork c = artwork("C.jpg", 1000, 2000, 40, 20);  // 10 × 20, frame 40…55
    const RollArtwork untouched = artwork("D.jpg", 500, 500, 0, 40);
    const RollLayout roll = layout({a, b, c, untouched});

    // A's height 15 × (1 + 1e-12) is close enough to its 2:1 ratio to be accepted and comes out
    // exactly 15. C gives only a height of 50, so a width of 25 follows from its 1:2 ratio.
    // Requests need not follow the item order.
    const RollLayout sized = roll.sizingArtworks(
        {request(c.id, std::nullopt, 50), request(a.id, 30, 15 * (1 + 1e-12)), request(b.id, 12)}, false);

    EXPECT_EQ(sized.items[0].widthInches, 30);
    EXPECT_EQ(sized.items[0].heightInches(), 15);
    EXPECT_EQ(sized.items[1].widthInches, 12);
    EXPECT_EQ(sized.items[2].widthInches, 25);
    EXPECT_EQ(sized.items[2].heightInches(), 50);
    EXPECT_EQ(sized.items[3], untouched);
    // Only pushed back into the roll, never rearranged: A now reaches into B's frame.
    EXPECT_EQ(sized.items[1].xInches, 30);
    EXPECT_EQ(sized.items[2].xInches, 30);
    EXPECT_EQ(sized.items[2].yInches, 20);
    // A's frame now ends at 0 + 30 + 5 = 35, past B's start at 30, and this overlap is left for
    // export validation to report.
    EXPECT_NE(sized.exportValidationError(), std::nullopt);
    EXPECT_EQ(sized.widthInches, roll.widthInches);
    EXPECT_EQ(sized.schemaVersion, roll.schemaVersion);
}

TEST(BatchArtworkSizing, TurnsArtworkThatOnlyFitsTurnedWhenAllowed)
{
    const VaskelLanguage::ScopedOverride english(VaskelLanguage::english);
    const ScopedDefaultLocale region("en_US");
    const RollArtwork wide = resized(artwork("wide.jpg", 4000, 2000), 20);  // natural 40 × 20
    // Natural 20 × 40, printed 30 × 60: turned as it is, it would be too wide for any roll.
    const RollArtwork tall = resized(artwork("tall.jpg", 2000, 4000), 30);
    struct Case {
        RollArtwork art;
        double roll;
        BatchArtworkSizeRequest request;
        std::int64_t quarterTurns;
        double width;
        double height;
    };
    // wide at 40 inches needs 45 inches on a 36-inch roll, so with turning allowed it ends turned
    // at 20 × 40; on 60 it stays 40 × 20. tall's 40 × 20 pair matches its turned ratio. On 60 it
    // is turned; on 36 it ends unturned at 20 × 40, since 40 + 5 exceeds 36. A relative height
    // error of 1e-12 still matches.
    const Case cases[] = {
        {wide, 36, request(wide.id, 40), 1, 20, 40},
        {wide, 36, request(wide.id, 40, 20), 1, 20, 40},
        {wide, 60, request(wide.id, 40), 0, 40, 20},
        {tall, 60, request(tall.id, 40, 20), 1, 40, 20},
        {tall, 36, request(tall.id, 40, 20), 0, 20, 40},
        {tall, 60, request(tall.id, 40, 20 * (1 + 1e-12)), 1, 40, 20},
    };
    for (const auto& [art, width, sizeRequest, quarterTurns, printedWidth, printedHeight] : cases) {
        RollArtwork fitting = art;
        // The starting width is clamped to the roll width less both borders, so each starting
        // artwork fits across its roll and only the request decides the outcome.
        fitting.widthInches = std::min(art.widthInches, width - 5);
        const RollLayout sized = layout({fitting}, width).sizingArtworks({sizeRequest}, true);
        EXPECT_EQ(sized.items[0].rotationQuarterTurns, quarterTurns) << art.title.toStdString() << " on " << width;
        EXPECT_EQ(sized.items[0].widthInches, printedWidth) << art.title.toStdString() << " on " << width;
        EXPECT_EQ(sized.items[0].heightInches(), printedHeight) << art.title.toStdString() << " on " << width;
    }
    // Without turning, the same too-wide request is refused, and tall's 40 × 20 counts as an
    // aspect change instead of its turned size.
    EXPECT_EQ(sizingMessage(layout({wide}, 36), {request(wide.id, 40)}, false),
              "“wide.jpg”: With 2.5-inch borders on both sides, this artwork exceeds the 36-inch roll. Change its size or allow 90° rotation. The app will not shrink it automatically.");
    EXPECT_EQ(sizingMessage(layout({tall}), {request(tall.id, 40, 20)}, false),
              "“tall.jpg”: These dimensions would change the source aspect ratio. Enter only width or height for proportional scaling, or enter a width × height pair matching the source ratio.");
}

} // namespace
} // namespace vaskel
