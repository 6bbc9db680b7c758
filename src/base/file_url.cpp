/*
 * Builds and inspects file URLs as plain byte strings. fromPath percent-encodes an absolute path,
 * fromString admits only text that isURL accepts, and fromStoredText keeps any text. isLocalFile
 * and path both rerun localFilePath on the stored text, which checks it again, splits it with
 * urlParts into scheme, authority and path, and decodes the path. Splitting and decoding work on
 * raw bytes, so bytes of 0x80 and above pass through unchanged.
 */
#include "base/file_url.h"

#include <algorithm>
#include <charconv>

namespace vaskel {
namespace {

constexpr std::string_view filePrefix = "file://";

bool isAsciiLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool isAsciiDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isUnreserved(char c)
{
    return isAsciiLetter(c) || isAsciiDigit(c) || c == '-' || c == '.' || c == '_' || c == '~';
}

bool isScheme(std::string_view text)
{
    // A scheme starts with a letter, followed by letters, digits, '+', '-' or '.': "file" and
    // "x-y.z" qualify, "1abc" does not.
    return !text.empty() && isAsciiLetter(text.front()) && std::all_of(text.begin() + 1, text.end(), [](char c) {
        return isAsciiLetter(c) || isAsciiDigit(c) || c == '+' || c == '-' || c == '.';
    });
}

bool isControlOrSpace(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    // Bytes 0x00 to 0x20 and DEL count here; bytes of 0x80 and above do not, so raw UTF-8 is
    // allowed.
    return byte <= 0x20 || byte == 0x7F;
}

char asciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b)
{
    return std::ranges::equal(a, b, [](char x, char y) { return asciiLower(x) == asciiLower(y); });
}

// Nothing when a '%' is not followed by two hexadecimal digits.
std::optional<std::string> percentDecoded(std::string_view text)
{
    std::string decoded;
    decoded.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            decoded += text[i];
            continue;
        }
        // substr stops at the end of the text, so a '%' among the last two bytes gets fewer than
        // two digits and fails the size check ("%4" at the end gives one digit).
        const std::string_view digits = text.substr(i + 1, 2);
        unsigned char byte = 0;
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), byte, 16);
        // from_chars alone would accept the one valid digit of "%4G" and stop there; comparing end
        // with the end of the view rejects it.
        if (digits.size() != 2 || error != std::errc() || end != digits.data() + digits.size()) {
            return std::nullopt;
        }
        decoded += static_cast<char>(byte);
        // Skips the two digits, and the loop's ++i moves past the last of them: "a%20b" decodes to
        // "a b".
        i += digits.size();
    }
    return decoded;
}

struct UrlParts {
    std::string_view scheme;
    std::string_view authority;
    std::string_view path;
};

// Query and fragment belong to no part. A text without a colon has no scheme.
UrlParts urlParts(std::string_view text)
{
    const std::size_t colon = text.find(':');
    const std::string_view scheme = colon == std::string_view::npos ? std::string_view() : text.substr(0, colon);
    std::string_view rest = colon == std::string_view::npos ? text : text.substr(colon + 1);
    rest = rest.substr(0, rest.find_first_of("?#"));
    std::string_view authority;
    if (rest.starts_with("//")) {
        rest.remove_prefix(2);
        const std::size_t pathStart = std::min(rest.find('/'), rest.size());
        authority = rest.substr(0, pathStart);
        rest.remove_prefix(pathStart);
    }
    return {scheme, authority, rest};
}

// What fromString accepts.
bool isURL(std::string_view text)
{
    const std::size_t colon = text.find(':');
    return colon != std::string_view::npos && isScheme(text.substr(0, colon))
        && std::ranges::none_of(text, isControlOrSpace) && percentDecoded(text);
}

std::optional<std::string> localFilePath(std::string_view text)
{
    if (!isURL(text)) {
        return std::nullopt;
    }
    const UrlParts parts = urlParts(text);
    if (!equalsIgnoringAsciiCase(parts.scheme, "file")
        || !(parts.authority.empty() || equalsIgnoringAsciiCase(parts.authority, "localhost"))) {
        return std::nullopt;
    }
    // value() cannot throw here: isURL already decoded the whole text, and the path is a piece of
    // it.
    std::string path = percentDecoded(parts.path).value();
    // A NUL would end the name where the system reads it, so a different file would be opened.
    if (!path.starts_with('/') || path.find('\0') != std::string::npos) {
        return std::nullopt;
    }
    return path;
}

} // namespace

std::optional<FileURL> FileURL::fromPath(const std::filesystem::path& path, bool isDirectory)
{
    const std::string& bytes = path.native();
    if (!path.is_absolute() || bytes.find('\0') != std::string::npos) {
        return std::nullopt;
    }
    constexpr std::string_view hexDigits = "0123456789ABCDEF";
    std::string text(filePrefix);
    for (const char c : bytes) {
        if (isUnreserved(c) || c == '/') {
            text += c;
        } else {
            const auto byte = static_cast<unsigned char>(c);
            text += '%';
            text += hexDigits[byte >> 4];
            text += hexDigits[byte & 0xF];
        }
    }
    // The root path already ends in '/' and gets no second one.
    if (isDirectory && !text.ends_with('/')) {
        text += '/';
    }
    return FileURL(std::move(text));
}

std::optional<FileURL> FileURL::fromString(std::string_view text)
{
    if (!isURL(text)) {
        return std::nullopt;
    }
    return FileURL(std::string(text));
}

FileURL FileURL::fromStoredText(std::string_view text)
{
    // Nothing is checked here; isLocalFile and path check again on each call, so a refused text
    // simply names no local file.
    return FileURL(std::string(text));
}

bool FileURL::isLocalFile() const
{
    return localFilePath(text_).has_value();
}

std::filesystem::path FileURL::path() const
{
    return localFilePath(text_).value_or(std::string());
}

QString FileURL::lastPathComponent() const
{
    const std::string_view encoded = urlParts(text_).path;
    std::string path = percentDecoded(encoded).value_or(std::string(encoded));
    while (path.ends_with('/')) {
        path.pop_back();
    }
    const std::size_t slash = path.rfind('/');
    // Without any slash the whole path is the component. For "/a/b/" the trailing slash is
    // stripped and "b" is returned.
    const std::string_view component = std::string_view(path).substr(slash == std::string::npos ? 0 : slash + 1);
    return QString::fromUtf8(component);
}

} // namespace vaskel
