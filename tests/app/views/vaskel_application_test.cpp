/*
 * Checks that VaskelApplication installs Qt's translations for the current message language only
 * while it exists, lets the program quit on the last window, gives its window the window locale,
 * and keeps the model's stores in the given folder. A separate test checks that nameFilters turns
 * file types into Qt dialog filter strings.
 */
#include "app/views/vaskel_application.h"
#include "app/views/widget_file_dialogs.h"
#include "localization/vaskel_language.h"

#include "qstring_printer.h"

#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace vaskel {
namespace {

QString qtCancel()
{
    // Looks up Qt's own "Cancel" under the QPlatformTheme context, so the result shows which Qt
    // translation is installed.
    return QCoreApplication::translate("QPlatformTheme", "Cancel");
}

TEST(VaskelApplication, QtsOwnTextsFollowTheMessageLanguageWhileTheProgramRuns)
{
    struct Case { VaskelLanguage language; const char* cancel; };
    for (const Case& theCase : {Case{VaskelLanguage::simplifiedChinese, "取消"}, Case{VaskelLanguage::english, "Cancel"}}) {
        const VaskelLanguage::ScopedOverride language(theCase.language);
        const QTemporaryDir folder;
        {
            VaskelApplication vaskel(*qApp, folder.path().toStdString());
            EXPECT_EQ(qtCancel(), QString::fromUtf8(theCase.cancel));
            EXPECT_TRUE(QApplication::quitOnLastWindowClosed());
            EXPECT_EQ(vaskel.window().locale(), VaskelWindow::windowLocale());
            EXPECT_TRUE(vaskel.model().queueAvailable()) << "the model's stores live in the given folder";
        }
        // Once the application is gone, Cancel falls back to English in both cases, including
        // Chinese.
        EXPECT_EQ(qtCancel(), QStringLiteral("Cancel")) << "the translation goes with the program";
    }
}

TEST(WidgetFileDialogs, OfferEachTypeByNameWithItsExtensions)
{
    const QList<FileType> types{{QStringLiteral("TIFF"), {QStringLiteral("tif"), QStringLiteral("tiff")}},
                                {QStringLiteral("图像"), {QStringLiteral("png")}}};
    // Each filter reads "name (*.ext …)" with the extensions in their given order.
    EXPECT_EQ(nameFilters(types), QStringList({QStringLiteral("TIFF (*.tif *.tiff)"), QStringLiteral("图像 (*.png)")}));
}

} // namespace
} // namespace vaskel
