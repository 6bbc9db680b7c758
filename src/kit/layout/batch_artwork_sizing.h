// Resizing many artworks of a roll in one step: one size request per artwork, read from pasted
// "width × height" lines or built by the batch sizing sheet, applied by RollLayout::sizingArtworks.
#pragma once

#include <QString>
#include <QUuid>

#include <optional>
#include <vector>

namespace vaskel {

// The requested printed size of one artwork, in inches; either or both may be given.
struct BatchArtworkSizeRequest {
    QUuid id;
    std::optional<double> widthInches;
    std::optional<double> heightInches;

    friend bool operator==(const BatchArtworkSizeRequest&, const BatchArtworkSizeRequest&) = default;
};

namespace BatchArtworkSizeParser {

// One request per identifier, in order, from one "width × height" line per artwork ("×", "x" or
// "X" between two positive C-locale decimal numbers; blank lines are ignored). Throws VaskelError
// for duplicate identifiers, a wrong number of lines, or the first invalid line.
std::vector<BatchArtworkSizeRequest> requests(const QString& text, const std::vector<QUuid>& artworkIDs);

} // namespace BatchArtworkSizeParser

} // namespace vaskel
