// Running another program as a child process: started from an absolute path with exactly the
// environment given, no standard input, and its output sent to descriptors of the caller's choice.
// The caller polls it without blocking and may signal it; every child is reaped, also one that
// its owner stops waiting for.
#pragma once

#include "base/file_descriptor.h"

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace vaskel {

// A pipe for a child's output. Both ends are close-on-exec, so children started by other threads
// at the same time inherit neither; each end is closed when the pipe is dropped, if not before.
class ChildOutputPipe {
public:
    // Throws std::system_error with the system's reason when no pipe can be made.
    ChildOutputPipe();

    // Makes reads from the read end return at once, with EAGAIN when nothing is there. Throws
    // std::system_error when the descriptor's flags cannot be read or set.
    void makeReadEndNonBlocking();

    // -1 once closed.
    int readEnd() const { return readEnd_.get(); }
    int writeEnd() const { return writeEnd_.get(); }

    // The parent closes its write end after the start, so that the read end reports end of file
    // once every child holding it has finished. Failures to close are ignored.
    void closeWriteEnd();

private:
    FileDescriptor readEnd_;
    FileDescriptor writeEnd_;
};

class ChildProcess {
public:
    // Starts `executablePath` (absolute; no search) with `arguments` after the program name and
    // exactly `environment` ("NAME=value" entries, nothing inherited). Standard input is the null
    // device; standard output and error are duplicates of the two descriptors (they may be the
    // same); no other descriptor of this process reaches the child, the child starts with no
    // blocked signals and every signal at its default action, and it runs in a session of its
    // own, without a controlling terminal to read from. Throws std::system_error naming
    // the path with the system's reason when the program cannot be started (missing, not
    // executable).
    static ChildProcess start(const std::string& executablePath, const std::vector<std::string>& arguments,
                              const std::vector<std::string>& environment, int standardOutput, int standardError);

    // A child that has not ended yet is handed to a background waiter that reaps it whenever it
    // ends, so it never lingers as a zombie. It is not signalled.
    ~ChildProcess();
    ChildProcess(ChildProcess&& other) noexcept;
    ChildProcess& operator=(ChildProcess&&) = delete;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return pid_; }

    // Whether the child is still running, without waiting. The first call that finds it ended
    // reaps it and records its status.
    bool isRunning();

    // Sends `signalNumber` while the child has not been reaped; once it has, its process id may
    // belong to another process and nothing is sent.
    void signal(int signalNumber);

    // Once the child has ended (isRunning() returned false): its exit code, or for a child ended
    // by a signal, the signal's number. Nothing while it is running or not yet found ended.
    std::optional<int> terminationStatus() const { return terminationStatus_; }

private:
    explicit ChildProcess(pid_t pid) : pid_(pid) {}

    pid_t pid_;
    bool reaped_ = false;
    std::optional<int> terminationStatus_;
};

} // namespace vaskel
