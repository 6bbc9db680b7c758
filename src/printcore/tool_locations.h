// Where the printing system's tools and its scheduler are. The program always uses the fixed
// defaults below; no argument, environment variable or file can change them. Only code sets
// other values: the tests, to reach a private scheduler or a stand-in tool.
#pragma once

#include <string>
#include <vector>

namespace vaskel {

struct ToolLocations {
    std::string lpstat = "/usr/bin/lpstat";
    std::string lpoptions = "/usr/bin/lpoptions";
    std::string ipptool = "/usr/bin/ipptool";
    // The printing system's own read-only attribute query script for ipptool.
    std::string getPrinterAttributesTest = "/usr/share/cups/ipptool/get-printer-attributes.test";
    // "host" or "host:port" of the scheduler: the clients' CUPS_SERVER and the host of the
    // scheduler's printer addresses. Debian's scheduler listens on localhost.
    std::string schedulerAddress = "localhost";

    // The whole environment of every tool run, in this order: LC_ALL=C, LANG=C,
    // CUPS_SERVER=<schedulerAddress>, PATH=/usr/bin:/bin:/usr/sbin:/sbin. Nothing of this
    // program's own environment is passed on.
    std::vector<std::string> toolEnvironment() const;
};

} // namespace vaskel
