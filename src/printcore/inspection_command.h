// The only command lines the queue inspection runs: four read-only queries of the printing
// system, each run by its absolute path, never through a shell.
#pragma once

#include "printcore/tool_locations.h"

#include <QString>

#include <string>
#include <utility>
#include <vector>

namespace vaskel {

class InspectionCommand {
public:
    // lpstat -p
    static InspectionCommand printers();
    // lpstat -v
    static InspectionCommand devices();
    // lpstat -W not-completed -o
    static InspectionCommand jobs();
    // lpoptions -p <queueName> -l; the name is one argument, exactly as given (UTF-8).
    static InspectionCommand options(const QString& queueName);

    // The lpstat or lpoptions of `tools`.
    const std::string& executablePath(const ToolLocations& tools) const;
    const std::vector<std::string>& arguments() const { return arguments_; }

private:
    enum class Tool { lpstat, lpoptions };

    InspectionCommand(Tool tool, std::vector<std::string> arguments) : tool_(tool), arguments_(std::move(arguments)) {}

    Tool tool_;
    std::vector<std::string> arguments_;
};

} // namespace vaskel
