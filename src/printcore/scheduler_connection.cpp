#include "printcore/scheduler_connection.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <system_error>

namespace vaskel {

SchedulerAddress SchedulerAddress::parse(const std::string& address)
{
    const std::size_t colon = address.rfind(':');
    int port = 0;
    if (colon != std::string::npos) {
        const char* const end = address.data() + address.size();
        const auto [stop, error] = std::from_chars(address.data() + colon + 1, end, port);
        if (error == std::errc() && stop == end && port > 0 && port <= 65535) {
            return {address.substr(0, colon), port};
        }
    }
    return {address};
}

std::string SchedulerAddress::hostField() const
{
    const std::string name = host.find(':') == std::string::npos ? host : "[" + host + "]";
    return name + ":" + std::to_string(port);
}

SchedulerConnection connectToScheduler(const SchedulerAddress& address, std::chrono::milliseconds timeLimit)
{
    const int milliseconds = int(std::clamp<std::chrono::milliseconds::rep>(timeLimit.count(), 0, INT_MAX));
    return SchedulerConnection(httpConnect2(address.host.c_str(), address.port, nullptr, AF_UNSPEC,
                                            HTTP_ENCRYPTION_NEVER, 1, milliseconds, nullptr),
                               &httpClose);
}

} // namespace vaskel
