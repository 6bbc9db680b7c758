/*
 * Runs a private CUPS scheduler for the tests in a temporary folder, optionally beside an
 * ippeveprinter simulator on its own D-Bus, and fills it with fixture queues and jobs. shared()
 * builds one sandbox per test program in a fixed order: the scheduler, then the simulator, then
 * the queues, then a check that every queue has its filters and takes PDF. Each daemon is started
 * under setpriv and kept in daemons_, with scheduler_ pointing at the scheduler's entry, and
 * stop() ends them newest first. Tools run one at a time through runTool, with their output
 * captured in the sandbox's log folder and a failure turned into an exception.
 */
#include "cups_sandbox.h"
#include "private_bus_config.h"
#include "test_files.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <cups/cups.h>
#include <fcntl.h>
#include <functional>
#include <map>
#include <netinet/in.h>
#include <stdexcept>
#include <string_view>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace vaskel::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The search path put into every child environment built in this file.
constexpr const char* toolPath = "PATH=/usr/bin:/bin:/usr/sbin:/sbin";

// Resolution and a cutting option as a large-format driver has them; the PageSize choices
// include a cut-sheet variant and every size has its PaperDimension.
constexpr const char* fixturePPD = R"PPD(*PPD-Adobe: "4.3"
*FormatVersion: "4.3"
*FileVersion: "1.0"
*LanguageVersion: English
*LanguageEncoding: ISOLatin1
*PCFileName: "VASKELFX.PPD"
*Manufacturer: "Canon"
*Product: "(imagePROGRAF iPF9400)"
*ModelName: "Canon iPF9400 Fixture"
*ShortNickName: "Canon iPF9400 Fixture"
*NickName: "Canon iPF9400 Fixture"
*PSVersion: "(3010.000) 0"
*LanguageLevel: "3"
*ColorDevice: True
*DefaultColorSpace: RGB
*FileSystem: False
*Throughput: "1"
*LandscapeOrientation: Plus90
*TTRasterizer: Type42
*OpenUI *PageSize/Page Size: PickOne
*OrderDependency: 10 AnySetup *PageSize
*DefaultPageSize: A4
*PageSize A4/A4: "<</PageSize[595 842]/ImagingBBox null>>setpagedevice"
*PageSize A4_CUT/A4 (cut sheet): "<</PageSize[595 842]/ImagingBBox null>>setpagedevice"
*PageSize Roll60x40/60 x 40 in roll: "<</PageSize[4320 2880]/ImagingBBox null>>setpagedevice"
*CloseUI: *PageSize
*OpenUI *PageRegion/Page Region: PickOne
*OrderDependency: 10 AnySetup *PageRegion
*DefaultPageRegion: A4
*PageRegion A4/A4: "<</PageSize[595 842]/ImagingBBox null>>setpagedevice"
*PageRegion A4_CUT/A4 (cut sheet): "<</PageSize[595 842]/ImagingBBox null>>setpagedevice"
*PageRegion Roll60x40/60 x 40 in roll: "<</PageSize[4320 2880]/ImagingBBox null>>setpagedevice"
*CloseUI: *PageRegion
*DefaultImageableArea: A4
*ImageableArea A4/A4: "12 12 583 830"
*ImageableArea A4_CUT/A4 (cut sheet): "12 12 583 830"
*ImageableArea Roll60x40/60 x 40 in roll: "12 12 4308 2868"
*DefaultPaperDimension: A4
*PaperDimension A4/A4: "595 842"
*PaperDimension A4_CUT/A4 (cut sheet): "595 842"
*PaperDimension Roll60x40/60 x 40 in roll: "4320 2880"
*OpenUI *Resolution/Output Resolution: PickOne
*OrderDependency: 20 AnySetup *Resolution
*DefaultResolution: 600dpi
*Resolution 300dpi/300 dpi: "<</HWResolution[300 300]>>setpagedevice"
*Resolution 600dpi/600 dpi: "<</HWResolution[600 600]>>setpagedevice"
*Resolution 1200dpi/1200 dpi: "<</HWResolution[1200 1200]>>setpagedevice"
*CloseUI: *Resolution
*OpenUI *CNCutMode/Cut Mode: PickOne
*OrderDependency: 30 AnySetup *CNCutMode
*DefaultCNCutMode: Manual
*CNCutMode Automatic/Automatic: ""
*CNCutMode Manual/Manual: ""
*CNCutMode Off/No cut: ""
*CloseUI: *CNCutMode
*DefaultFont: Courier
*Font Courier: Standard "(002.004S)" Standard ROM
)PPD";

