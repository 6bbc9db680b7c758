/*
 * Turns an nlohmann::json tree into text by hand, following JsonWriteOptions. Writer walks the
 * tree recursively and appends to one string. Containers recurse through write with depth + 1 and,
 * when pretty, indent by two spaces per level. Strings are checked as UTF-8 and escaped a run at a
 * time, and numbers are written with to_chars or shortestNumberText. Binary values, non-finite
 * doubles and strings that are not well-formed UTF-8 throw a CodingError. writeJson builds one
 * Writer, writes the root at depth 0 and takes the result.
 */
#include "base/json_writer.h"

#include "base/coding_error.h"
#include "base/machine_number.h"

#include <array>
#include <charconv>
#include <cmath>
#include <string_view>

namespace vaskel {
namespace {

// Length of the well-formed UTF-8 sequence starting at text[i], or 0 when it is malformed.
std::size_t utf8SequenceLength(const std::string& text, std::size_t i)
{
    // Bytes are read as unsigned so that the comparisons with 0x80 and the masks hold whatever the
    // signedness of char.
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    std::size_t length = 0;
    char32_t codePoint = 0;
    // ASCII is one byte. A continuation byte (10xxxxxx) or a lead of 0xF8 or above is never a
    // valid lead and yields 0.
    if (lead < 0x80) {
        return 1;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2;
        codePoint = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        codePoint = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        codePoint = lead & 0x07;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the string is malformed and is not read past the end.
    if (text.size() - i < length) {
        return 0;
    }
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) {
            return 0;
        }
        codePoint = (codePoint << 6) | (byte(i + k) & 0x3F);
    }
    // The smallest code point for each length: 0xC0 0x80 decodes to 0, which is below 0x80, so it
    // is rejected as overlong.
    static constexpr std::array<char32_t, 5> smallest{0, 0, 0x80, 0x800, 0x10000};
    const bool overlong = codePoint < smallest[length];
    // Surrogate halves and values above U+10FFFF are not Unicode scalar values: 0xF4 0x90 0x80
    // 0x80 decodes to 0x110000 and is rejected.
    const bool surrogate = codePoint >= 0xD800 && codePoint <= 0xDFFF;
    return overlong || surrogate || codePoint > 0x10FFFF ? 0 : length;
}

class Writer {
public:
    explicit Writer(const JsonWriteOptions& options) : options_(options) {}

    std::string take() { return std::move(out_); }

    void write(const nlohmann::json& value, int depth)
    {
        using Type = nlohmann::json::value_t;
        switch (value.type()) {
        case Type::object:
            // items() yields key-value pairs for both objects and arrays, so withKeys decides
            // whether keys are written.
            writeContainer(value.items(), depth, '{', '}', true);
            break;
        case Type::array:
            writeContainer(value.items(), depth, '[', ']', false);
            break;
        case Type::string:
            writeString(value.get_ref<const std::string&>());
            break;
        case Type::boolean:
            out_ += value.get<bool>() ? "true" : "false";
            break;
        case Type::number_integer:
            writeInteger(value.get<std::int64_t>());
            break;
        case Type::number_unsigned:
            writeInteger(value.get<std::uint64_t>());
            break;
        case Type::number_float:
            writeDouble(value.get<double>());
            break;
        case Type::null:
        // A discarded value is written as null, like a null value.
        case Type::discarded:
            out_ += "null";
            break;
        case Type::binary:
            // Binary values have no JSON text form.
            throw CodingError("JSON cannot hold binary data.");
        }
    }

private:
    template <typename Items>
    void writeContainer(const Items& items, int depth, char open, char close, bool withKeys)
    {
        out_ += open;
        bool first = true;
        for (const auto& item : items) {
            if (!first) {
                out_ += ',';
            }
            first = false;
            // Each item starts on its own line one level deeper. An empty container gets no
            // newline, so it prints as {} or [] even when pretty.
            newline(depth + 1);
            if (withKeys) {
                writeString(item.key());
                out_ += options_.pretty ? " : " : ":";
            }
            write(item.value(), depth + 1);
        }
        if (!first) {
            newline(depth);
        }
        out_ += close;
    }

    void newline(int depth)
    {
        if (options_.pretty) {
            out_ += '\n';
            out_.append(std::size_t(depth) * 2, ' ');
        }
    }

    template <typename Integer>
    void writeInteger(Integer value)
    {
        // 24 chars hold any 64-bit integer: at most 20 digits plus a sign.
        std::array<char, 24> buffer;
        const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
        out_.append(buffer.data(), result.ptr);
    }

    void writeDouble(double value)
    {
        if (!std::isfinite(value)) {
            throw CodingError("JSON cannot hold the number " + shortestNumberText(value) + ".");
        }
        // "-0" would read back as the integer 0 and lose its sign.
        out_ += value == 0 && std::signbit(value) ? "-0.0" : shortestNumberText(value);
    }

    void writeString(const std::string& text)
    {
        static constexpr char hex[] = "0123456789abcdef";
        out_ += '"';
        // Characters that need no escape are copied a run at a time.
        std::size_t run = 0;
        const auto escape = [&](std::size_t i, std::string_view replacement) {
            out_.append(text, run, i - run);
            out_ += replacement;
            run = i + 1;
        };
        for (std::size_t i = 0; i < text.size();) {
            const std::size_t length = utf8SequenceLength(text, i);
            // Each sequence is checked as it comes, so the first malformed one throws and the
            // partial output is dropped with the Writer.
            if (length == 0) {
                throw CodingError("JSON text must be valid UTF-8.");
            }
            const char c = text[i];
            // Only single-byte characters are escaped; every byte of a multibyte sequence is at
            // least 0x80, falls into default and is left in the run.
            switch (c) {
            case '"': escape(i, "\\\""); break;
            case '\\': escape(i, "\\\\"); break;
            case '\b': escape(i, "\\b"); break;
            case '\f': escape(i, "\\f"); break;
            case '\n': escape(i, "\\n"); break;
            case '\r': escape(i, "\\r"); break;
            case '\t': escape(i, "\\t"); break;
            case '/':
                // Without escapeSlashes the '/' stays in the current run.
                if (options_.escapeSlashes) {
                    escape(i, "\\/");
                }
                break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    const char unicode[] = {'\\', 'u', '0', '0', hex[(c >> 4) & 0xF], hex[c & 0xF]};
                    escape(i, std::string_view(unicode, sizeof unicode));
                }
            }
            // Stepping by the sequence length keeps run boundaries on whole characters.
            i += length;
        }
        // Copies the last unescaped run, which is the whole string when nothing needed an escape.
        out_.append(text, run, text.size() - run);
        out_ += '"';
    }

    const JsonWriteOptions& options_;
    std::string out_;
};

} // namespace

std::string writeJson(const nlohmann::json& value, const JsonWriteOptions& options)
{
    Writer writer(options);
    writer.write(value, 0);
    return writer.take();
}

} // namespace vaskel
