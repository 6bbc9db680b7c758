/*
 * Starts the whole application on a data folder and checks how it sets up its language and how it
 * refuses or limits a start. VaskelApplication::start shows a modal message box when it refuses,
 * so the refusal tests arm a zero-delay timer first. The timer fires once the box's event loop is
 * running, reads the box's text and clicks its only button. Folder snapshots taken before and
 * after each refused start expect the folder to be left as it was. Cases that need another user or
 * a private mount run in a forked child, so that change stays out of the test process.
 */
#include "app/views/window/vaskel_application.h"
#include "app/views/window/widget_file_dialogs.h"
#include "localization/data_folder_lock.h"
#include "localization/vaskel_language.h"

#include "finishing_print_elsewhere.h"
#include "folder_snapshot.h"
#include "forked_child.h"
#include "full_file_system.h"
#include "private_mount.h"
#include "qstring_printer.h"
#include "view_harness.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace vaskel {
namespace {

namespace fs = std::filesystem;

// Qt's own translation of Cancel, looked up in the QPlatformTheme context, so its value shows
// whether the program's Qt translation is installed.
QString qtCancel()
{
    return QCoreApplication::translate("QPlatformTheme", "Cancel");
}

TEST(VaskelApplication, QtsOwnTextsFollowTheMessageLanguageWhileTheProgramRuns)
{
    // Each language paired with the Cancel text Qt is expected to give while the program runs.
    struct Case { VaskelLanguage language; const char* cancel; };
    for (const Case& theCase : {Case{VaskelLanguage::simplifiedChinese, "取消"}, Case{VaskelLanguage::english, "Cancel"}}) {
        const VaskelLanguage::ScopedOverride language(theCase.language);
        const QTemporaryDir folder;
        {
            // The inner block destroys the application before the check after it, which expects
            // Qt's texts to fall back once the program is gone.
            const std::unique_ptr<VaskelApplication> vaskel = VaskelApplication::start(*qApp, folder.path().toStdString());
            ASSERT_TRUE(vaskel);
            EXPECT_EQ(qtCancel(), QString::fromUtf8(theCase.cancel));
            EXPECT_TRUE(QApplication::quitOnLastWindowClosed());
            EXPECT_EQ(vaskel->window().locale(), VaskelWindow::windowLocale());
            EXPECT_TRUE(vaskel->model().queueAvailable()) << "the model's stores live in the given folder";
        }
        EXPECT_EQ(qtCancel(), QStringLiteral("Cancel")) << "the translation goes with the program";
    }
}

// The message box a refused start shows, closed as the operator would; its text is returned.
QString closeRefusal(const QString& screenshot)
{
    // Returns an empty string and fails the test when no active modal box with exactly one button
    // is found, so a missing refusal is reported instead of dereferencing null.
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr || box->buttons().size() != 1) {
        ADD_FAILURE() << "no refusal with one button";
        return {};
    }
    // Plain text format, so a folder path holding markup characters is shown literally.
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
    EXPECT_EQ(box->buttons().front()->text(), localizedText("好", "OK"));
    testing::saveScreenshot(*box, screenshot);
    box->buttons().front()->click();
    return box->text();
}

// Starts on `qa` expecting a refusal that touches no file; the text the operator read.
QString refusedStart(const fs::path& qa, const QString& screenshot)
{
    const auto before = testing::folderSnapshot(qa);
    QString shown;
    // Zero delay: the callback runs on the next pass of the event loop, which is the box's own
    // loop while start is waiting in it. If start shows no box, closeRefusal reports the failure.
    QTimer::singleShot(0, [&shown, &screenshot] { shown = closeRefusal(screenshot); });
    // A refused start returns null instead of an application.
    EXPECT_EQ(VaskelApplication::start(*qApp, qa), nullptr);
    // The folder's contents must match the snapshot taken before the start, so the refusal
    // created, changed or removed nothing.
    EXPECT_EQ(testing::folderSnapshot(qa), before);
    return shown;
}

