/*
 * Tests RollInchField in two parts: the static format function under several locales, and a live
 * field whose getter and setter lambdas read and write a fixture value and count the writes. The
 * fixture puts the field in its own page beside a QLineEdit, so a test can end an edit by pressing
 * Return, clicking away, hiding the page or hiding the field alone. The tests check that a commit
 * writes only a parsed value that differs from the bound value. They check that a sync after a
 * model change overrides typed text, and that a refused write shows the getter's value again.
 */
#include "view_harness.h"

#include "app/views/roll/roll_inch_field.h"
#include "app/views/widgets/vaskel_theme.h"

#include "qstring_printer.h"
#include "scoped_default_locale.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vaskel {
namespace {

using testing::settle;
using testing::showActive;

TEST(RollInchFieldText, UpToThreeDigitsInTheUsersLocaleWithoutGrouping)
{
    // Each case formats with the second argument false. Worked examples: 12.3456 becomes 12.346
    // and 0.0004 becomes 0, since at most three fraction digits are kept. 42.5 keeps its single
    // digit, and 1200 shows without a group separator in either locale.
    struct Case { const char* locale; double inches; const char* text; };
    const Case cases[] = {
        {"en_US", 60, "60"},         {"en_US", 42.5, "42.5"},     {"en_US", 12.3456, "12.346"},
        {"en_US", 0.0004, "0"},      {"en_US", 0.0625, "0.062"},  {"en_US", 1200, "1200"},
        {"de_DE", 42.5, "42,5"},     {"de_DE", 44.5, "44,5"},     {"de_DE", 1200.25, "1200,25"},
    };
    for (const Case& theCase : cases) {
        // The locale object lives only for this iteration, so each case formats under its own
        // locale.
        const ScopedDefaultLocale locale(theCase.locale);
        EXPECT_EQ(RollInchField::format(theCase.inches, false), QString::fromUtf8(theCase.text))
            << theCase.locale << " " << theCase.inches;
    }
    // With the second argument true, the fraction is padded to two digits: 12 becomes 12,00 under
    // the German decimal comma. This matches the 12.00 the fixture's field shows in English.
    const ScopedDefaultLocale german("de_DE");
    EXPECT_EQ(RollInchField::format(12, true), QStringLiteral("12,00"));
}

// A field bound to a plain value that counts the writes, beside a second field that takes the
// focus when clicked.
class InchField : public ::testing::Test {
protected:
    // The field's setter both stores and counts: the comma operator runs the assignment and the
    // increment in one expression. `page` carries its own layout, so hiding it takes the field
    // away while `elsewhere` stays visible to receive clicks.
    void SetUp() override
    {
        auto* column = new QVBoxLayout(&window);
        page = new QWidget;
        field = new RollInchField(QStringLiteral("Artwork width"), QStringLiteral("in"), true, [this] { return value; },
                                  [this](double written) { value = written, ++writes; }, page);
        (new QVBoxLayout(page))->addWidget(field);
        elsewhere = new QLineEdit;
        column->addWidget(page);
        column->addWidget(elsewhere);
        // ASSERT in SetUp stops the test here if the window cannot be shown and activated, before
        // any focus-dependent step runs.
        ASSERT_TRUE(showActive(window));
    }

    // Clicks into the field and replaces its text by typing `text`.
    void type(const QString& text)
    {
        // The click must give the edit the focus before typing. Otherwise the key clicks would go
        // nowhere, and no focus-out commit could happen later. `selectAll` makes the typed text
        // replace the old text rather than insert into it.
        QTest::mouseClick(&field->edit(), Qt::LeftButton);
        ASSERT_TRUE(field->edit().hasFocus());
        field->edit().selectAll();
        QTest::keyClicks(&field->edit(), text);
    }

    QString shown() const { return field->edit().text(); }

