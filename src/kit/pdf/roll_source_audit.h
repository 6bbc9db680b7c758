// What the roll renderer actually drew for one artwork: the decoded size, the profile it found in
// the file and the depth and colour model after conversion. Kept with a staged print job.
#pragma once

#include "base/file_url.h"
#include "base/json_decoding.h"

#include <QString>
#include <QUuid>

#include <cstdint>
#include <optional>

namespace vaskel {

struct RollSourceAudit {
    QUuid artworkID;
    FileURL sourceURL;
    QString sourceProfileName;
    // SHA-256 of the detected profile bytes, 64 lower-case hexadecimal digits; absent for an
    // untagged source.
    std::optional<QString> sourceProfileSHA256;
    std::int64_t pixelWidth = 0;
    std::int64_t pixelHeight = 0;
    std::int64_t renderedBitsPerComponent = 0;
    // "CMYK", "Gray" or "RGB".
    QString renderedColorModel;

    friend bool operator==(const RollSourceAudit&, const RollSourceAudit&) = default;

    // One object keyed by the field names; the UUID as upper-case text, the URL as its string;
    // sourceProfileSHA256 written only when present and optional when read, every other key
    // required. Reading throws CodingError naming the key path.
    static RollSourceAudit fromJson(const JsonObject& object);
    nlohmann::json toJson() const;
};

} // namespace vaskel
