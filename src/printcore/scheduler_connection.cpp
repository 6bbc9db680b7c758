#include "printcore/scheduler_connection.h"

#include <charconv>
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

SchedulerConnection connectToScheduler(const SchedulerAddress& address)
{
    return SchedulerConnection(httpConnect2(address.host.c_str(), address.port, nullptr, AF_UNSPEC,
                                            HTTP_ENCRYPTION_IF_REQUESTED, 1, 30000, nullptr),
                               &httpClose);
}

} // namespace vaskel