TEST(VaskelApplication, ASecondStartOnTheSameDataFolderIsRefusedAndTouchesNothing)
{
    for (const VaskelLanguage language : VaskelLanguage::allCases) {
        const VaskelLanguage::ScopedOverride scope(language);
        const QTemporaryDir temporary;
        const fs::path qa = fs::path(temporary.path().toStdString()) / "qa";
        // The first start holds the folder's lock. Setting the gap makes it write its autosave,
        // which the precondition checks before the second start is tried.
        const std::unique_ptr<VaskelApplication> first = VaskelApplication::start(*qApp, qa);
        ASSERT_TRUE(first);
        first->model().setRollGap(1);
        ASSERT_TRUE(fs::exists(qa / "roll-layout.json"));
        // The expected text is built while the first program still holds the lock, the same state
        // the refused start saw.
        EXPECT_EQ(refusedStart(qa, QStringLiteral("second-start-refused")), DataFolderLock::heldElsewhereMessage(qa));

        // The first one goes on as it was, its autosave included.
        QSignalSpy autosaved(&first->model(), &VaskelModel::rollLayoutAutosaved);
        // One autosave signal for one change shows the first program goes on saving after the
        // refused start.
        first->model().setRollGap(2);
        EXPECT_EQ(autosaved.size(), 1);
    }
}

// The window of the program holding the lock has closed while it finishes sending a print: the
// refusal sends the operator to wait for it, not to look for a window.
TEST(VaskelApplication, AStartRefusedByAProgramFinishingAPrintSaysSoAndTouchesNothing)
{
    for (const VaskelLanguage language : VaskelLanguage::allCases) {
        const VaskelLanguage::ScopedOverride scope(language);
        const QTemporaryDir temporary;
        const fs::path qa = fs::path(temporary.path().toStdString()) / "qa";
        fs::create_directory(qa);
        // Read before the print-finishing holder takes the lock. The same call made inside the
        // callback must give a different text, so the message follows the state of whoever holds
        // the lock.
        const QString usual = DataFolderLock::heldElsewhereMessage(qa);
        // Runs the callback while another process holds the lock as if finishing a print, and
        // returns whether that arrangement went through.
        EXPECT_TRUE(whileFinishingAPrintElsewhere(qa, [&] {
            const QString shown = refusedStart(qa, QStringLiteral("start-refused-while-finishing-a-print"));
            EXPECT_EQ(shown, DataFolderLock::heldElsewhereMessage(qa));
            EXPECT_NE(shown, usual);
        }));
    }
}

TEST(VaskelApplication, AStartWhoseLockFileIsInTheWayIsRefusedByNameAndTouchesNothing)
{
    // Each case puts something at the lock file's path that is not a regular file.
    struct Case {
        const char* name;
        void (*place)(const fs::path& lockFile, const fs::path& elsewhere);
    };
    // The second case links the lock path to a file that does not exist outside the data folder;
    // creating the lock through that link would make the file elsewhere, which the check after the
    // start expects not to happen.
    const Case cases[]{
        {"a folder", [](const fs::path& lockFile, const fs::path&) { fs::create_directory(lockFile); }},
        {"a dangling link out of the folder",
         [](const fs::path& lockFile, const fs::path& elsewhere) { fs::create_symlink(elsewhere, lockFile); }},
    };
    for (const VaskelLanguage language : VaskelLanguage::allCases) {
        const VaskelLanguage::ScopedOverride scope(language);
        for (const Case& theCase : cases) {
            SCOPED_TRACE(theCase.name);
            const QTemporaryDir temporary;
            const fs::path qa = fs::path(temporary.path().toStdString()) / "qa";
            const fs::path elsewhere = fs::path(temporary.path().toStdString()) / "elsewhere.lock";
            fs::create_directory(qa);
            // Placed after the folder exists, so the start finds the folder and meets the obstacle
            // only at the lock file.
            theCase.place(qa / DataFolderLock::fileName, elsewhere);
            EXPECT_EQ(refusedStart(qa, QStringLiteral("lock-file-in-the-way")),
                      DataFolderLock::unusableFileMessage(qa));
            EXPECT_FALSE(fs::exists(elsewhere)) << "made outside the data folder";
        }
    }
}

