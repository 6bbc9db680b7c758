// The private scheduler must refuse to start without what its queues need, naming it, rather than
// let a test fail later on a state reason it did not expect.
#include "cups_sandbox.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <filesystem>
#include <set>
#include <stdexcept>
#include <string>

namespace vaskel {
namespace {

namespace fs = std::filesystem;
using testing::CupsSandbox;

std::string failureOf(const CupsSandbox& sandbox)
{
    try {
        sandbox.requireQueueFilters();
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return "no error";
}

// Debian's filters and backends in `folder`, but for the filters `leftOut`.
fs::path serverBinWithout(const QTemporaryDir& folder, const std::set<std::string>& leftOut)
{
    const fs::path serverBin = fs::path(folder.path().toStdString()) / "cups";
    fs::create_directories(serverBin / "filter");
    for (const fs::directory_entry& entry : fs::directory_iterator("/usr/lib/cups")) {
        if (entry.path().filename() != "filter") {
            fs::create_directory_symlink(entry.path(), serverBin / entry.path().filename());
        }
    }
    for (const fs::directory_entry& entry : fs::directory_iterator("/usr/lib/cups/filter")) {
        if (!leftOut.contains(entry.path().filename())) {
            fs::create_symlink(entry.path(), serverBin / "filter" / entry.path().filename());
        }
    }
    // The scheduler runs filters as lp.
    fs::permissions(folder.path().toStdString(), fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
    return serverBin;
}

TEST(CupsSandboxTest, AQueueWithoutItsFiltersStopsTheSandboxNamingThem)
{
    const std::string ppd = (CupsSandbox::shared().folder() / "etc/fixture.ppd").string();
    EXPECT_EQ(failureOf(CupsSandbox::shared()), "no error");
    struct Case {
        std::set<std::string> leftOut;
        ::testing::Matcher<std::string> failure;
    };
    const Case cases[] = {
        // Every PostScript queue needs commandtops; the scheduler itself reports it missing.
        {{"commandtops"},
         ::testing::AllOf(::testing::HasSubstr("queue Driver "), ::testing::HasSubstr("/filter/commandtops is missing"),
                          ::testing::HasSubstr("cups-core-drivers"))},
        // Without these the scheduler reports nothing, and only a PDF job would fail.
        {{"pdftopdf", "pdftops"},
         ::testing::AllOf(::testing::HasSubstr("queue Driver cannot take PDF documents"),
                          ::testing::HasSubstr("cups-filters"))},
    };
    for (const Case& testCase : cases) {
        const QTemporaryDir folder;
        const std::unique_ptr<CupsSandbox> sandbox = CupsSandbox::startEmpty(serverBinWithout(folder, testCase.leftOut));
        sandbox->runTool("/usr/sbin/lpadmin", {"-p", "Driver", "-E", "-v", "file:///dev/null", "-P", ppd});
        EXPECT_THAT(failureOf(*sandbox), testCase.failure);
    }
}

} // namespace
} // namespace vaskel