// Custom page sizes as a roll printer's driver states them, up to LONGEST points long.
constexpr const char* customSizesPPD = R"PPD(*VariablePaperSize: True
*MaxMediaWidth: "4320"
*MaxMediaHeight: "LONGEST"
*HWMargins: 0 0 0 0
*CustomPageSize True: "pop pop pop <</PageSize[5 -2 roll]/ImagingBBox null>>setpagedevice"
*ParamCustomPageSize Width: 1 points 72 4320
*ParamCustomPageSize Height: 2 points 72 LONGEST
*ParamCustomPageSize WidthOffset: 3 points 0 0
*ParamCustomPageSize HeightOffset: 4 points 0 0
*ParamCustomPageSize Orientation: 5 int 0 0
)PPD";

// Answers once the simulator serves Get-Printer-Attributes. Only printer-state is asked for: with
// an attribute file the simulator lists document-format-supported twice, which ipptool's full
// check rejects.
constexpr const char* readyTest = R"({
  NAME "printer answers"
  OPERATION Get-Printer-Attributes
  GROUP operation
  ATTR charset attributes-charset utf-8
  ATTR naturalLanguage attributes-natural-language en
  ATTR uri printer-uri $uri
  ATTR keyword requested-attributes printer-state
  STATUS successful-ok
  EXPECT printer-state
}
)";

// What the scheduler has logged: nothing until it logs its first error.
std::string schedulerErrors(const fs::path& folder)
{
    const fs::path log = folder / "log/error_log";
    return fs::exists(log) ? fileBytes(log) : std::string();
}

// A port that was free a moment ago, chosen by the kernel so that parallel test programs do not
// collide.
int freePort()
{
    // Binding port 0 on the loopback address lets the kernel pick a free port, which getsockname
    // then reads back. The socket is closed at once, so the port is only likely to stay free.
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The checks run in order: bind runs only on a created socket, and getsockname only after a
    // successful bind.
    const bool bound = socket >= 0 && ::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
        && ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) == 0;
    // errno is saved before close can overwrite it, so the message names the socket, bind or
    // getsockname failure.
    const int error = errno;
    if (socket >= 0) {
        ::close(socket);
    }
    if (!bound) {
        throw std::runtime_error(std::string("cannot pick a free port: ") + std::strerror(error));
    }
    // sin_port is in network byte order, so it is converted before being returned.
    return ntohs(address.sin_port);
}

void waitForEnd(ChildProcess& process)
{
    while (process.isRunning()) {
        std::this_thread::sleep_for(5ms);
    }
}

// Sends SIGTERM and polls every 10 ms. After 5 s it sends SIGKILL and then waits, with no limit,
// for the process to end.
void stopProcess(ChildProcess& process)
{
    process.signal(SIGTERM);
    const auto end = std::chrono::steady_clock::now() + 5s;
    while (process.isRunning()) {
        if (std::chrono::steady_clock::now() >= end) {
            process.signal(SIGKILL);
            waitForEnd(process);
            return;
        }
        std::this_thread::sleep_for(10ms);
    }
}

// Polls `ready` every 20 ms for up to 10 s while `daemon` runs.
bool waitUntil(ChildProcess& daemon, const std::function<bool()>& ready)
{
    // At 20 ms a turn, 10 s gives about 500 polls. `ready` is tried before the liveness check, so
    // a condition met just as the daemon ends still counts. Otherwise, a daemon that has ended
    // gives false at once instead of waiting out the time.
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < end) {
        if (ready()) {
            return true;
        }
        if (!daemon.isRunning()) {
            return false;
        }
        std::this_thread::sleep_for(20ms);
    }
    return false;
}

// The Debian package of every program the sandbox runs, to name in the message when one is missing.
const std::map<std::string, std::string> programPackages{
    {"/usr/sbin/cupsd", "cups-daemon"},
    {"/usr/bin/lp", "cups-client"},
    {"/usr/bin/lpstat", "cups-client"},
    {"/usr/bin/lpoptions", "cups-client"},
    {"/usr/sbin/lpadmin", "cups-client"},
    {"/usr/sbin/cupsaccept", "cups-client"},
    {"/usr/sbin/cupsdisable", "cups-client"},
    {"/usr/sbin/cupsenable", "cups-client"},
    {"/usr/sbin/cupsreject", "cups-client"},
    {"/usr/bin/ipptool", "cups-ipp-utils"},
    {"/usr/sbin/ippeveprinter", "cups-ipp-utils"},
    {"/usr/bin/dbus-daemon", "dbus-daemon"},
    {"/usr/bin/setpriv", "util-linux"},
};

