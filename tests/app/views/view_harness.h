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

#include <QString>

#include <filesystem>
#include <string>

class QWidget;

namespace vaskel::testing {

// Renders `widget` (with its children, as on screen) and saves it as a PNG; returns the path.
std::filesystem::path saveScreenshot(QWidget& widget, const QString& name);

// Shows `window`, activates it and waits until it is the active window, so that focus and key
// events reach it; false when it did not become active.
bool showActive(QWidget& window);

// Runs the pending events, including zero-timeout timers such as the views' coalesced re-sync.
void settle();

// "zh" or "en", for file and test names.
std::string languageTag(VaskelLanguage language);

} // namespace vaskel::testing