    // This is declared before the widgets, so the English locale is already in force when SetUp
    // builds the field. Per-case locales inside a test replace it only for their own scope.
    const ScopedDefaultLocale english{"en_US"};
    // Starts at 12, which the fixture's field shows as 12.00.
    double value = 12;
    int writes = 0;
    QWidget window;
    QWidget* page = nullptr;
    RollInchField* field = nullptr;
    QLineEdit* elsewhere = nullptr;
};

TEST_F(InchField, ShowsLabelFieldAndUnitWithTheValue)
{
    EXPECT_EQ(shown(), QStringLiteral("12.00"));
    EXPECT_EQ(field->edit().placeholderText(), QStringLiteral("Artwork width"));
    EXPECT_EQ(field->edit().width(), RollInchField::editWidth);
    EXPECT_EQ(field->edit().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    EXPECT_EQ(field->label().font().pixelSize(), 14);
    EXPECT_EQ(field->unit().font().pixelSize(), 12);
    EXPECT_EQ(field->unit().palette().color(QPalette::WindowText), VaskelTheme::muted.color());
    // Geometry checks that the label, the edit and the unit sit left to right without overlapping.
    EXPECT_LT(field->label().geometry().right(), field->edit().x());
    EXPECT_LT(field->edit().geometry().right(), field->unit().x());
}

TEST_F(InchField, ReturnWithoutAnEditWritesNothingAlsoForARoundedValue)
{
    // The loop covers a value that formats exactly (12) and one with more digits than the display
    // rounds to (12.3456). Return on untouched text must write neither.
    for (const double start : {12.0, 12.3456}) {
        value = start;
        field->sync();
        QTest::mouseClick(&field->edit(), Qt::LeftButton);
        QTest::keyClick(&field->edit(), Qt::Key_Return);
        EXPECT_FALSE(field->edit().hasFocus()) << "Return ends the edit";
        EXPECT_EQ(writes, 0) << start;
        EXPECT_EQ(value, start) << "the rounded text never replaces the value";
    }
    // After the last round, the field shows the full 12.3456 rather than a two-digit rounding.
    EXPECT_EQ(shown(), QStringLiteral("12.3456"));
}

TEST_F(InchField, CommittedTextsWriteOnlyANewParsedValue)
{
    struct Case { const char* locale; const char* typed; int writes; double value; const char* shown; };
    // Each case lists the typed text, the expected write count, the resulting value and the text
    // shown afterwards. Text that parses to the current value (12.0) writes nothing. Text that
    // fails to parse ("13,5" or "1,000" in English, "abc", empty) also writes nothing and brings
    // back 12.00. " 14 " with spaces parses and writes.
    const Case cases[] = {
        {"en_US", "12.0", 0, 12, "12.00"},      // parses to the value it has
        {"en_US", "13.5", 1, 13.5, "13.50"},
        {"de_DE", "13,5", 1, 13.5, "13,50"},     // the locale's decimal comma
        {"de_DE", "13.5", 1, 13.5, "13,50"},     // and the point
        {"en_US", "13,5", 0, 12, "12.00"},       // a comma is no decimal separator in English
        {"en_US", "1,000", 0, 12, "12.00"},      // nor a group separator for a field
        {"en_US", "abc", 0, 12, "12.00"},
        {"en_US", "", 0, 12, "12.00"},
        {"en_US", " 14 ", 1, 14, "14.00"},
    };
    for (const Case& theCase : cases) {
        const ScopedDefaultLocale locale(theCase.locale);
        value = 12;
        writes = 0;
        // The value and the counter are reset, and `sync` reformats the field, so each case starts
        // from 12 shown in that case's locale.
        field->sync();
        type(QString::fromLatin1(theCase.typed));
        QTest::keyClick(&field->edit(), Qt::Key_Return);
        EXPECT_EQ(writes, theCase.writes) << theCase.locale << " " << theCase.typed;
        EXPECT_EQ(value, theCase.value) << theCase.locale << " " << theCase.typed;
        EXPECT_EQ(shown(), QString::fromLatin1(theCase.shown)) << theCase.locale << " " << theCase.typed;
    }
}

TEST_F(InchField, EachWayOfEndingAnEditWritesOnce)
{
    type(QStringLiteral("13"));
    // Clicking `elsewhere` moves the focus out of the edit, which commits the typed 13.
    QTest::mouseClick(elsewhere, Qt::LeftButton);
    EXPECT_EQ(writes, 1) << "clicking away commits";

    type(QStringLiteral("14"));
    QTest::keyClick(&field->edit(), Qt::Key_Return);
    // Return already committed 14 and dropped the focus. Clicking in and away again with unchanged
    // text must not write a second time, so the count stays at 2.
    QTest::mouseClick(&field->edit(), Qt::LeftButton);
    QTest::mouseClick(elsewhere, Qt::LeftButton);
    EXPECT_EQ(writes, 2) << "Return, then the focus leaving";

    type(QStringLiteral("15"));
    // Hiding the page also hides the focused field, and that commits 15 without any focus click.
    page->hide();
    EXPECT_EQ(writes, 3) << "the page around the field disappearing commits";
    EXPECT_EQ(value, 15);
    page->show();

    // A context menu borrows the focus without ending the edit; the edit ends when the field goes.
    type(QStringLiteral("16"));
    // A focus change with PopupFocusReason must leave the draft in place: no write, and the typed
    // 16 still shows.
    elsewhere->setFocus(Qt::PopupFocusReason);
    EXPECT_EQ(writes, 3);
    EXPECT_EQ(shown(), QStringLiteral("16"));
    // Hiding the field itself commits the draft. Afterwards the field shows the committed value
    // reformatted as 16.00.
    field->hide();
    EXPECT_EQ(writes, 4) << "the field alone disappearing commits";
    field->show();
    EXPECT_EQ(value, 16);
    EXPECT_EQ(shown(), QStringLiteral("16.00"));
}

TEST_F(InchField, AChangeOfTheBoundValueReplacesTheDraftAndOvertakesTheEdit)
{
    type(QStringLiteral("13"));
    // The bound value changes while the draft 13 is still typed. `sync` then puts 20.00 in the
    // edit, but the edit keeps the focus.
    value = 20;
    field->sync();
    EXPECT_EQ(shown(), QStringLiteral("20.00")) << "the model's change wins over the typed text";
    EXPECT_TRUE(field->edit().hasFocus());
    // Return now finds text equal to the bound value 20, so nothing is written.
    QTest::keyClick(&field->edit(), Qt::Key_Return);
    EXPECT_EQ(writes, 0);

    // A change the field has not synced yet makes the edit stale.
    type(QStringLiteral("13"));
    // The value changes to 21 without a sync. Return must not write the stale draft; the field
    // shows 21.00 instead.
    value = 21;
    QTest::keyClick(&field->edit(), Qt::Key_Return);
    EXPECT_EQ(writes, 0);
    EXPECT_EQ(value, 21);
    EXPECT_EQ(shown(), QStringLiteral("21.00"));

    // A sync that finds the value unchanged leaves the typing alone.
    type(QStringLiteral("13"));
    // A sync with the value still 21 keeps the draft 13, so the later Return writes it: one write,
    // value 13.
    field->sync();
    EXPECT_EQ(shown(), QStringLiteral("13"));
    QTest::keyClick(&field->edit(), Qt::Key_Return);
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(value, 13);
}

TEST_F(InchField, AValueTheModelRefusesShowsTheModelsValueAgain)
{
    // The getter always returns 60 and the setter only counts, so any write is refused. The third
    // argument false means the field shows 60 without padded decimals.
    RollInchField refusing(QStringLiteral("Canvas width"), QStringLiteral("in"), false, [] { return 60.0; },
                           [this](double) { ++writes; });
    // Adding the local field to the fixture window's layout reparents it into the shown window.
    // `settle` lets it be laid out before the click.
    window.layout()->addWidget(&refusing);
    settle();
    QTest::mouseClick(&refusing.edit(), Qt::LeftButton);
    refusing.edit().selectAll();
    QTest::keyClicks(&refusing.edit(), QStringLiteral("5"));
    QTest::keyClick(&refusing.edit(), Qt::Key_Return);
    // The typed 5 differs from 60, so one write is attempted. Afterwards the getter's 60 shows
    // again.
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(refusing.edit().text(), QStringLiteral("60"));
}

} // namespace
} // namespace vaskel