// The scheduler's own filters, which Debian ships apart from it.
const std::map<std::string, std::string> filterPackages{
    {"commandtops", "cups-core-drivers"}, {"gziptoany", "cups-core-drivers"}, {"pstops", "cups-core-drivers"}};

// Looks `key` up in `packages` to name what to install, e.g. "/usr/bin/lp is missing: install
// Debian's cups-client package (tools/debian-packages.txt lists it)". A key not in the map leaves
// just "PATH is missing".
std::string missingProgram(const std::string& path, const std::map<std::string, std::string>& packages,
                           const std::string& key)
{
    const auto package = packages.find(key);
    return path + " is missing"
        + (package == packages.end() ? std::string()
                                     : ": install Debian's " + package->second
                               + " package (tools/debian-packages.txt lists it)");
}

void requireProgram(const std::string& path)
{
    // X_OK asks whether this process may run the path. A missing or non-runnable program stops the
    // test with the package to install.
    if (::access(path.c_str(), X_OK) != 0) {
        throw std::runtime_error(missingProgram(path, programPackages, path));
    }
}

// The filter programs that the scheduler's `log` reports missing for `queue`, each on a line
// "E [time] QUEUE: File \"PATH\" not available: REASON".
std::string missingFilters(const std::string& log, const std::string& queue)
{
    // The scheduler's log escapes the quotes around the path with backslashes, so the marker ends
    // in backslash-quote. For a queue Q and the line `Q: File \"/x/pstops\" not available`, the
    // path is /x/pstops, and its file name pstops gives the cups-core-drivers hint.
    const std::string marker = "] " + queue + ": File \\\"";
    std::string found;
    // Searching again from one past each hit finds every matching line.
    for (std::size_t at = log.find(marker); at != std::string::npos; at = log.find(marker, at + 1)) {
        const std::size_t start = at + marker.size();
        const std::size_t end = log.find("\\\"", start);
        // The closing quote must come before the line ends. On a last line with no newline, find
        // returns npos, which any found quote lies before.
        if (end != std::string::npos && end < log.find('\n', start)) {
            const std::string path = log.substr(start, end - start);
            found += "\n" + missingProgram(path, filterPackages, fs::path(path).filename().string());
        }
    }
    // When no line matches, the whole log is given instead, so the failure still shows what the
    // scheduler said.
    return found.empty() ? "\nThe scheduler's log names none:\n" + log : found;
}

// One queue as CUPS-Get-Printers reports it: its name, its printer-state-reasons keywords and its
// document-format-supported types.
struct QueueState {
    std::string name;
    std::vector<std::string> reasons;
    std::vector<std::string> formats;
};

// Every queue of the scheduler listening on localhost:`port`, as it reports them.
std::vector<QueueState> queueStates(int port)
{
    // Connects over TCP with a 30 s timeout. The deleters close the connection and free the
    // response on every path, including the throws.
    const std::unique_ptr<http_t, decltype(&httpClose)> connection(
        httpConnect2("localhost", port, nullptr, AF_UNSPEC, HTTP_ENCRYPTION_IF_REQUESTED, 1, 30000, nullptr), &httpClose);
    if (!connection) {
        throw std::runtime_error("cannot reach the test scheduler");
    }
    ipp_t* request = ippNewRequest(IPP_OP_CUPS_GET_PRINTERS);
    // Only the three attributes read below are asked for.
    static const char* const requested[] = {"printer-name", "printer-state-reasons", "document-format-supported"};
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 3, nullptr, requested);
    // cupsDoRequest takes ownership of the request and frees it, so only the response needs a
    // deleter.
    const std::unique_ptr<ipp_t, decltype(&ippDelete)> response(cupsDoRequest(connection.get(), request, "/"),
                                                                &ippDelete);
    // Status codes above IPP_STATUS_OK_CONFLICTING lie outside the successful range, so they count
    // as failure even when a response came back.
    if (!response || cupsLastError() > IPP_STATUS_OK_CONFLICTING) {
        throw std::runtime_error(std::string("the test scheduler does not list its queues: ") + cupsLastErrorString());
    }
    std::vector<QueueState> queues;
    bool inQueue = false;
    // Set while inside a queue's printer-group attributes, so the first attribute of each group
    // opens a new QueueState.
    for (ipp_attribute_t* attribute = ippFirstAttribute(response.get()); attribute != nullptr;
         attribute = ippNextAttribute(response.get())) {
        const char* const name = ippGetName(attribute);
        // Each queue's attributes form one group; a nameless attribute separates two.
        if (name == nullptr || ippGetGroupTag(attribute) != IPP_TAG_PRINTER) {
            inQueue = false;
            continue;
        }
        if (!inQueue) {
            queues.emplace_back();
            inQueue = true;
        }
        std::vector<std::string> values;
        for (int index = 0; index < ippGetCount(attribute); ++index) {
            values.emplace_back(ippGetString(attribute, index, nullptr));
        }
        const std::string_view field = name;
        // The name is taken from the first value, and only when one exists. Attributes other than
        // these three are ignored.
        if (field == "printer-name" && !values.empty()) {
            queues.back().name = values.front();
        } else if (field == "printer-state-reasons") {
            queues.back().reasons = values;
        } else if (field == "document-format-supported") {
            queues.back().formats = values;
        }
    }
    return queues;
}

} // namespace

