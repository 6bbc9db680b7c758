/*
 * Splits an operator's scheduler address into host and port, writes it back as an HTTP Host field,
 * and opens a blocking, unencrypted libcups connection limited in time. hostField puts back the
 * brackets that parse removes, for any host that contains a colon.
 */
#include "printcore/scheduler_connection.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <system_error>

namespace vaskel {

SchedulerAddress SchedulerAddress::parse(const std::string& address)
{
    const std::size_t colon = address.rfind(':');
    // Within an IPv6 address, or one of its colons when it has no brackets.
    const bool hostColon = colon == std::string::npos || address.find(']', colon) != std::string::npos
        || (!address.starts_with('[') && address.find(':') != colon);
    std::string host = address;
    int port = IPP_PORT;
    if (!hostColon) {
        const char* const end = address.data() + address.size();
        // The port counts only when the whole suffix is digits in range: "printer:abc" stays the
        // host, with port 631.
        const auto [stop, error] = std::from_chars(address.data() + colon + 1, end, port);
        if (error == std::errc() && stop == end && port > 0 && port <= 65535) {
            host.resize(colon);
        } else {
            port = IPP_PORT;
        }
    }
    if (host.size() >= 2 && host.starts_with('[') && host.ends_with(']')) {
        host = host.substr(1, host.size() - 2);
    }
    return {host, port};
}

std::string SchedulerAddress::hostField() const
{
    const std::string name = host.find(':') == std::string::npos ? host : "[" + host + "]";
    return name + ":" + std::to_string(port);
}

SchedulerConnection connectToScheduler(const SchedulerAddress& address, std::chrono::milliseconds timeLimit)
{
    // httpConnect2 takes an int of milliseconds, so a negative limit becomes 0 and a huge one
    // INT_MAX.
    const int milliseconds = int(std::clamp<std::chrono::milliseconds::rep>(timeLimit.count(), 0, INT_MAX));
    return SchedulerConnection(httpConnect2(address.host.c_str(), address.port, nullptr, AF_UNSPEC,
                                            HTTP_ENCRYPTION_NEVER, 1, milliseconds, nullptr),
                               &httpClose);
}

} // namespace vaskel
