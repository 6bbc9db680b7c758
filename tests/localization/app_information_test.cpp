/*
 * Checks that AppInformation reads only string values from an Info.plist file and reads nothing
 * from a missing, malformed or hostile file. It also checks that the installed file and icon are
 * found beside the program. Each hostile file is read in a forked child under a one-minute alarm,
 * so a read that blocks or runs without end fails its case instead of stalling the whole run.
 */
#include "localization/app_information.h"

#include <gtest/gtest.h>

#include "qstring_printer.h"

#include <QTemporaryDir>

#include <csignal>
#include <fstream>
#include <functional>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vaskel {
namespace {

// Wraps `body` in the XML prologue and the plist and dict elements, so each test writes only its
// key and value pairs.
std::string plist(const std::string& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" + body + "</dict></plist>\n";
}

TEST(AppInformation, ReadsTextValuesOnly)
{
    QTemporaryDir folder;
    const std::filesystem::path path = folder.filePath("Info.plist").toStdString();
    std::ofstream(path) << plist("<key>VELKOAppLanguage</key><string>en</string>"
                                 "<key>Number</key><integer>3</integer>");
    const auto information = AppInformation::read(path);
    EXPECT_EQ(information.text("VELKOAppLanguage"), QStringLiteral("en"));
    // An integer value gives no text, since only string values are read as text.
    EXPECT_EQ(information.text("Number"), std::nullopt);
    EXPECT_EQ(information.text("Missing"), std::nullopt);
}

TEST(AppInformation, MissingOrMalformedFileHasNoKeys)
{
    QTemporaryDir folder;
    const std::filesystem::path path = folder.filePath("Info.plist").toStdString();
    EXPECT_EQ(AppInformation::read(path).text("CFBundleName"), std::nullopt);
    // A dict and document that are never closed leave the key without a value, so nothing is read.
    std::ofstream(path) << "<plist><dict><key>CFBundleName</key>";
    EXPECT_EQ(AppInformation::read(path).text("CFBundleName"), std::nullopt);
}

// Runs `body` in a forked child that the alarm ends after a minute, so that a read which waits
// forever fails the test instead of hanging it; the child's exit status carries the result.
bool holdsInChild(const std::function<bool()>& body)
{
    const pid_t child = ::fork();
    if (child == 0) {
        ::alarm(60);
        bool held = false;
        try {
            // An exception from `body` is swallowed and leaves `held` false, so the child exits
            // with 1.
            held = body();
        } catch (...) {
        }
        ::_exit(held ? 0 : 1);
    }
    int status = 0;
    // A child ended by the alarm's signal did not exit normally, so WIFEXITED fails and the case
    // counts as not held; a failed fork (child -1) also gives false.
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Every message is localised through this file, so no file put in its place may stall the
// program, fill its memory or throw.
TEST(AppInformation, HostileFilesGiveNoInformationWithoutWaitingOrThrowing)
{
    QTemporaryDir folder;
    const std::filesystem::path root = folder.path().toStdString();
    const std::filesystem::path fifo = root / "fifo.plist";
    // Opening a fifo for reading waits for a writer that never comes, and /dev/zero never ends.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::filesystem::path zero = root / "zero.plist";
    std::filesystem::create_symlink("/dev/zero", zero);
    const std::filesystem::path huge = root / "huge.plist";
    std::ofstream(huge) << plist("<key>VELKOAppLanguage</key><string>en</string>");
    // The file keeps its valid plist text at the start but is extended to 1 << 31 = 2147483648
    // bytes, so the reader must decline it rather than read it all.
    std::filesystem::resize_file(huge, std::uintmax_t(1) << 31);
    for (const auto& path : {fifo, zero, huge}) {
        EXPECT_TRUE(holdsInChild([&] { return !AppInformation::read(path).text("VELKOAppLanguage"); })) << path;
    }
}

TEST(AppInformation, InstalledFileIsFoundBesideTheProgram)
{
    // installed() reads the file beside the program, which holds a name but no language key.
    EXPECT_EQ(AppInformation::installed().text("CFBundleName"), QStringLiteral("Tolve Print Vaskel"));
    EXPECT_EQ(AppInformation::installed().text("VELKOAppLanguage"), std::nullopt);
    EXPECT_TRUE(std::filesystem::is_regular_file(AppInformation::installedFolder() / "Info.plist"));
    std::ifstream icon(AppInformation::installedFolder() / "VaskelIcon.png", std::ios::binary);
    std::string signature(8, '\0');
    icon.read(signature.data(), 8);
    // The first eight bytes must be the standard PNG signature.
    EXPECT_EQ(signature, std::string("\x89PNG\r\n\x1a\n", 8));
    EXPECT_EQ(AppInformation::installedFolder().filename(), "tolve-print-vaskel");
}

} // namespace
} // namespace vaskel