CupsSandbox::CupsSandbox(fs::path folder) : folder_(std::move(folder)) {}

// stop() ends every daemon before the folder goes. Errors from removing the folder are ignored so
// the destructor cannot throw.
CupsSandbox::~CupsSandbox()
{
    stop();
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
}

CupsSandbox& CupsSandbox::shared()
{
    static std::string failure;
    // Built once per program by a static initialiser. A failed build stores its message and leaves
    // the pointer null, so this call and every later one throw the same error without retrying.
    static const std::unique_ptr<CupsSandbox> sandbox = []() -> std::unique_ptr<CupsSandbox> {
        try {
            std::unique_ptr<CupsSandbox> started = startWithSimulator();
            started->addQueues();
            started->requireQueueFilters();
            return started;
        } catch (const std::exception& error) {
            failure = error.what();
            return nullptr;
        }
    }();
    if (!sandbox) {
        throw std::runtime_error("The test scheduler did not start: " + failure);
    }
    return *sandbox;
}

std::unique_ptr<CupsSandbox> CupsSandbox::startEmpty(const fs::path& serverBin)
{
    // mkdtemp replaces the XXXXXX in the buffer in place and creates the folder with mode 0700,
    // which startScheduler then widens.
    std::string buffer = (fs::temp_directory_path() / "vaskel-cups-XXXXXX").string();
    if (::mkdtemp(buffer.data()) == nullptr) {
        throw std::runtime_error("mkdtemp: " + std::string(std::strerror(errno)));
    }
    // The sandbox owns the folder from here, so if the scheduler fails to start, the unique_ptr's
    // destruction still stops what ran and removes the folder.
    std::unique_ptr<CupsSandbox> sandbox(new CupsSandbox(buffer));
    sandbox->startScheduler(serverBin);
    return sandbox;
}

std::unique_ptr<CupsSandbox> CupsSandbox::startWithSimulator(const std::string& simulatorAttributes)
{
    std::unique_ptr<CupsSandbox> sandbox = startEmpty();
    sandbox->startPrinterSimulator(simulatorAttributes);
    return sandbox;
}

void CupsSandbox::stop()
{
    // Daemons end in reverse start order: the simulator before its bus, and both before the
    // scheduler.
    while (!daemons_.empty()) {
        stopProcess(daemons_.back());
        daemons_.pop_back();
    }
    // scheduler_ points into daemons_, so it is cleared along with them.
    scheduler_ = nullptr;
}

std::string CupsSandbox::schedulerAddress() const
{
    return "localhost:" + std::to_string(schedulerPort_);
}

// Empty when no simulator was started, since printerPort_ is then 0.
std::string CupsSandbox::printerURI() const
{
    return printerPort_ == 0 ? std::string() : "ipp://localhost:" + std::to_string(printerPort_) + "/ipp/print";
}

// CUPS_SERVER tells the tools which scheduler to use, either host:port or the socket path. The C
// locale keeps their output in English, which the lpstat check in launchScheduler matches.
std::vector<std::string> CupsSandbox::clientEnvironment(const std::string& server) const
{
    return {"CUPS_SERVER=" + server, "LC_ALL=C", "LANG=C", toolPath};
}

