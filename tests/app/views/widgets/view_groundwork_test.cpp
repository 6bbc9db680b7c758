/*
 * Checks the building blocks the views use: the theme colours, and the palette, font and style
 * that main() applies to the application. It also covers the segmented control's selection rules,
 * and the plain-text helpers that keep outside markup and line breaks from being interpreted. The
 * last checks are the symbol pixmaps and the painted edges of the card and the underlined field.
 * Assertions read pixels of freshly grabbed images or widget state, never stored images.
 */
#include "app/views/widgets/card.h"
#include "app/views/widgets/plain_text.h"
#include "app/views/widgets/segmented_control.h"
#include "app/views/widgets/symbols.h"
#include "app/views/widgets/underlined_line_edit.h"
#include "app/views/widgets/vaskel_theme.h"

#include "qstring_printer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QProxyStyle>
#include <QSignalSpy>
#include <QStyle>
#include <QTest>
#include <QTextDocument>

#include <gtest/gtest.h>

namespace vaskel {
namespace {

// Grabs the widget on each call, so a probe made after a property change sees the repainted state
// without the widget being shown.
QColor pixelAt(QWidget& widget, QPoint point)
{
    return widget.grab().toImage().pixelColor(point);
}

// Colours are compared by name, which Qt gives as lower-case #rrggbb, and each one must also be
// fully opaque.
TEST(VaskelTheme, ColoursAreTheDesignedSRGBValues)
{
    struct Case { ThemeColour colour; const char* hex; };
    const Case cases[] = {
        {VaskelTheme::background, "#2e2c2e"}, {VaskelTheme::surface, "#383638"}, {VaskelTheme::text, "#f5f5f7"},
        {VaskelTheme::muted, "#d0ced3"},      {VaskelTheme::line, "#666369"},    {VaskelTheme::accent, "#b1eef0"},
        {VaskelTheme::danger, "#ffd2dc"},
    };
    for (const Case& theCase : cases) {
        EXPECT_EQ(theCase.colour.color().name(), QString::fromLatin1(theCase.hex));
        EXPECT_EQ(theCase.colour.color().alpha(), 255);
    }
}

// Relies on main() having applied the theme to the single QApplication before any test runs.
TEST(VaskelTheme, ApplicationPaletteCarriesTheTheme)
{
    const QPalette palette = QApplication::palette();
    EXPECT_EQ(palette.color(QPalette::Window), VaskelTheme::background.color());
    EXPECT_EQ(palette.color(QPalette::Button), VaskelTheme::surface.color());
    EXPECT_EQ(palette.color(QPalette::WindowText), VaskelTheme::text.color());
    EXPECT_EQ(palette.color(QPalette::PlaceholderText), VaskelTheme::muted.color());
    EXPECT_EQ(palette.color(QPalette::Highlight), VaskelTheme::accent.color());
    EXPECT_EQ(palette.color(QPalette::Disabled, QPalette::ButtonText), VaskelTheme::disabledText());
    EXPECT_NE(VaskelTheme::disabledText(), VaskelTheme::text.color());
    EXPECT_EQ(QApplication::font().pixelSize(), VaskelTheme::basePixelSize);
    // The application style must be a proxy over Fusion; the cast is checked before its base style
    // is read.
    const auto* style = qobject_cast<const QProxyStyle*>(QApplication::style());
    ASSERT_NE(style, nullptr);
    EXPECT_EQ(style->baseStyle()->name(), QStringLiteral("fusion"));
}

TEST(SegmentedControl, ShowsNoSegmentForAnIndexOutsideItsRange)
{
    SegmentedControl control({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    QSignalSpy chosen(&control, &SegmentedControl::segmentChosen);
    control.setSelectedIndex(1);
    EXPECT_EQ(control.selectedIndex(), 1);
    // Each out-of-range value is set right after a valid selection, which shows that the
    // previously checked segment becomes unchecked, not merely that nothing was ever checked.
    for (const int outside : {3, -1, 1000}) {
        control.setSelectedIndex(1);
        control.setSelectedIndex(outside);
        EXPECT_EQ(control.selectedIndex(), -1) << outside;
        for (int index = 0; index < control.count(); ++index) {
            EXPECT_FALSE(control.segment(index)->isChecked()) << outside << " " << index;
        }
    }
    EXPECT_EQ(chosen.count(), 0) << "setting the selection is not the operator's choice";
}

TEST(SegmentedControl, OperatorsClickSelectsOneSegmentAndIsReported)
{
    SegmentedControl control({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    control.resize(300, 30);
    control.setSelectedIndex(-1);
    QSignalSpy chosen(&control, &SegmentedControl::segmentChosen);
    // Three clicks, the last on the segment already selected, give three segmentChosen signals, so
    // a repeated choice is still reported.
    QTest::mouseClick(control.segment(2), Qt::LeftButton);
    QTest::mouseClick(control.segment(0), Qt::LeftButton);
    QTest::mouseClick(control.segment(0), Qt::LeftButton);
    ASSERT_EQ(chosen.count(), 3);
    EXPECT_EQ(chosen[0][0].toInt(), 2);
    EXPECT_EQ(chosen[2][0].toInt(), 0);
    EXPECT_EQ(control.selectedIndex(), 0);
    EXPECT_FALSE(control.segment(2)->isChecked()) << "the segments stay exclusive after a cleared selection";
    // Segments take focus from Tab but not from a click.
    EXPECT_EQ(control.segment(0)->focusPolicy(), Qt::TabFocus);
}

TEST(PlainText, MarkupFromOutsideShowsLiterally)
{
    // The input mixes tags, an ampersand, a link and a newline, so each rich-text feature is
    // exercised.
    const QString markup = QStringLiteral("<b>x</b> <img src=\"file:///etc/passwd\"> & <a href=\"https://x\">y</a>\nz");
    QLabel* plain = plainLabel(TextRoles::body, markup);
    EXPECT_EQ(plain->textFormat(), Qt::PlainText);
    QLabel guessed(markup);
    // A QLabel left to guess renders this string as rich text, where the tags take no width. The
    // plain label draws the tags, so it must be wider.
    EXPECT_GT(plain->sizeHint().width(), guessed.sizeHint().width()) << "the tags themselves are drawn";
    delete plain;

    QTextDocument tooltip;
    // plainToolTip yields markup that Qt recognises as rich text, so the tooltip never falls back
    // to guessing. Parsing it still returns the original string unchanged.
    tooltip.setHtml(plainToolTip(markup));
    EXPECT_EQ(tooltip.toPlainText(), markup);
    EXPECT_TRUE(Qt::mightBeRichText(plainToolTip(markup)));
    EXPECT_EQ(plainToolTip({}), QString()) << "an empty tooltip stays unset";
}

TEST(PlainText, ANameShowsEachLineBreakAsOneSpace)
{
    struct Case { QString name; QString shown; };
    // A carriage return followed by a line feed counts as one break and becomes one space.
    // Vertical tab, form feed, next-line and the Unicode line and paragraph separators also become
    // spaces, while a tab is kept.
    const Case cases[] = {
        {QStringLiteral("Harbour at dusk.png"), QStringLiteral("Harbour at dusk.png")},
        {QStringLiteral("Harbour\nat\rdusk\r\n.png"), QStringLiteral("Harbour at dusk .png")},
        {QStringLiteral("a\vb\fc") + QChar(0x85) + QStringLiteral("d") + QChar(0x2028) + QStringLiteral("e") + QChar(0x2029),
         QStringLiteral("a b c d e ")},
        {QStringLiteral("tab\tstays"), QStringLiteral("tab\tstays")},
    };
    for (const Case& theCase : cases) {
        EXPECT_EQ(singleLineText(theCase.name), theCase.shown) << theCase.name.toStdString();
    }
}

TEST(Symbols, EachPaintsItsColourInsideATransparentSquare)
{
    const QColor colour = VaskelTheme::danger.color();
    for (const Symbol symbol : {Symbol::photoBadgePlus, Symbol::rectangle3Group, Symbol::squareAndArrowUp,
                                Symbol::printer, Symbol::lockShieldFill, Symbol::infoCircle, Symbol::arrowClockwise,
                                Symbol::pauseCircle, Symbol::waveformPathECG, Symbol::rotateRight,
                                Symbol::arrowUturnBackward, Symbol::arrowUturnForward, Symbol::minusMagnifyingGlass,
                                Symbol::plusMagnifyingGlass, Symbol::photoBadgeExclamationmark, Symbol::xmark,
                                Symbol::trayAndArrowDown, Symbol::arrowUpLeftAndArrowDownRight,
                                Symbol::rectangleOnRectangleAngled, Symbol::tray, Symbol::docRichtext}) {
        const QImage image = symbolPixmap(symbol, 48, colour).toImage();
        ASSERT_EQ(image.size(), QSize(48, 48));
        int opaque = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                // Only fully opaque pixels are checked for the exact colour, since antialiased
                // edge pixels may be partly transparent.
                if (pixel.alpha() == 255) {
                    ++opaque;
                    EXPECT_EQ(pixel.rgb(), colour.rgb()) << int(symbol);
                }
            }
        }
        // More than 48 × 48 / 20 = 115 pixels must be opaque, so a blank or nearly blank drawing
        // fails. The top-left corner must stay transparent.
        EXPECT_GT(opaque, 48 * 48 / 20) << int(symbol);
        EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0) << int(symbol);
    }
    // The lock is cut out of the filled shield.
    const QImage shield = symbolPixmap(Symbol::lockShieldFill, 48, colour).toImage();
    // At 48 pixels, (24, 28) falls inside the lock's cut-out and (24, 40) on the shield below it.
    EXPECT_EQ(shield.pixelColor(24, 28).alpha(), 0);
    EXPECT_EQ(shield.pixelColor(24, 40).alpha(), 255);
}

TEST(Card, FillsTheSurfaceAndDrawsItsStrokeOnTheEdge)
{
    Card card;
    // With no stroke set, even the left edge column shows the surface colour.
    card.resize(80, 40);
    EXPECT_EQ(pixelAt(card, {40, 20}), VaskelTheme::surface.color());
    EXPECT_EQ(pixelAt(card, {0, 20}), VaskelTheme::surface.color());
    card.setStroke(VaskelTheme::danger);
    // Once a stroke is set, the left column and the bottom row at y 39 take its colour, while the
    // centre stays the surface colour.
    EXPECT_EQ(pixelAt(card, {0, 20}), VaskelTheme::danger.color());
    EXPECT_EQ(pixelAt(card, {40, 39}), VaskelTheme::danger.color());
    EXPECT_EQ(pixelAt(card, {40, 20}), VaskelTheme::surface.color());
}

TEST(UnderlinedLineEdit, DrawsOneRuleAlongTheBottomAndPadsTheText)
{
    UnderlinedLineEdit field;
    field.setPlaceholderText(QStringLiteral("Media"));
    field.resize(120, field.sizeHint().height());
    // The size hint adds at least 20 pixels of padding to the font's height.
    EXPECT_GE(field.sizeHint().height(), field.fontMetrics().height() + 20);
    // The rule is exactly one pixel high: the bottom row has the line colour and the row above it
    // does not.
    EXPECT_EQ(pixelAt(field, {60, field.height() - 1}), VaskelTheme::line.color());
    EXPECT_NE(pixelAt(field, {60, field.height() - 2}), VaskelTheme::line.color());
    EXPECT_FALSE(field.hasFrame());
}

} // namespace
} // namespace vaskel
