#include "printcore/scheduler_connection.h"

#include <gtest/gtest.h>

namespace vaskel {
namespace {

// An address is read as the host and port an operator writes, an IPv6 address with or without
// its brackets, and the request's Host field names it as HTTP has it: in brackets, once.
TEST(SchedulerAddressTest, AnAddressIsReadAsItsHostAndPort)
{
    struct Case {
        const char* address;
        const char* host;
        int port;
        const char* hostField;
    };
    const Case cases[] = {
        {"localhost", "localhost", 631, "localhost:631"},
        {"localhost:18631", "localhost", 18631, "localhost:18631"},
        {"127.0.0.1:1", "127.0.0.1", 1, "127.0.0.1:1"},
        {"[::1]:631", "::1", 631, "[::1]:631"},
        {"[::1]:18631", "::1", 18631, "[::1]:18631"},
        {"[::1]", "::1", 631, "[::1]:631"},
        {"::1", "::1", 631, "[::1]:631"},
        {"fe80::1", "fe80::1", 631, "[fe80::1]:631"},
        // A suffix that is no port stays part of the host.
        {"localhost:65536", "localhost:65536", 631, nullptr},
        {"localhost:", "localhost:", 631, nullptr},
    };
    for (const Case& c : cases) {
        const SchedulerAddress address = SchedulerAddress::parse(c.address);
        EXPECT_EQ(address.host, c.host) << c.address;
        EXPECT_EQ(address.port, c.port) << c.address;
        if (c.hostField != nullptr) {
            EXPECT_EQ(address.hostField(), c.hostField) << c.address;
        }
    }
}

} // namespace
} // namespace vaskel
