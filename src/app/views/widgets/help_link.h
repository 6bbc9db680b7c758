// The fixed help pages the views point to, and the link that opens one in the desktop's browser
// through the model (which says so when no browser could be started): a 14-pixel text in the
// accent colour, underlined under the pointer, reached with Tab and opened with a click or the
// space bar.
#pragma once

#include "app/model/vaskel_model.h"

#include <QAbstractButton>
#include <QUrl>

#include <initializer_list>

class QHBoxLayout;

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
    // Shows `text`; a click asks `model` to open `address`.
    HelpLink(const QString& text, const char* address, VaskelModel& model, QWidget* parent = nullptr);

    const QUrl& url() const { return url_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QUrl url_;
};

// A row of `links` side by side at the leading edge.
QHBoxLayout* helpLinkRow(std::initializer_list<HelpLink*> links);

} // namespace vaskel
