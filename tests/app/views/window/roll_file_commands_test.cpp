/*
 * Drives the File menu's save and open layout commands, and the alert shown at start, through a
 * shell built from a named screenshot fixture whose file dialogs are answered in advance. Each
 * test queues a dialog answer before choosing the command, so the fake dialog returns that path.
 * It then settles the event loop and compares what reached disk, the model and the header.
 * RollFileCommands runs once per language and keeps the default locale at en_US while each test
 * lives.
 */
#include "roll_model_fixture.h"
#include "shell_fixture.h"
#include "view_harness.h"

#include "app/model/roll_workspace_file.h"
#include "app/views/window/content_view.h"
#include "app/views/window/error_alert.h"
#include "app/views/window/file_commands.h"
#include "app/views/window/window_header.h"
#include "printcore/error_text.h"

#include "qstring_printer.h"
#include "scoped_default_locale.h"
#include "thrown_message.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace vaskel {
namespace {

namespace fs = std::filesystem;
using testing::saveScreenshot;
using testing::settle;
using testing::Shell;
using testing::showActive;

// Looks up a registered screenshot fixture by name. An unknown name throws logic_error instead of
// giving back null, so a misspelt fixture fails the test at once.
const ScreenshotFixture& fixture(std::string_view name)
{
    const ScreenshotFixture* named = ScreenshotFixture::named(name);
    if (named == nullptr) {
        throw std::logic_error("no screenshot fixture " + std::string(name));
    }
    return *named;
}

// Picks `command` from the File menu, as the operator does.
void chooseFromFileMenu(VaskelWindow& window, QAction& command)
{
    // Takes the first menu-bar action's menu as the File menu. The asserts stop the pick,
    // reporting the command's label, when the command is not in that menu or is disabled, so the
    // test never triggers an action the operator could not reach.
    QMenu* file = window.menuBar()->actions().at(0)->menu();
    ASSERT_TRUE(file->actions().contains(&command)) << command.text().toStdString();
    ASSERT_TRUE(command.isEnabled()) << command.text().toStdString();
    command.trigger();
}

class RollFileCommands : public testing::LanguageTest {
protected:
    // The shown window over the QA folder the named screenshot fixture filled.
    VaskelWindow& startWindow(std::string_view fixtureName)
    {
        // Each call replaces shell_ and destroys any earlier shell, so the returned window
        // reference is only good until the next call or the end of the test.
        shell_ = std::make_unique<Shell>(fixture(fixtureName));
        VaskelWindow& window = shell_->window();
        EXPECT_TRUE(showActive(window));
        settle();
        return window;
    }

    // Keeps the default locale at en_US for the fixture's whole life, so numbers the tests compare
    // do not follow the machine's locale.
    ScopedDefaultLocale locale{"en_US"};
    std::unique_ptr<Shell> shell_;
};

VASKEL_PER_LANGUAGE(RollFileCommands);

TEST_P(RollFileCommands, SaveLayoutWritesTheRecordTheAutosaveHolds)
{
    VaskelWindow& window = startWindow("three-artworks");
    Shell& shell = *shell_;
    // The preconditions check that the fixture opens on its autosave file with three items, so the
    // save below copies a known record.
    const fs::path autosave = shell.folder() / RollWorkspaceFile::autosaveFileName;
    ASSERT_EQ(shell.model.rollDocumentURL(), autosave);
    ASSERT_EQ(shell.model.rollLayout().items.size(), 3U);

    const fs::path saved = shell.folder() / "saved layout.json";
    // Queued before the command so the fake save dialog answers with `saved`; the request count
    // below expects exactly one dialog.
    shell.fileDialogs.answers.push_back({QString::fromStdString(saved.native())});
    chooseFromFileMenu(window, window.commands().saveLayout());
    settle();

    ASSERT_EQ(shell.fileDialogs.requests.size(), 1U);
    EXPECT_EQ(shell.fileDialogs.requests[0].suggestedName, localizedText("velko-卷布排版.json", "velko-roll-layout.json"));
    // Saving writes a copy: the new file reads back equal to the autosave, while the model's
    // document stays the autosave and no error is set.
    EXPECT_EQ(RollWorkspaceFile::read(saved), RollWorkspaceFile::read(autosave));
    EXPECT_EQ(shell.model.rollDocumentURL(), autosave);
    EXPECT_EQ(shell.model.errorMessage(), std::nullopt);
}

TEST_P(RollFileCommands, OpenLayoutShowsTheOpenedCanvasWidthInTheHeader)
{
    VaskelWindow& window = startWindow("three-artworks");
    Shell& shell = *shell_;

    RollWorkspaceFile narrow;
    // appendedLayout is given 44.5 as the width, which the fixture's layout does not have, so the
    // header text and model layout checked below can only come from the opened file.
    narrow.layout = testing::appendedLayout({20, 12}, 44.5);
    const fs::path file = shell.folder() / "narrow.json";
    narrow.write(file);
    shell.fileDialogs.answers.push_back({QString::fromStdString(file.native())});
    chooseFromFileMenu(window, window.commands().openLayout());
    settle();

    WindowHeader& header = window.content().header();
    // endsWith because the subtitle carries other text before the width.
    EXPECT_TRUE(header.subtitle().text().endsWith(localizedText("44.5 英寸 Canvas", "44.5-inch canvas")))
        << header.subtitle().text().toStdString();
    EXPECT_EQ(shell.model.rollLayout(), narrow.layout);
    // The autosave now holds the opened layout; the opened file stays as it was.
    EXPECT_EQ(RollWorkspaceFile::read(shell.folder() / RollWorkspaceFile::autosaveFileName).layout, narrow.layout);
    saveScreenshot(header, QStringLiteral("header-opened-layout"));
}

TEST_P(RollFileCommands, AnUnreadableAutosaveOpensTheAlertWithTheDecodersDescription)
{
    VaskelWindow& window = startWindow("unreadable-autosave");
    Shell& shell = *shell_;
    const fs::path autosave = shell.folder() / RollWorkspaceFile::autosaveFileName;
    // The expected text comes from reading the same unreadable file again and describing what it
    // throws, so the test follows the decoder's own wording.
    const QString description = ErrorText::describe(thrownBy([&] { RollWorkspaceFile::read(autosave); }));
    QMessageBox* box = window.content().alert().box();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->informativeText(), description);
    // After the failed read the model has no document and an empty layout, so nothing half-read is
    // shown.
    EXPECT_EQ(shell.model.rollDocumentURL(), std::nullopt);
    EXPECT_TRUE(shell.model.rollLayout().items.empty());
    saveScreenshot(*box, QStringLiteral("alert-unreadable-autosave"));
}

} // namespace
} // namespace vaskel
