/*
 * Checks openDataFolder, which returns a folder for the program's data and creates it along with
 * its parents. The fixture saves XDG_DATA_HOME and HOME before each test and restores them
 * afterwards, so a test may change them freely. Each test also gets a fresh temporary root. The
 * cases cover a given folder, the default folder under the user's data home, and the
 * filesystem_error thrown when no folder can be had.
 */
#include "localization/data_folder.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cstdlib>
#include <fstream>

namespace vaskel {
namespace {

// Sets environment variables for one test and restores them afterwards.
class DataFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(temporary_.isValid());
        for (const char* name : {"XDG_DATA_HOME", "HOME"}) {
            const char* value = std::getenv(name);
            // nullopt records that the variable was unset, so TearDown unsets it rather than
            // setting it to an empty string.
            saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
        }
    }
    void TearDown() override
    {
        for (const auto& [name, value] : saved_) {
            value ? setenv(name, value->c_str(), 1) : unsetenv(name);
        }
    }
    std::filesystem::path root() const { return temporary_.path().toStdString(); }

private:
    QTemporaryDir temporary_;
    std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

TEST_F(DataFolderTest, GivenFolderIsCreatedWithItsParentsAndGetsNoSubfolder)
{
    const auto given = root() / "qa" / "deeper";
    // A given folder is returned as is, and the subfolder name is not appended to it.
    EXPECT_EQ(openDataFolder(given, "presets"), given);
    EXPECT_TRUE(std::filesystem::is_directory(given));
    EXPECT_EQ(openDataFolder(given), given);
}

TEST_F(DataFolderTest, DefaultFolderFollowsTheUsersDataHome)
{
    setenv("XDG_DATA_HOME", (root() / "data").c_str(), 1);
    EXPECT_EQ(openDataFolder(std::nullopt), root() / "data" / "TOLVE PRINT VASKEL");
    EXPECT_EQ(openDataFolder(std::nullopt, "presets"), root() / "data" / "TOLVE PRINT VASKEL" / "presets");
    EXPECT_TRUE(std::filesystem::is_directory(root() / "data" / "TOLVE PRINT VASKEL" / "presets"));

    // A relative XDG_DATA_HOME is passed over, so the default falls back to HOME/.local/share.
    setenv("XDG_DATA_HOME", "relative/data", 1);
    setenv("HOME", root().c_str(), 1);
    EXPECT_EQ(openDataFolder(std::nullopt), root() / ".local" / "share" / "TOLVE PRINT VASKEL");
}

TEST_F(DataFolderTest, FailsWithTheSystemsErrorWhenNoFolderCanBeHad)
{
    unsetenv("XDG_DATA_HOME");
    unsetenv("HOME");
    EXPECT_THROW(openDataFolder(std::nullopt), std::filesystem::filesystem_error);

    // A plain file where a parent folder must go makes creating the folder fail.
    std::ofstream(root() / "file") << "in the way";
    EXPECT_THROW(openDataFolder(root() / "file" / "qa"), std::filesystem::filesystem_error);
}

} // namespace
} // namespace vaskel
