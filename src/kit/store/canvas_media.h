// The one canvas roll the program's texts and limits are written for.
#pragma once

#include <QUrl>

namespace vaskel::CanvasMedia {

// UTF-8; the middle dot is U+00B7.
inline constexpr char name[] = "HP Professional Matte Canvas · J3E87B";
inline constexpr double rollWidthMM = 1524;
inline constexpr double rollLengthMetres = 15.2;

// The maker's product page for this canvas.
inline const QUrl& sourceURL()
{
    static const QUrl url(QStringLiteral("https://www.hp.com/us-en/shop/pdp/hp-professional-matte-canvas-60-in-x-50-ft-j3e87b"),
                          QUrl::StrictMode);
    return url;
}

} // namespace vaskel::CanvasMedia
