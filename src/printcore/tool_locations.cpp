/*
 * Assembles the whole environment passed to every printing tool, naming the configured scheduler.
 */
#include "printcore/tool_locations.h"

namespace vaskel {

std::vector<std::string> ToolLocations::toolEnvironment() const
{
    return {"LC_ALL=C", "LANG=C", "CUPS_SERVER=" + schedulerAddress, "PATH=/usr/bin:/bin:/usr/sbin:/sbin"};
}

} // namespace vaskel