ChildProcess CupsSandbox::launch(const std::vector<std::string>& command, const std::vector<std::string>& environment,
                                 const std::string& logName) const
{
    requireProgram(command.front());
    const std::string log = (folder_ / "log" / logName).string();
    // Each launch truncates log/`logName`, so a name reused by a later run, as tool.out is, holds
    // only that run's output. The file serves as both stdout and stderr.
    const int logFile = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (logFile < 0) {
        throw std::runtime_error("cannot open " + log + ": " + std::strerror(errno));
    }
    // The parent's copy of the descriptor is closed whether the start succeeds or throws.
    try {
        ChildProcess process = ChildProcess::start(command.front(), {command.begin() + 1, command.end()}, environment,
                                                   logFile, logFile);
        ::close(logFile);
        return process;
    } catch (...) {
        ::close(logFile);
        throw;
    }
}

ChildProcess& CupsSandbox::startDaemon(const std::vector<std::string>& command, const std::vector<std::string>& environment,
                                       const std::string& logName)
{
    // launch checks only the command's first word, which becomes setpriv, so the daemon itself is
    // checked here.
    requireProgram(command.front());
    // Should the test program die without stopping it, the kernel tells the daemon to end.
    std::vector<std::string> guarded{"/usr/bin/setpriv", "--pdeathsig", "TERM", "--"};
    guarded.insert(guarded.end(), command.begin(), command.end());
    // setpriv replaces itself with the daemon, so the process kept is the daemon. The reference
    // returned points at its entry in daemons_.
    return daemons_.emplace_back(launch(guarded, environment, logName));
}

std::string CupsSandbox::runTool(const std::string& executablePath, const std::vector<std::string>& arguments) const
{
    std::vector<std::string> command{executablePath};
    command.insert(command.end(), arguments.begin(), arguments.end());
    // Talks to this sandbox's scheduler over TCP and waits for the tool to end; its output and
    // errors land together in tool.out.
    ChildProcess tool = launch(command, clientEnvironment(schedulerAddress()), "tool.out");
    waitForEnd(tool);
    const std::string output = fileBytes(folder_ / "log" / "tool.out");
    // A non-zero status throws with the whole command line and what it printed, e.g.
    // "/usr/sbin/lpadmin -p Q ... failed: " followed by the output.
    if (tool.terminationStatus() != 0) {
        std::string line;
        for (const std::string& part : command) {
            line += part + ' ';
        }
        throw std::runtime_error(line + "failed: " + output);
    }
    return output;
}

void CupsSandbox::startScheduler(const fs::path& serverBin)
{
    ::chmod(folder_.c_str(), 0755); // cupsd's filters and backends run as lp
    // The folders that the two configuration files below point the scheduler at.
    for (const char* sub : {"etc", "spool/tmp", "cache", "state", "log", "run", "jobs"}) {
        fs::create_directories(folder_ / sub);
    }
    // Chosen before the configuration is written, since cupsd.conf names the port.
    schedulerPort_ = freePort();
    const std::string root = folder_.string();
    const std::string socket = root + "/run/cups.sock";
    writeFile(folder_ / "etc/cups-files.conf",
              "ServerRoot " + root + "/etc\nRequestRoot " + root + "/spool\nTempDir " + root + "/spool/tmp\n"
              "CacheDir " + root + "/cache\nStateDir " + root + "/state\nErrorLog " + root + "/log/error_log\n"
              "AccessLog " + root + "/log/access_log\nPageLog " + root + "/log/page_log\n"
              "DataDir /usr/share/cups\nServerBin " + serverBin.string() + "\nUser lp\nGroup lp\nSystemGroup root\n"
              "FileDevice Yes\nSandboxing Relaxed\n");
    // Listens both on the loopback port and on a socket in run/. The Location blocks allow every
    // client on / and /admin.
    writeFile(folder_ / "etc/cupsd.conf",
              "Listen localhost:" + std::to_string(schedulerPort_) + "\nListen " + socket + "\n"
              "Browsing No\nWebInterface No\n"
              "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
              "<Location /admin>\n  Order allow,deny\n  Allow all\n</Location>\n"
              "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n");
    // cupsd -t only tests the two files and exits, so a bad configuration fails here with cupsd's
    // message rather than as a scheduler that never answers.
    runTool("/usr/sbin/cupsd", {"-t", "-c", root + "/etc/cupsd.conf", "-s", root + "/etc/cups-files.conf"});
    launchScheduler();
}

