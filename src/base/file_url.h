// A URL as stored in records, and the local file it may name. A FileURL keeps its text exactly as
// read or built; two FileURLs are equal when their texts are. Only a text that fromString accepts
// as a URL, with the "file" scheme, an empty or "localhost" host and a decoded path that is
// absolute and free of NUL characters names a local file.
#pragma once

#include <QString>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vaskel {

class FileURL {
public:
    // The URL of an absolute path: "file://" followed by the path with every byte outside the
    // unreserved set and "/" percent-encoded (upper-case hex). A directory URL ends in "/".
    // Returns nothing for a relative path or one containing NUL.
    static std::optional<FileURL> fromPath(const std::filesystem::path& path, bool isDirectory = false);

    // Takes a URL text. Returns nothing for text that is not a URL: empty, without a
    // scheme, containing control characters or spaces, or with a malformed percent escape.
    static std::optional<FileURL> fromString(std::string_view text);

    // Keeps any text exactly as a record stores it, so that a record read with a damaged or
    // foreign reference is written back unchanged and the reference is reported where it is
    // used. A text that fromString refuses names no local file.
    static FileURL fromStoredText(std::string_view text);

    const std::string& string() const { return text_; }

    // True when this URL names a file on this machine (see above).
    bool isLocalFile() const;

    // The decoded path of a local file URL; empty when isLocalFile() is false.
    std::filesystem::path path() const;

    // The decoded last component of the path, without a trailing "/" (the file name with its
    // extension); empty for the root or a URL without a path. A text with a malformed percent
    // escape gives its component as it stands.
    QString lastPathComponent() const;

    friend bool operator==(const FileURL&, const FileURL&) = default;

private:
    explicit FileURL(std::string text) : text_(std::move(text)) {}

    std::string text_;
};

} // namespace vaskel
