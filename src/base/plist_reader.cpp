/*
 * Parses an XML property list into a PlistValue tree by recursive descent over QXmlStreamReader
 * tokens. readPlist builds a PlistParser, and its document() checks the <plist> wrapper and then
 * calls parseValue. parseValue dispatches on the element name, either to parseDictionary and
 * parseArray, which recurse with a depth count, or to leaf parsers that work on the element's
 * collected text. All reading goes through next(), which turns malformed XML and entities into
 * failures, and through nextSignificant(), which skips layout. Each parse step expects the reader
 * on a value's start element and leaves it on that value's end element, so the caller's next read
 * sees the following sibling or the parent's end.
 */
#include "base/plist_reader.h"

#include "base/coding_error.h"
#include "base/machine_number.h"

#include <QXmlStreamReader>

#include <algorithm>
#include <chrono>
#include <charconv>
#include <limits>
#include <string_view>

namespace vaskel {
namespace {

// Deeper documents are damaged or hostile; the limit keeps recursion off the end of the stack.
constexpr int maximumNesting = 512;

// These are the four characters XML counts as white space, compared byte by byte so that no locale
// is consulted.
bool isXmlSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The result views `text`, so the string passed in must outlive it; an all-space text becomes
// empty.
std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && isXmlSpace(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isXmlSpace(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// Quotes the start of `text`, cut before a UTF-8 continuation byte so the message stays valid.
std::string quoted(std::string_view text)
{
    std::size_t shown = std::min<std::size_t>(text.size(), 40);
    // When the byte at the cut is a continuation byte, this steps back onto that character's lead
    // byte: a three-byte character at bytes 39 to 41 cuts at 39.
    while (shown > 0 && shown < text.size() && (static_cast<unsigned char>(text[shown]) & 0xC0) == 0x80) {
        --shown;
    }
    // The ellipsis marks a cut text: a 50-byte text shows its first 40 bytes followed by "...".
    return "\"" + std::string(text.substr(0, shown)) + (shown < text.size() ? "...\"" : "\"");
}

class PlistParser {
public:
    // With namespace processing off, prefixed names are compared whole, as written, through
    // qualifiedName.
    explicit PlistParser(const QByteArray& xml) : reader_(xml) { reader_.setNamespaceProcessing(false); }

    PlistValue document()
    {
        // An empty document yields EndDocument here and fails.
        const auto root = nextSignificant();
        if (root != QXmlStreamReader::StartElement || elementName() != "plist") {
            fail("the root element is not <plist>");
        }
        // This moves onto the single value's start element, which parseValue expects as the
        // current token.
        if (nextSignificant() == QXmlStreamReader::EndElement) {
            fail("<plist> holds no value");
        }
        PlistValue value = parseValue(0);
        // parseValue left the reader on the value's end element, so only </plist> may follow.
        if (nextSignificant() != QXmlStreamReader::EndElement) {
            fail("<plist> holds more than one value: " + describeToken());
        }
        // Trailing comments and white space are skipped by nextSignificant, so only they may
        // follow </plist>.
        if (nextSignificant() != QXmlStreamReader::EndDocument) {
            fail("unexpected content after </plist>: " + describeToken());
        }
        return value;
    }

private:
    [[noreturn]] void fail(const std::string& what) const
    {
        throw CodingError("property list, line " + std::to_string(currentLine()) + ": " + what);
    }

    // The reader stands after the current token; text is reported where its first non-space is.
    qint64 currentLine() const
    {
        qint64 line = reader_.lineNumber();
        if (reader_.tokenType() == QXmlStreamReader::Characters) {
            const QStringView text = reader_.text();
            const auto start = std::find_if(text.begin(), text.end(), [](QChar c) { return !c.isSpace(); });
            line -= std::count(start, text.end(), u'\n');
        }
        return line;
    }

    std::string elementName() const { return reader_.qualifiedName().toString().toStdString(); }

    std::string describeToken() const
    {
        switch (reader_.tokenType()) {
        case QXmlStreamReader::StartElement:
            return "element <" + elementName() + ">";
        case QXmlStreamReader::EndElement:
            return "end of <" + elementName() + ">";
        case QXmlStreamReader::Characters:
            return "text " + quoted(trimmed(reader_.text().toString().toStdString()));
        default:
            // Other tokens are described by the reader's name for their type.
            return reader_.tokenString().toStdString();
        }
    }

    // Reads the next token, failing on anything that is not well formed or that would expand to
    // content the document does not spell out itself.
    QXmlStreamReader::TokenType next()
    {
        const auto token = reader_.readNext();
        switch (token) {
        // fail never returns, so the cases without break do not fall through.
        case QXmlStreamReader::Invalid:
            fail("malformed XML: " + reader_.errorString().toStdString());
        case QXmlStreamReader::DTD:
            // A DOCTYPE passes only without entity declarations, so no entity can expand into
            // content.
            if (!reader_.entityDeclarations().isEmpty()) {
                fail("entity declarations are not allowed");
            }
            break;
        case QXmlStreamReader::EntityReference:
            // An entity the reader could not resolve arrives as a token rather than an error, so
            // it is refused here.
            fail("undeclared entity &" + reader_.name().toString().toStdString() + ";");
        default:
            break;
        }
        return token;
    }

    // The next start element, end element, text or end of document; white space, comments,
    // processing instructions and the document type are layout.
    QXmlStreamReader::TokenType nextSignificant()
    {
        for (;;) {
            const auto token = next();
            switch (token) {
            case QXmlStreamReader::StartElement:
            case QXmlStreamReader::EndElement:
            case QXmlStreamReader::EndDocument:
                return token;
            case QXmlStreamReader::Characters:
                // Text that is only white space, such as indentation between elements, is layout;
                // any other text returns so the caller rejects it.
                if (!reader_.isWhitespace()) {
                    return token;
                }
                break;
            default:
                break;
            }
        }
    }

    // The text of the current element, which must hold no elements.
    QString text()
    {
        // The name is saved first, because once a nested start element is current, elementName and
        // describeToken refer to the child.
        const std::string element = elementName();
        QString content;
        for (;;) {
            // This uses next rather than nextSignificant so that white space inside <string> is
            // kept; comments are skipped and the text pieces around them are joined.
            switch (next()) {
            case QXmlStreamReader::Characters:
                content += reader_.text();
                break;
            case QXmlStreamReader::StartElement:
                fail("<" + element + "> holds " + describeToken());
            // The first end element is this element's own, since any nested start has already
            // failed.
            case QXmlStreamReader::EndElement:
                return content;
            default:
                break;
            }
        }
    }

    // Expects the reader on the value's start element and leaves it on its end element.
    PlistValue parseValue(int depth)
    {
        // Containers call here after nextSignificant, which may stop on stray text; such text
        // fails here.
        if (reader_.tokenType() != QXmlStreamReader::StartElement) {
            fail("expected a value but found " + describeToken());
        }
        const std::string name = elementName();
        if (name == "dict" || name == "array") {
            // The value inside <plist> is at depth 0, so containers at depths 0 to 511 are read
            // and a 513th nested level fails before recursing.
            if (depth >= maximumNesting) {
                fail("containers nested deeper than " + std::to_string(maximumNesting));
            }
            return name == "dict" ? PlistValue(parseDictionary(depth + 1)) : PlistValue(parseArray(depth + 1));
        }
        if (name == "string") {
            // String content is kept exactly, white space included, while the other leaf parsers
            // trim.
            return text();
        }
        if (name == "integer") {
            return parseInteger(text().toStdString());
        }
        if (name == "real") {
            return parseReal(text().toStdString());
        }
        if (name == "true" || name == "false") {
            // Only white space may sit inside, so <true/> and <true> </true> are both accepted.
            if (!trimmed(text().toStdString()).empty()) {
                fail("<" + name + "> is not empty");
            }
            return name == "true";
        }
        if (name == "date") {
            return parseDate(text().toStdString());
        }
        if (name == "data") {
            // Valid base64 is ASCII, so any other character survives toUtf8 as non-base64 bytes
            // and fails in the decoder.
            return parseData(text().toUtf8());
        }
        fail("unknown element <" + name + ">");
    }

    PlistDictionary parseDictionary(int depth)
    {
        PlistDictionary dictionary;
        // Each pass reads one <key> and its value, leaving the reader on the value's end element,
        // until the dict's own end.
        while (nextSignificant() != QXmlStreamReader::EndElement) {
            if (reader_.tokenType() != QXmlStreamReader::StartElement || elementName() != "key") {
                fail("expected <key> in <dict> but found " + describeToken());
            }
            const QString key = text();
            // A repeated key fails, so neither value replaces the other silently.
            if (dictionary.contains(key)) {
                fail("the key \"" + key.toStdString() + "\" is repeated in one <dict>");
            }
            const auto token = nextSignificant();
            // Another <key> or </dict> where a value belongs fails here; stray text fails in
            // parseValue.
            if (token == QXmlStreamReader::EndElement ||
                (token == QXmlStreamReader::StartElement && elementName() == "key")) {
                fail("the key \"" + key.toStdString() + "\" has no value");
            }
            // Children get the depth the container was given, and parseValue checks it against
            // nested containers.
            dictionary.emplace(key, parseValue(depth));
        }
        return dictionary;
    }

    PlistArray parseArray(int depth)
    {
        PlistArray array;
        // For a self-closing <array/>, the reader reports an end element at once, giving an empty
        // array.
        while (nextSignificant() != QXmlStreamReader::EndElement) {
            array.push_back(parseValue(depth));
        }
        return array;
    }

    std::int64_t parseInteger(const std::string& content) const
    {
        std::string_view digits = trimmed(content);
        // from_chars takes no '+'; "+-1" must stay malformed.
        if (digits.size() > 1 && digits[0] == '+' && digits[1] != '-') {
            digits.remove_prefix(1);
        }
        std::int64_t value = 0;
        const char* end = digits.data() + digits.size();
        const auto [stop, error] = std::from_chars(digits.data(), end, value);
        // On overflow, from_chars still consumes the whole digit run, so requiring stop == end
        // keeps "99999999999999999999x" malformed rather than out of range.
        if (error == std::errc::result_out_of_range && stop == end) {
            fail("the integer " + quoted(digits) + " is out of range");
        }
        if (error != std::errc() || stop != end) {
            fail("malformed integer " + quoted(content));
        }
        return value;
    }

    double parseReal(const std::string& content) const
    {
        const std::string_view number = trimmed(content);
        std::string lower(number);
        // An ASCII-only lowercasing lets "NaN", "INF" and "-Inf" match, since parseNumberText
        // refuses them.
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
        constexpr double infinity = std::numeric_limits<double>::infinity();
        if (lower == "nan") {
            return std::numeric_limits<double>::quiet_NaN();
        }
        if (lower == "inf" || lower == "+inf" || lower == "-inf") {
            return lower[0] == '-' ? -infinity : infinity;
        }
        // Reading is done in the C locale, so "1,5" fails even where the user's locale writes
        // decimal commas.
        if (const auto value = parseNumberText(number)) {
            return *value;
        }
        fail("malformed real " + quoted(content));
    }

    ReferenceDate parseDate(const std::string& content) const
    {
        using namespace std::chrono;
        const std::string_view stamp = trimmed(content);
        // Positions of the separators in "YYYY-MM-DDTHH:MM:SSZ"; every other character is a digit.
        constexpr std::string_view pattern = "0000-00-00T00:00:00Z";
        bool shaped = stamp.size() == pattern.size();
        for (std::size_t i = 0; shaped && i < pattern.size(); ++i) {
            shaped = pattern[i] == '0' ? stamp[i] >= '0' && stamp[i] <= '9' : stamp[i] == pattern[i];
        }
        if (!shaped) {
            fail("malformed date " + quoted(content) + ", expected YYYY-MM-DDTHH:MM:SSZ");
        }
        const auto field = [&](std::size_t position, std::size_t length) {
            unsigned value = 0;
            for (const char digit : stamp.substr(position, length)) {
                // The shape check has already made every character a digit, so four digits at most
                // fit in unsigned.
                value = value * 10 + unsigned(digit - '0');
            }
            return value;
        };
        const year_month_day date{year(int(field(0, 4))), month(field(5, 2)), day(field(8, 2))};
        const hours hour(field(11, 2));
        const minutes minute(field(14, 2));
        const seconds second(field(17, 2));
        // ok() catches day 30 in month 02, and the separate bounds refuse hour 24 and second 60.
        if (!date.ok() || hour >= days(1) || minute >= hours(1) || second >= minutes(1)) {
            fail("the date " + quoted(stamp) + " does not exist");
        }
        constexpr sys_days referenceDay = 2001y / January / 1;
        // The difference of days converts to seconds on adding the time: midnight of the reference
        // day gives 0, one day later gives 86400, and earlier stamps are negative.
        const seconds sinceReference = sys_days(date) - referenceDay + hour + minute + second;
        return ReferenceDate(double(sinceReference.count()));
    }

    QByteArray parseData(const QByteArray& content) const
    {
        QByteArray base64;
        base64.reserve(content.size());
        for (const char c : content) {
            // Base64 in property lists is often wrapped and indented across lines, so all XML
            // white space is dropped before decoding.
            if (!isXmlSpace(c)) {
                base64.append(c);
            }
        }
        // Qt accepts a lone trailing character, which encodes no whole byte.
        auto decoded = QByteArray::fromBase64Encoding(base64, QByteArray::AbortOnBase64DecodingErrors);
        // A length of 4n+1 leaves six bits, less than one byte, while 4n+2 and 4n+3 carry one and
        // two bytes without padding.
        if (!decoded || base64.size() % 4 == 1) {
            fail("malformed base64 data");
        }
        return std::move(decoded.decoded);
    }

    QXmlStreamReader reader_;
};

} // namespace

PlistValue readPlist(const QByteArray& xml)
{
    // Each call uses a fresh parser, so no reader state carries from one document to the next.
    return PlistParser(xml).document();
}

} // namespace vaskel