void CupsSandbox::restartScheduler()
{
    // The scheduler is found by address among the daemons; once it has been stopped, there is no
    // match.
    const auto running = std::find_if(daemons_.begin(), daemons_.end(),
                                      [this](const ChildProcess& daemon) { return &daemon == scheduler_; });
    if (running == daemons_.end()) {
        throw std::runtime_error("the test scheduler is not running");
    }
    // Stopped and removed before the relaunch, which reuses the same configuration, port and
    // socket.
    stopProcess(*running);
    daemons_.erase(running);
    scheduler_ = nullptr;
    launchScheduler();
}

void CupsSandbox::launchScheduler()
{
    const std::string root = folder_.string();
    const std::string socket = root + "/run/cups.sock";
    // The error log's length before this start, so that only lines written from now on are
    // checked. On a restart, the log already holds the first start's lines.
    const std::size_t loggedBefore = schedulerErrors(folder_).size();
    ChildProcess& cupsd = startDaemon(
        {"/usr/sbin/cupsd", "-f", "-c", root + "/etc/cupsd.conf", "-s", root + "/etc/cups-files.conf"},
        {toolPath, "LC_ALL=C", "LANG=C"}, "cupsd.out");
    scheduler_ = &cupsd;
    // The socket is this scheduler's own; the port might, in a rare race, be another's.
    const bool running = waitUntil(cupsd, [&] {
        ChildProcess lpstat = launch({"/usr/bin/lpstat", "-r"}, clientEnvironment(socket), "lpstat-r.out");
        waitForEnd(lpstat);
        return fileBytes(folder_ / "log/lpstat-r.out").find("scheduler is running") != std::string::npos;
    });
    const std::string log = schedulerErrors(folder_);
    // What this start logged, unless the log was rotated meanwhile.
    const std::string errors = log.size() >= loggedBefore ? log.substr(loggedBefore) : log;
    // A scheduler can answer on its socket yet have lost its port to another process, which its
    // log reports as a listen socket it could not open. Either failure throws with cupsd's output
    // and the new log lines.
    if (!running || errors.find("Unable to open listen socket") != std::string::npos) {
        throw std::runtime_error("cupsd did not start:\n" + fileBytes(folder_ / "log/cupsd.out") + errors);
    }
}

void CupsSandbox::startPrinterSimulator(const std::string& extraAttributes)
{
    const std::string root = folder_.string();
    printerPort_ = freePort();
    // ippeveprinter gives up without a D-Bus system bus for its DNS-SD client; a private empty
    // bus will do, and with no avahi-daemon on it nothing is advertised.
    writeFile(folder_ / "etc/dbus.conf", privateBusConfig(root + "/run/dbus.sock"));
    ChildProcess& bus = startDaemon(
        {"/usr/bin/dbus-daemon", "--config-file=" + root + "/etc/dbus.conf", "--nofork", "--nopidfile"}, {toolPath},
        "dbus.out");
    // The bus counts as up once its socket file exists.
    if (!waitUntil(bus, [&] { return fs::exists(folder_ / "run/dbus.sock"); })) {
        throw std::runtime_error("dbus-daemon did not start:\n" + fileBytes(folder_ / "log/dbus.out"));
    }

    // PRINTER_PROFILE chooses the simulated printer: unset or empty means default, roll60 loads an
    // attribute file from the test support folder, and any other value throws.
    const char* profileVariable = std::getenv("PRINTER_PROFILE");
    const std::string profile = profileVariable == nullptr || *profileVariable == '\0' ? "default" : profileVariable;
    const std::string formats = "application/pdf,image/jpeg,image/pwg-raster";
    // The simulator listens on its own free port on localhost and keeps its jobs in the sandbox's
    // jobs folder.
    std::vector<std::string> printer{"/usr/sbin/ippeveprinter", "-p", std::to_string(printerPort_), "-n", "localhost",
                                     "-r", "off", "-k", "-c", "/bin/true", "-d", root + "/jobs"};
    // With -a the simulator refuses -f and lists only its raster formats, so the document formats
    // go in front of an attribute file.
    const auto withAttributes = [&](const std::string& attributes, const std::string& name) {
        // The attribute file starts with the document formats, then the profile's attributes, then
        // the caller's extra ones.
        writeFile(folder_ / "etc/printer.attrs",
                  "ATTR mimeMediaType document-format-supported " + formats + "\n" + attributes + extraAttributes);
        printer.insert(printer.end(), {"-a", root + "/etc/printer.attrs", name});
    };
    // The default profile with no extra attributes uses -f alone for the formats. Any extras need
    // an attribute file, so default with extras becomes a file of the format line plus the extras.
    if (profile == "default" && extraAttributes.empty()) {
        printer.insert(printer.end(), {"-f", formats, "Sandbox Printer"});
    } else if (profile == "default") {
        withAttributes({}, "Sandbox Printer");
    } else if (profile == "roll60") {
        withAttributes(fileBytes(fs::path(VASKEL_TEST_SUPPORT_DIR) / "roll60-printer.attrs"), "Sandbox Roll60");
    } else {
        throw std::runtime_error("unknown PRINTER_PROFILE " + profile + " (known: default, roll60)");
    }
    // The simulator reaches the private bus through DBUS_SYSTEM_BUS_ADDRESS.
    ChildProcess& simulator
        = startDaemon(printer, {toolPath, "DBUS_SYSTEM_BUS_ADDRESS=unix:path=" + root + "/run/dbus.sock"}, "printer.out");
    writeFile(folder_ / "etc/ready.test", readyTest);
    // Ready once ipptool, with a 2 s timeout, gets successful-ok and a printer-state back; exit
    // status 0 means the test passed.
    const bool answering = waitUntil(simulator, [&] {
        ChildProcess ipptool = launch({"/usr/bin/ipptool", "-q", "-T", "2", printerURI(), root + "/etc/ready.test"},
                                      {toolPath}, "ipptool.out");
        waitForEnd(ipptool);
        return ipptool.terminationStatus() == 0;
    });
    const std::string log = fileBytes(folder_ / "log/printer.out");
    // A bad attribute file is only reported, and the rest of it dropped.
    if (!answering || log.find(" of line ") != std::string::npos || log.find(" on line ") != std::string::npos) {
        throw std::runtime_error("ippeveprinter did not start:\n" + log);
    }
}

