// The fixed help pages the views point to, and the link that opens one in the desktop's browser:
// a text in the accent colour, underlined under the pointer, reached with Tab and opened with a
// click or the space bar.
#pragma once

#include "app/model/url_opener.h"
#include "app/views/text_role.h"

#include <QAbstractButton>
#include <QUrl>

namespace vaskel {

// Every help address of the program, in one place.
namespace HelpLinks {

// The printer maker's support pages on nozzle checks and on colour calibration.
inline constexpr const char* nozzleCheckGuide = "https://www.usa.canon.com/search?q=imagePROGRAF%20iPF9400%20nozzle%20check";
inline constexpr const char* colourCalibrationGuide =
    "https://www.usa.canon.com/search?q=imagePROGRAF%20iPF9400%20color%20calibration";
// The maker's support page of the iPF9400, which offers its user manual (English PDF).
inline constexpr const char* ipf9400Manual = "https://www.usa.canon.com/support/p/imageprograf-ipf9400";
// The printing system's page on command-line printing options.
inline constexpr const char* cupsOptionsGuide = "https://www.cups.org/doc/options.html";

} // namespace HelpLinks

class HelpLink : public QAbstractButton {
public:
    // `text` in `role`'s size and weight, drawn in the accent colour; a click hands `address` to
    // `opener`.
    HelpLink(const QString& text, const char* address, const TextRole& role, URLOpener& opener, QWidget* parent = nullptr);

    const QUrl& url() const { return url_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QUrl url_;
};

} // namespace vaskel
