// The one sRGB ICC profile of the program: where a file declares sRGB by a flag instead of a
// profile (a PNG sRGB chunk, an Exif colour space of 1), these exact bytes stand for it, so every
// part of the program compares and embeds the same profile.
#pragma once

#include <QByteArray>

namespace vaskel {

// The bytes of the committed sRGB profile (resources/sRGB.icc), built into the program.
const QByteArray& systemSRGBProfile();

} // namespace vaskel
