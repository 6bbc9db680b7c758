// Listening sockets on the loopback interface, for stand-ins of the print scheduler that answer
// (or fail to answer) as a test needs.
#pragma once

#include "base/file_descriptor.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <stdexcept>
#include <stop_token>
#include <string>

namespace vaskel::testing {

// A socket listening on the loopback interface at a free port, which goes to `port`.
inline FileDescriptor listenOnLoopback(int& port)
{
    FileDescriptor listener(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (bind(listener.get(), reinterpret_cast<sockaddr*>(&address), length) != 0 || listen(listener.get(), 4) != 0
        || getsockname(listener.get(), reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        throw std::runtime_error("cannot listen on the loopback interface");
    }
    port = ntohs(address.sin_port);
    return listener;
}

// The next connection to `listener`; none once `stop` is requested.
inline FileDescriptor nextConnection(const FileDescriptor& listener, const std::stop_token& stop)
{
    while (!stop.stop_requested()) {
        pollfd waiting{listener.get(), POLLIN, 0};
        if (poll(&waiting, 1, 50) == 1) {
            return FileDescriptor(accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC));
        }
    }
    return FileDescriptor();
}

// The head of the next request on `connection`, with the empty line that ends it; empty when the
// connection ends first.
inline std::string readHead(int connection)
{
    std::string head;
    char byte = 0;
    while (!head.ends_with("\r\n\r\n")) {
        if (recv(connection, &byte, 1, 0) != 1) {
            return {};
        }
        head += byte;
    }
    return head;
}

} // namespace vaskel::testing