void CupsSandbox::addQueues()
{
    const std::string job = (folder_ / "job.txt").string();
    writeFile(job, "a job that never prints\n");
    // The four PPD queues all print to the simulator using fixturePPD.
    for (const char* queue : {ppdQueue, disabledQueue, photoQueue, nonAsciiQueue}) {
        addFixtureQueue(queue);
    }
    // A raw queue whose device discards everything.
    runTool("/usr/sbin/lpadmin", {"-p", rawQueue, "-E", "-v", "file:///dev/null"});
    // An IPP Everywhere queue, for which lpadmin -m everywhere builds the driver from the
    // simulator's answers.
    runTool("/usr/sbin/lpadmin", {"-p", everywhereQueue, "-E", "-v", printerURI(), "-m", "everywhere"});
    // Stops the queue, with a message, so jobs sent to it stay pending.
    runTool("/usr/sbin/cupsdisable", {"-r", disabledMessage, disabledQueue});
    // The raw queue then refuses new jobs, with its own reason.
    runTool("/usr/sbin/cupsreject", {"-r", rejectingReason, rawQueue});
    // Held jobs, and a disabled queue's pending one, stay in the list and never reach a device.
    runTool("/usr/bin/lp", {"-d", ppdQueue, "-H", "hold", "-o", "raw", job});
    // photoQueue gets two held jobs; the other queues get one each.
    runTool("/usr/bin/lp", {"-d", photoQueue, "-H", "hold", "-o", "raw", job});
    runTool("/usr/bin/lp", {"-d", photoQueue, "-H", "hold", "-o", "raw", job});
    runTool("/usr/bin/lp", {"-d", nonAsciiQueue, "-H", "hold", "-o", "raw", job});
    // Not held: this job stays pending only because its queue was disabled above, so that step
    // must come first.
    runTool("/usr/bin/lp", {"-d", disabledQueue, "-o", "raw", job});
}

// Unlike addQueues' raw queue, this one is enabled and accepting, and sends jobs to the simulator
// with no PPD.
void CupsSandbox::addAcceptingRawQueue(const std::string& name) const
{
    if (printerPort_ == 0) {
        throw std::runtime_error("a raw queue on the printer simulator needs a sandbox with the simulator");
    }
    runTool("/usr/sbin/lpadmin", {"-p", name, "-E", "-v", printerURI()});
}

void CupsSandbox::addFixtureQueue(const std::string& name) const
{
    addSimulatorQueue(name, "fixture.ppd", fixturePPD);
}

