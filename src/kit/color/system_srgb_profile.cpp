/*
 * Wraps the sRGB profile bytes built into the program in a QByteArray, made once on first call.
 */
#include "kit/color/system_srgb_profile.h"

#include <cstddef>

namespace vaskel {

namespace resources {
extern const unsigned char srgbProfile[];
extern const std::size_t srgbProfileSize;
} // namespace resources

const QByteArray& systemSRGBProfile()
{
    // fromRawData() does not copy the built-in bytes.
    static const QByteArray profile = QByteArray::fromRawData(reinterpret_cast<const char*>(resources::srgbProfile),
                                                              qsizetype(resources::srgbProfileSize));
    return profile;
}

} // namespace vaskel
