#include "localization/app_information.h"

#include <gtest/gtest.h>

#include "qstring_printer.h"

#include <QTemporaryDir>

#include <fstream>

namespace vaskel {
namespace {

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
    EXPECT_EQ(information.text("Number"), std::nullopt);
    EXPECT_EQ(information.text("Missing"), std::nullopt);
}

TEST(AppInformation, MissingOrMalformedFileHasNoKeys)
{
    QTemporaryDir folder;
    const std::filesystem::path path = folder.filePath("Info.plist").toStdString();
    EXPECT_EQ(AppInformation::read(path).text("CFBundleName"), std::nullopt);
    std::ofstream(path) << "<plist><dict><key>CFBundleName</key>";
    EXPECT_EQ(AppInformation::read(path).text("CFBundleName"), std::nullopt);
}

TEST(AppInformation, InstalledFileIsFoundBesideTheProgram)
{
    EXPECT_EQ(AppInformation::installed().text("CFBundleName"), QStringLiteral("Tolve Print Vaskel"));
    EXPECT_EQ(AppInformation::installed().text("VELKOAppLanguage"), std::nullopt);
    EXPECT_TRUE(std::filesystem::is_regular_file(AppInformation::installedFolder() / "Info.plist"));
    EXPECT_EQ(AppInformation::installedFolder().filename(), "tolve-print-vaskel");
}

} // namespace
} // namespace vaskel
