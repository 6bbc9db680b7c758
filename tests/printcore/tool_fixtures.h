// Tools for the inspection tests: the real ones aimed at the private scheduler, and small shell
// scripts standing in for them where a real tool cannot be made to misbehave (hang, ignore
// SIGTERM, print too much or invalid UTF-8).
#pragma once

#include "cups_sandbox.h"
#include "printcore/inspection_result.h"
#include "printcore/tool_locations.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>

namespace vaskel {

// Lets GoogleTest show results in failure messages.
inline void PrintTo(const InspectionResult& result, std::ostream* out)
{
    *out << "{\"" << result.output.left(200).toStdString() << "\", exit "
         << (result.exitStatus ? std::to_string(*result.exitStatus) : "none") << (result.timedOut ? ", timed out" : "")
         << (result.outputTruncated ? ", truncated" : "") << "}";
}

// The program's tools, talking to `sandbox`'s scheduler.
inline ToolLocations sandboxTools(const testing::CupsSandbox& sandbox)
{
    ToolLocations tools;
    tools.schedulerAddress = sandbox.schedulerAddress();
    return tools;
}

class FakeTools {
public:
    std::filesystem::path path(const std::string& name) const
    {
        return std::filesystem::path(folder_.path().toStdString()) / name;
    }

    // An executable /bin/sh script `name` running `body`. It first writes its process id to
    // "<name>.pid" (a body that execs keeps that id), for pidOf().
    std::string script(const std::string& name, const std::string& body) const
    {
        const std::filesystem::path file = path(name);
        std::ofstream(file, std::ios::trunc) << "#!/bin/sh\necho $$ >'" << file.string() << ".pid'\n" << body << "\n";
        std::filesystem::permissions(file, std::filesystem::perms::owner_all);
        return file.string();
    }

    // The process id the script `name` last ran as.
    pid_t pidOf(const std::string& name) const
    {
        pid_t pid = 0;
        std::ifstream(path(name).string() + ".pid") >> pid;
        return pid;
    }

    // Waits up to 10 s for the file `name` to appear.
    bool waitFor(const std::string& name) const
    {
        for (int turn = 0; turn < 1000 && !std::filesystem::exists(path(name)); ++turn) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return std::filesystem::exists(path(name));
    }

private:
    QTemporaryDir folder_;
};

// The script `name` ran and its process was reaped: it is no child of ours any more, neither
// running nor a zombie.
inline void expectReaped(const FakeTools& tools, const std::string& name)
{
    const pid_t pid = tools.pidOf(name);
    ASSERT_GT(pid, 0) << name << " did not run";
    errno = 0;
    EXPECT_EQ(::waitpid(pid, nullptr, WNOHANG), -1) << name;
    EXPECT_EQ(errno, ECHILD) << name;
}

} // namespace vaskel