void CupsSandbox::addPassThroughQueue(const std::string& name) const
{
    // The one filter of the queue is none at all: a PDF goes to the backend as it is.
    addSimulatorQueue(name, "pass-through.ppd", std::string(fixturePPD) + "*cupsFilter2: \"application/pdf application/pdf 0 -\"\n");
}

void CupsSandbox::addLongestPageQueue(const std::string& name, int longestPoints) const
{
    std::string customSizes = customSizesPPD;
    const std::string longest = std::to_string(longestPoints);
    // Replaces each LONGEST (7 characters) with the number. Searching again from the same place is
    // enough, since digits never contain the word. For 7200, MaxMediaHeight and the height limit
    // both read 7200, and the file is saved as longest-page-7200.ppd.
    for (std::size_t at = customSizes.find("LONGEST"); at != std::string::npos; at = customSizes.find("LONGEST", at)) {
        customSizes.replace(at, 7, longest);
    }
    // The custom-size lines go after the fixture PPD's own sizes.
    addSimulatorQueue(name, "longest-page-" + longest + ".ppd", fixturePPD + customSizes);
}

void CupsSandbox::addSimulatorQueue(const std::string& name, const std::string& ppdName, const std::string& ppdText) const
{
    if (printerPort_ == 0) {
        throw std::runtime_error("a queue on the printer simulator needs a sandbox with the simulator");
    }
    // The PPD is written under etc/ and handed to lpadmin with -P.
    const fs::path ppd = folder_ / "etc" / ppdName;
    writeFile(ppd, ppdText);
    runTool("/usr/sbin/lpadmin", {"-p", name, "-E", "-v", printerURI(), "-P", ppd.string()});
}

void CupsSandbox::setQueueAttributes(const std::string& queue, const std::string& attributes) const
{
    const fs::path test = folder_ / "etc" / ("modify-" + queue + ".test");
    // `attributes` goes into the printer group as ipptool ATTR lines, each ending in a newline
    // because STATUS follows directly. $uri expands to the queue URI given on the command line.
    writeFile(test, "{\nOPERATION CUPS-Add-Modify-Printer\nGROUP operation\n"
                    "ATTR charset attributes-charset utf-8\nATTR language attributes-natural-language en\n"
                    "ATTR uri printer-uri $uri\nGROUP printer\n"
                        + attributes + "STATUS successful-ok\n}\n");
    runTool("/usr/bin/ipptool", {"-T", "3", "ipp://" + schedulerAddress() + "/printers/" + queue, test.string()});
}

void CupsSandbox::printRawJob(const std::string& queue, const std::string& text) const
{
    const fs::path job = folder_ / ("raw-job-" + queue + ".txt");
    writeFile(job, text);
    runTool("/usr/bin/lp", {"-d", queue, "-o", "raw", job.string()});
    // Waits until lpstat -o lists no job for the queue: up to 500 polls 20 ms apart, plus each
    // lpstat run's own time, before giving up.
    for (int attempt = 0; attempt < 500; ++attempt) {
        if (runTool("/usr/bin/lpstat", {"-o", queue}).empty()) {
            return;
        }
        std::this_thread::sleep_for(20ms);
    }
    throw std::runtime_error("the raw job on " + queue + " did not end");
}

void CupsSandbox::requireQueueFilters() const
{
    // The error log is read once, before the queues are asked, and is searched for any queue that
    // reports a missing filter.
    const std::string errors = schedulerErrors(folder_);
    for (const QueueState& queue : queueStates(schedulerPort_)) {
        // cups-missing-filter-warning among a queue's state reasons means a filter it needs is
        // absent; the log then names which one.
        if (std::find(queue.reasons.begin(), queue.reasons.end(), "cups-missing-filter-warning") != queue.reasons.end()) {
            throw std::runtime_error("the test scheduler's queue " + queue.name + " lacks a filter program:"
                                     + missingFilters(errors, queue.name));
        }
        // Every queue must take application/pdf, so a queue left without the PDF filters fails the
        // sandbox's start rather than a later print test.
        if (std::find(queue.formats.begin(), queue.formats.end(), "application/pdf") == queue.formats.end()) {
            throw std::runtime_error("the test scheduler's queue " + queue.name
                                     + " cannot take PDF documents: the CUPS filters that convert them are missing "
                                       "(Debian's cups-filters and cups-core-drivers packages, listed in "
                                       "tools/debian-packages.txt)");
        }
    }
}

} // namespace vaskel::testing
