// A connection to one CUPS scheduler by its address alone: neither CUPS_SERVER nor client.conf
// can point it elsewhere.
#pragma once

#include <cups/cups.h>

#include <chrono>
#include <memory>
#include <string>

namespace vaskel {

struct SchedulerAddress {
    std::string host;
    int port = IPP_PORT;

    // "host" or "host:port", an IPv6 address in brackets ("[::1]:631", "[::1]") or without
    // them and then without a port ("::1"); the host is held without brackets. A suffix after
    // the last ":" that is not a port number from 1 to 65535 stays part of the host, which then
    // has the default port.
    static SchedulerAddress parse(const std::string& address);

    // "host:port" as an HTTP Host field names the scheduler ("[host]:port" for an IPv6 address).
    std::string hostField() const;
};

using SchedulerConnection = std::unique_ptr<http_t, decltype(&httpClose)>;

// A blocking, unencrypted connection to `address` (a scheduler that asks for encryption refuses
// the request), giving up after `timeLimit`; holds nothing when it cannot be made. Requests make
// theirs through SchedulerDeadline::connect(), which gives it the time their deadline has left.
SchedulerConnection connectToScheduler(const SchedulerAddress& address, std::chrono::milliseconds timeLimit);

} // namespace vaskel
