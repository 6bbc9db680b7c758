// The configuration of a private D-Bus daemon for tests: one socket, anyone may connect, own any
// name and send or receive anything, and no services to start on demand.
#pragma once

#include <string>

inline std::string privateBusConfig(const std::string& socketPath)
{
    return "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
           " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
           "<busconfig>\n  <type>custom</type>\n  <listen>unix:path=" + socketPath + "</listen>\n"
           "  <auth>EXTERNAL</auth>\n  <policy context=\"default\">\n"
           "    <allow user=\"*\"/> <allow own=\"*\"/>\n"
           "    <allow send_type=\"method_call\"/> <allow send_type=\"signal\"/>\n"
           "    <allow send_type=\"method_return\"/> <allow send_type=\"error\"/>\n"
           "    <allow receive_type=\"method_call\"/> <allow receive_type=\"signal\"/>\n"
           "    <allow receive_type=\"method_return\"/> <allow receive_type=\"error\"/>\n"
           "  </policy>\n</busconfig>\n";
}