// In a forked child, after `prepare`: whether the start on `qa` went on and the text of the box it
// showed before, closed as the operator would.
QString startInForkedChild(const fs::path& qa, const std::function<void()>& prepare)
{
    // value_or turns a child that gave no result into its own text, so a crash or a throw in
    // prepare fails the comparison visibly.
    return QString::fromStdString(resultInForkedChild([&]() -> std::string {
               prepare();
               std::string shown;
               QTimer::singleShot(0, [&shown] {
                   // A missing box is not a failure here, unlike in closeRefusal: `shown` then
                   // stays empty and the caller's expected text does not match.
                   if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                       shown = box->text().toStdString();
                       box->buttons().front()->click();
                   }
               });
               const std::unique_ptr<VaskelApplication> vaskel = VaskelApplication::start(*qApp, qa);
               // The prefix records whether start returned an application, so the expected string
               // checks both the outcome and the box text.
               return (vaskel ? "started after: " : "refused with: ") + shown;
           }).value_or("the child failed"));
}

// Where nothing can be written in the data folder, a start says why, naming the folder, and goes on
// unguarded rather than asking for a lock file to be removed.
TEST(VaskelApplication, AStartOnAFolderItCannotWriteInSaysWhyAndGoesOnUnguarded)
{
    using Mount = std::optional<std::string> (*)(const fs::path& folder, const std::function<void()>& prepare);
    // The mode is applied to the folder before the fork; the message function gives the text each
    // case expects for that folder.
    struct Case {
        const char* name;
        fs::perms folderMode;
        // Mounted over the folder in the child; without one the child starts as nobody.
        Mount mount;
        QString (*message)(const fs::path& folder);
    };
    // The folder is created by the test's own user. Mode 0755 leaves nobody without write
    // permission, and 0666 has no execute bits, so nobody cannot search it. The mounted cases keep
    // 0755 and let the mounted file system refuse the writes.
    const Case cases[]{
        {"a folder this user may not write", fs::perms(0755), nullptr, DataFolderLock::unwritableFolderMessage},
        {"a folder this user may not search", fs::perms(0666), nullptr, DataFolderLock::unsearchableFolderMessage},
        {"a read-only file system", fs::perms(0755), mountReadOnlyFileSystem, DataFolderLock::unwritableFolderMessage},
        {"a file system without free inodes", fs::perms(0755), mountFileSystemWithoutFreeInodes,
         DataFolderLock::fullDiskMessage},
    };
    // Empty when a private file system can be mounted; otherwise its reason, which skips the
    // mounted cases here and the whole test at its end.
    const std::optional<std::string> noMount = readOnlyFileSystemUnavailable();
    for (const VaskelLanguage language : VaskelLanguage::allCases) {
        const VaskelLanguage::ScopedOverride scope(language);
        for (const Case& theCase : cases) {
            // Only the mounted cases depend on the mount, so the permission cases still run where
            // mounting is unavailable.
            if (theCase.mount != nullptr && noMount) {
                continue;
            }
            SCOPED_TRACE(theCase.name);
            const QTemporaryDir temporary;
            const fs::path root = temporary.path().toStdString();
            // The temporary root is opened to 0755 so nobody can reach qa inside it while the
            // folder's own mode decides the rest.
            fs::permissions(root, fs::perms(0755));
            // Root's, so nobody may not write in it.
            const fs::path qa = root / "qa";
            fs::create_directory(qa);
            fs::permissions(qa, theCase.folderMode);
            EXPECT_EQ(startInForkedChild(qa,
                                         [&] {
                                             if (theCase.mount == nullptr) {
                                                 becomeNobody();
                                             } else if (const auto reason = theCase.mount(qa, {})) {
                                                 throw std::runtime_error(*reason);
                                             }
                                         }),
                      "started after: " + theCase.message(qa));
            // The folder stays empty, so the unguarded start left no lock file or store there.
            EXPECT_TRUE(fs::is_empty(qa));
        }
    }
    // Skipped at the end, after the cases that need no mount have run and been counted.
    if (noMount) {
        GTEST_SKIP() << "no private tmpfs can be had: " << *noMount;
    }
}

TEST(WidgetFileDialogs, OfferEachTypeByNameWithItsExtensions)
{
    const QList<FileType> types{{QStringLiteral("TIFF"), {QStringLiteral("tif"), QStringLiteral("tiff")}},
                                {QStringLiteral("图像"), {QStringLiteral("png")}}};
    // Each type becomes its name followed by its extensions as space-separated *.ext patterns in
    // parentheses, in the order given.
    EXPECT_EQ(nameFilters(types), QStringList({QStringLiteral("TIFF (*.tif *.tiff)"), QStringLiteral("图像 (*.png)")}));
}

} // namespace
} // namespace vaskel
