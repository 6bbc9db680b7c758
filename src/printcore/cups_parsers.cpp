/*
 * Turns the text printed by lpstat and lpoptions into queue statuses, device URIs, driver options
 * and job lists. Each public parser cuts the text into lines with textLines, tests each line
 * against its own pattern and keeps what fits. Where only the first entry of a name may count, a
 * QSet holds the names already taken. driverOption and isJobOf do the per-line work for options
 * and jobs. No state survives a call.
 */
#include "printcore/cups_parsers.h"

#include "printcore/cups_text.h"

#include <QByteArray>
#include <QSet>

#include <algorithm>
#include <optional>

namespace vaskel::CUPSParsers {
namespace {

bool isAsciiLetter(QChar character)
{
    return (character >= u'A' && character <= u'Z') || (character >= u'a' && character <= u'z');
}

bool isAsciiDigit(QChar character)
{
    return character >= u'0' && character <= u'9';
}

// A keyword needs a leading ASCII letter: "PageSize" and "Print.Quality-2" pass, while "1up", "_x"
// and the empty view fail.
bool isValidKeyword(QStringView keyword)
{
    return !keyword.isEmpty() && isAsciiLetter(keyword.front())
        && std::all_of(keyword.begin(), keyword.end(), [](QChar character) {
               return isAsciiLetter(character) || isAsciiDigit(character) || character == u'_' || character == u'.'
                   || character == u'-';
           });
}

// Only the first colon ends the head, so a label cannot hold a colon. Example "PageSize/Media
// Size: *A4 Letter A4": keyword "PageSize", label "Media Size", choices A4 and Letter (the second
// A4 is a repeat), default A4.
std::optional<DriverOption> driverOption(QStringView line)
{
    const qsizetype colon = line.indexOf(u':');
    if (colon < 0) {
        return std::nullopt;
    }
    const QStringView head = line.first(colon);
    const qsizetype slash = head.indexOf(u'/');
    const QStringView keyword = slash < 0 ? head : head.first(slash);
    if (!isValidKeyword(keyword)) {
        return std::nullopt;
    }
    DriverOption option{keyword.toString(), slash < 0 ? QString() : head.sliced(slash + 1).toString(), {}, {}};
    QSet<QString> listed;
    for (const QStringView token : whiteSpaceTokens(line.sliced(colon + 1))) {
        const bool marked = token.startsWith(u'*');
        const QString choice = (marked ? token.sliced(1) : token).toString();
        // A lone "*" leaves an empty choice; skipping it here also keeps it from setting an empty
        // default.
        if (choice.isEmpty()) {
            continue;
        }
        if (!listed.contains(choice)) {
            listed.insert(choice);
            option.choices.append(choice);
        }
        if (marked) {
            option.defaultChoice = choice;
        }
    }
    if (option.choices.isEmpty()) {
        return std::nullopt;
    }
    // "PageSize/: A4" has an empty label and gets "PageSize".
    if (option.label.isEmpty()) {
        option.label = option.keyword;
    }
    return option;
}

// With prefix "Office-", "Office-7" passes. "Office-" fails the length test, which demands at
// least one byte after the prefix, and "Office-7a" fails the digit test.
bool isJobOf(QStringView token, const QByteArray& jobPrefix)
{
    const QByteArray decoded = QByteArray::fromPercentEncoding(token.toUtf8());
    return decoded.size() > jobPrefix.size() && decoded.startsWith(jobPrefix)
        && std::all_of(decoded.begin() + jobPrefix.size(), decoded.end(), [](char byte) { return byte >= '0' && byte <= '9'; });
}

} // namespace

std::vector<PrinterStatus> printerStatuses(const QString& text)
{
    std::vector<PrinterStatus> statuses;
    QSet<QString> listed;
    for (const QStringView line : textLines(text)) {
        if (line.startsWith(u"printer ")) {
            // 8 is the length of "printer ".
            const QStringView rest = line.sliced(8);
            const auto space = std::find_if(rest.begin(), rest.end(), isWhiteSpace);
            // "printer  x" gives an empty name, and "printer x" has no white space after the name;
            // both are skipped.
            if (space == rest.begin() || space == rest.end()) {
                continue;
            }
            const qsizetype nameLength = space - rest.begin();
            const QString name = rest.first(nameLength).toString();
            if (!listed.contains(name)) {
                listed.insert(name);
                statuses.push_back({name, trimmedHorizontalSpace(rest.sliced(nameLength)).toString()});
            }
        } else if (!line.isEmpty() && isWhiteSpace(line.front()) && !statuses.empty()) {
            const QStringView continuation = trimmedHorizontalSpace(line);
            if (!continuation.isEmpty()) {
                statuses.back().summary += u'\n' + continuation.toString();
            }
        }
    }
    return statuses;
}

QHash<QString, QString> deviceURIs(const QString& text)
{
    QHash<QString, QString> uris;
    for (const QStringView line : textLines(text)) {
        if (!line.startsWith(u"device for ")) {
            continue;
        }
        const QStringView rest = line.sliced(11);
        const qsizetype colon = rest.indexOf(u':');
        if (colon < 0) {
            continue;
        }
        const QStringView name = trimmedHorizontalSpace(rest.first(colon));
        if (!name.isEmpty()) {
            uris.insert(name.toString(), trimmedHorizontalSpace(rest.sliced(colon + 1)).toString());
        }
    }
    return uris;
}

std::vector<DriverOption> driverOptions(const QString& text)
{
    std::vector<DriverOption> options;
    QSet<QString> listed;
    for (const QStringView line : textLines(text)) {
        const QStringView trimmed = trimmedHorizontalSpace(line);
        // The check runs on the trimmed line, so an indented "lpoptions:" line is skipped too.
        if (trimmed.startsWith(u"lpoptions:")) {
            continue;
        }
        std::optional<DriverOption> option = driverOption(trimmed);
        if (option && !listed.contains(option->keyword)) {
            listed.insert(option->keyword);
            options.push_back(std::move(*option));
        }
    }
    return options;
}

std::vector<SystemPrintJob> jobs(const QString& text, const QString& queueName)
{
    // The prefix is the queue name's UTF-8 bytes followed by "-", matched against the
    // percent-decoded first token.
    const QByteArray jobPrefix = queueName.toUtf8() + '-';
    std::vector<SystemPrintJob> result;
    for (const QStringView line : textLines(text)) {
        const QStringView trimmed = trimmedHorizontalSpace(line);
        const std::vector<QStringView> tokens = whiteSpaceTokens(trimmed);
        if (!tokens.empty() && isJobOf(tokens.front(), jobPrefix)) {
            result.push_back({tokens.front().toString(), trimmed.toString()});
        }
    }
    return result;
}

} // namespace vaskel::CUPSParsers
