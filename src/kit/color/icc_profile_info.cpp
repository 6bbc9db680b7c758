#include "kit/color/icc_profile_info.h"

#include "base/file_descriptor.h"
#include "kit/color/color_engine.h"
#include "kit/color/icc_header.h"
#include "kit/vaskel_error.h"
#include "localization/vaskel_language.h"

#include <QByteArray>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#include <lcms2.h>

namespace vaskel {
namespace {

constexpr off_t smallestProfile = 129;
constexpr off_t largestProfile = 19'999'999;

[[noreturn]] void throwReadError(const std::filesystem::path& path, int error)
{
    throw std::filesystem::filesystem_error("Cannot read the file", path, std::error_code(error, std::generic_category()));
}

VaskelError sizeError()
{
    return VaskelError::invalid(localizedText("ICC 文件大小无效。", "Invalid ICC file size."));
}

VaskelError parseError()
{
    return VaskelError::invalid(localizedText("无法解析此 ICC 配置文件。", "Cannot parse this ICC profile."));
}

bool hasProfileSize(const struct stat& status)
{
    return S_ISREG(status.st_mode) && status.st_size >= smallestProfile && status.st_size <= largestProfile;
}

// Up to `size` bytes from the start of the open file; fewer when it has shrunk since.
QByteArray readAtMost(int descriptor, off_t size, const std::filesystem::path& path)
{
    QByteArray bytes(qsizetype(size), Qt::Uninitialized);
    qsizetype filled = 0;
    while (filled < bytes.size()) {
        const ssize_t count = ::read(descriptor, bytes.data() + filled, std::size_t(bytes.size() - filled));
        if (count == 0) {
            break;
        }
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            throwReadError(path, errno);
        }
        filled += qsizetype(count);
    }
    bytes.truncate(filled);
    return bytes;
}

// The number of components of the profile's colour space; nothing when the engine cannot open
// the profile, reports an error while doing so, or does not know the colour space.
std::optional<int> colorSpaceComponents(const QByteArray& data)
{
    // A context of our own keeps engine errors away from other threads and from the log.
    const ColorEngine::Context context = ColorEngine::newContext(ColorEngine::profileBudget(std::size_t(data.size())));
    if (!context) {
        return std::nullopt;
    }
    const std::unique_ptr<void, decltype(&cmsCloseProfile)> profile(
        cmsOpenProfileFromMemTHR(context.get(), data.constData(), cmsUInt32Number(data.size())), cmsCloseProfile);
    if (!profile || ColorEngine::errorRaised(context.get())) {
        return std::nullopt;
    }
    return ICCHeader::componentCount(data);
}

} // namespace

ICCProfileInfo ICCProfileInfo::inspect(const std::filesystem::path& file)
{
    // Opening a device or FIFO can have effects of its own: look first, open only regular files.
    struct stat status {};
    if (::stat(file.c_str(), &status) != 0) {
        throwReadError(file, errno);
    }
    if (!hasProfileSize(status)) {
        throw sizeError();
    }
    // Non-blocking, in case the path names something else by now; the checks hold for what was opened.
    const FileDescriptor descriptor(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!descriptor.isOpen()) {
        throwReadError(file, errno);
    }
    if (::fstat(descriptor.get(), &status) != 0) {
        throwReadError(file, errno);
    }
    if (!hasProfileSize(status)) {
        throw sizeError();
    }
    const std::optional<int> components = colorSpaceComponents(readAtMost(descriptor.get(), status.st_size, file));
    if (!components) {
        throw parseError();
    }
    return {
        .name = QFile::decodeName(QByteArray::fromStdString(file.filename().native())),
        .colorSpace = localizedText("ICC 自定义色彩空间", "Custom ICC color space"),
        .componentCount = *components,
    };
}

} // namespace vaskel
