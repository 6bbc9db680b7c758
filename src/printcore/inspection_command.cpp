/*
 * Builds each inspection query as a tool and its argument list. The tool's absolute path is looked
 * up in the given locations only when executablePath is asked, so the commands themselves hold no
 * paths.
 */
#include "printcore/inspection_command.h"

namespace vaskel {

InspectionCommand InspectionCommand::printers()
{
    return {Tool::lpstat, {"-p"}};
}

InspectionCommand InspectionCommand::devices()
{
    return {Tool::lpstat, {"-v"}};
}

InspectionCommand InspectionCommand::jobs()
{
    return {Tool::lpstat, {"-W", "not-completed", "-o"}};
}

InspectionCommand InspectionCommand::options(const QString& queueName)
{
    return {Tool::lpoptions, {"-p", queueName.toStdString(), "-l"}};
}

const std::string& InspectionCommand::executablePath(const ToolLocations& tools) const
{
    // The enum has only these two tools, so any command that is not lpstat uses lpoptions.
    return tool_ == Tool::lpstat ? tools.lpstat : tools.lpoptions;
}

} // namespace vaskel
