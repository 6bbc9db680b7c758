#include "localization/vaskel_qa_workspace.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace vaskel {
namespace {

std::vector<std::string> processArguments()
{
    std::ifstream cmdline("/proc/self/cmdline", std::ios::binary);
    const std::string all{std::istreambuf_iterator<char>(cmdline), std::istreambuf_iterator<char>()};
    std::vector<std::string> arguments;
    for (std::size_t start = 0; start < all.size();) {
        const std::size_t end = std::min(all.find('\0', start), all.size());
        arguments.emplace_back(all, start, end - start);
        start = end + 1;
    }
    return arguments;
}

} // namespace

std::optional<FileURL> VaskelQAWorkspace::directory(const std::vector<std::string>& arguments)
{
    const auto option = std::find(arguments.begin(), arguments.end(), "--velko-qa-workspace");
    if (option == arguments.end() || std::next(option) == arguments.end()) {
        return std::nullopt;
    }
    const std::string& path = *std::next(option);
    if (!path.starts_with('/') || path.find('\0') != std::string::npos) {
        return std::nullopt;
    }
    return FileURL::fromPath(std::filesystem::path(path).lexically_normal(), true);
}

std::optional<FileURL> VaskelQAWorkspace::directory()
{
    return directory(processArguments());
}

} // namespace vaskel
