/*
 * Starts children with posix_spawn, configured by SpawnSetup, whose file actions and attributes
 * are destroyed when start returns. ChildProcess then owns the pid. isRunning polls with
 * waitpid(WNOHANG) and is the one place the status is recorded. signal sends only before reaping,
 * and the destructor hands any unreaped child to a detached waiting thread. ChildOutputPipe
 * supplies descriptors for the child's output, and the parent closes its write end after the
 * start.
 */
#include "base/child_process.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace vaskel {
namespace {

[[noreturn]] void throwSystemError(int error, const std::string& what)
{
    throw std::system_error(error, std::generic_category(), what);
}

// The pointers borrow the strings' buffers and the list ends with a null pointer, the form
// posix_spawn takes for argv and envp. The strings must outlive every use of the pointers.
std::vector<char*> nullTerminated(const std::vector<std::string>& texts)
{
    std::vector<char*> pointers;
    pointers.reserve(texts.size() + 1);
    for (const std::string& text : texts) {
        pointers.push_back(const_cast<char*>(text.c_str()));
    }
    pointers.push_back(nullptr);
    return pointers;
}

class SpawnSetup {
public:
    SpawnSetup(int standardOutput, int standardError)
    {
        check(::posix_spawn_file_actions_init(&actions_));
        check(::posix_spawnattr_init(&attributes_));
        // The child's standard input is opened on /dev/null, so any read there sees end of file at
        // once.
        check(::posix_spawn_file_actions_addopen(&actions_, STDIN_FILENO, "/dev/null", O_RDONLY, 0));
        // Copies made by dup2 do not carry close-on-exec, so a close-on-exec pipe end passed here
        // still reaches the child as its output.
        check(::posix_spawn_file_actions_adddup2(&actions_, standardOutput, STDOUT_FILENO));
        check(::posix_spawn_file_actions_adddup2(&actions_, standardError, STDERR_FILENO));
        // File actions run in the order added, so descriptors 1 and 2 are already duplicated when
        // everything from 3 up is closed.
        check(::posix_spawn_file_actions_addclosefrom_np(&actions_, STDERR_FILENO + 1));
        // Signal masks and ignored signals survive exec: a child that inherited a blocked or
        // ignored SIGTERM could not be asked to stop.
        sigset_t signals;
        // The empty set given as the mask unblocks every signal. The full set given to
        // setsigdefault resets every signal to its default action.
        sigemptyset(&signals);
        check(::posix_spawnattr_setsigmask(&attributes_, &signals));
        sigfillset(&signals);
        check(::posix_spawnattr_setsigdefault(&attributes_, &signals));
        // A session of its own has no terminal: a tool that the print scheduler asks for a
        // password would otherwise ask on the terminal the program was started from, and wait
        // there for an answer nobody gives.
        check(::posix_spawnattr_setflags(&attributes_,
                                         POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSID));
    }
    ~SpawnSetup()
    {
        ::posix_spawnattr_destroy(&attributes_);
        ::posix_spawn_file_actions_destroy(&actions_);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    const posix_spawn_file_actions_t* actions() const { return &actions_; }
    const posix_spawnattr_t* attributes() const { return &attributes_; }

private:
    // The posix_spawn functions return an error number instead of setting errno, so result itself
    // is the error reported.
    static void check(int result)
    {
        if (result != 0) {
            throwSystemError(result, "Cannot prepare a child process");
        }
    }

    posix_spawn_file_actions_t actions_{};
    posix_spawnattr_t attributes_{};
};

} // namespace

ChildOutputPipe::ChildOutputPipe()
{
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        throwSystemError(errno, "Cannot create a pipe");
    }
    readEnd_.reset(ends[0]);
    writeEnd_.reset(ends[1]);
}

void ChildOutputPipe::makeReadEndNonBlocking()
{
    // The current status flags are read first and O_NONBLOCK is added to them, so the others stay
    // as they were.
    const int flags = ::fcntl(readEnd(), F_GETFL);
    if (flags < 0 || ::fcntl(readEnd(), F_SETFL, flags | O_NONBLOCK) < 0) {
        throwSystemError(errno, "Cannot make a pipe non-blocking");
    }
}

void ChildOutputPipe::closeWriteEnd()
{
    writeEnd_.reset();
}

ChildProcess ChildProcess::start(const std::string& executablePath, const std::vector<std::string>& arguments,
                                 const std::vector<std::string>& environment, int standardOutput, int standardError)
{
    // The program's own path becomes argv[0], so the given arguments start at argv[1].
    std::vector<std::string> argumentVector{executablePath};
    argumentVector.insert(argumentVector.end(), arguments.begin(), arguments.end());
    const SpawnSetup setup(standardOutput, standardError);
    pid_t pid = -1;
    // The temporary pointer arrays last until the end of this full expression, which covers the
    // spawn. The environment is passed exactly as given, so the child inherits none of this
    // process's variables.
    const int result = ::posix_spawn(&pid, executablePath.c_str(), setup.actions(), setup.attributes(),
                                     nullTerminated(argumentVector).data(), nullTerminated(environment).data());
    if (result != 0) {
        throwSystemError(result, executablePath);
    }
    return ChildProcess(pid);
}

ChildProcess::~ChildProcess()
{
    if (reaped_) {
        return;
    }
    // The lambda captures the pid by value because the detached thread outlives this object.
    // waitpid is retried while it is interrupted.
    const auto reap = [pid = pid_] {
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
    };
    try {
        std::thread(reap).detach();
    } catch (const std::system_error&) {
        // No thread to spare: waiting here is better than leaving a zombie behind.
        reap();
    }
}

// The moved-from object is marked reaped, so its destructor neither waits nor starts a waiter, and
// its signal() sends nothing.
ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(other.pid_), reaped_(other.reaped_), terminationStatus_(other.terminationStatus_)
{
    other.reaped_ = true;
}

bool ChildProcess::isRunning()
{
    if (reaped_) {
        return false;
    }
    int status = 0;
    pid_t result;
    do {
        result = ::waitpid(pid_, &status, WNOHANG);
    } while (result < 0 && errno == EINTR);
    // A result of 0 means the child is still running. Any other result, including an error, marks
    // the child reaped, so it is never waited on or signalled again. After an error the status
    // stays empty.
    if (result == 0) {
        return true;
    }
    reaped_ = true;
    if (result == pid_) {
        // An exit code and a signal number share terminationStatus_. A child that exited with code
        // 15 and one ended by signal 15 report the same value.
        if (WIFEXITED(status)) {
            terminationStatus_ = WEXITSTATUS(status);
        } else if (WIFSIGNALED(status)) {
            terminationStatus_ = WTERMSIG(status);
        }
    }
    return false;
}

void ChildProcess::signal(int signalNumber)
{
    if (!reaped_) {
        ::kill(pid_, signalNumber);
    }
}

} // namespace vaskel
