// What every widget test shares. The test program's main() (views_test_main.cpp) creates the
// QApplication with the program's theme on the offscreen platform, unless QT_QPA_PLATFORM names
// another.
//
// Screenshots: saveScreenshot(widget, "name") writes <build>/screenshots/name-<language>.png, where
// <language> is "zh" or "en" from VaskelLanguage::current(). A view test grabs the states a reviewer
// should look at, in both languages (run the test body once under each LanguageOverride); assertions
// use pixel probes or widget state, never a comparison with a stored image.
#pragma once

#include "localization/vaskel_language.h"

#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <filesystem>
#include <span>
#include <string>

class QLabel;
class QWidget;

namespace vaskel {
class LineLimitedLabel;
}

namespace vaskel::testing {

// Text from outside that Qt would take for rich text: it must show as it is.
inline const QString outsideMarkup = QStringLiteral("<b>x</b> <img src=\"file:///etc/hostname\">");

// Renders `widget` (with its children, as on screen) and saves it as a PNG; returns the path.
std::filesystem::path saveScreenshot(QWidget& widget, const QString& name);

// Gives `widget` the height its layout asks for at its current width (its size hint's height when
// it has no height for width), so that a view grabbed alone shows no stretched gaps.
void fitHeight(QWidget& widget);

// Shows `window`, activates it and waits until it is the active window, so that focus and key
// events reach it; false when it did not become active.
bool showActive(QWidget& window);

// Runs the pending events, including zero-timeout timers such as the views' coalesced re-sync.
void settle();

// The rectangle `widget` covers, in the coordinates of its ancestor `ancestor`.
QRect placeIn(const QWidget& widget, const QWidget& ancestor);

// The texts of `labels`, in their order.
QStringList labelTexts(std::span<QLabel* const> labels);
QStringList labelTexts(std::span<vaskel::LineLimitedLabel* const> labels);

// A view alone, made from `arguments` (the model, usually), at `size` and shown, so that it follows
// the model as it would on screen.
template <typename View>
struct ShownView {
    template <typename... Arguments>
    explicit ShownView(QSize size, Arguments&... arguments) : view(arguments...)
    {
        view.resize(size);
        view.show();
        settle();
    }

    View view;
};

// "zh" or "en", for file and test names.
std::string languageTag(VaskelLanguage language);

// A test run once per message language (see VASKEL_PER_LANGUAGE), with the language chosen before
// any view is built.
class LanguageTest : public ::testing::TestWithParam<VaskelLanguage> {
protected:
    VaskelLanguage::ScopedOverride language{GetParam()};
    // The text of the pair in the test's language.
    QString text(const char* chinese, const char* english) const { return GetParam().text(chinese, english); }
};

} // namespace vaskel::testing

// Runs the tests of `suite`, a LanguageTest, in Chinese and in English, named ".../zh" and ".../en".
#define VASKEL_PER_LANGUAGE(suite)                                                                                    \
    INSTANTIATE_TEST_SUITE_P(Languages, suite,                                                                         \
                             ::testing::Values(::vaskel::VaskelLanguage::simplifiedChinese,                            \
                                               ::vaskel::VaskelLanguage::english),                                     \
                             [](const auto& info) { return ::vaskel::testing::languageTag(info.param); })
