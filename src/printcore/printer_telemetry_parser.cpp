/*
 * Checks an XML property-list report of one attribute query and turns it into a
 * PrinterTelemetrySnapshot. parse first checks the queue name and the report size, then decodes
 * the report. responseGroups checks the top level and the single test, and mergedAttributes
 * flattens that test's groups into one dictionary. The typed helpers then take each attribute,
 * giving nothing when its type does not match, and markers pairs up the six marker-* lists by
 * index. Nothing is shared between calls.
 */
#include "printcore/printer_telemetry_parser.h"

#include "base/coding_error.h"
#include "base/plist_reader.h"
#include "printcore/printer_telemetry_error.h"
#include "printcore/printer_telemetry_reader.h"

#include <array>
#include <cmath>

namespace vaskel::PrinterTelemetryParser {
namespace {

// Cap on the raw report, checked before any decoding (1,048,576 bytes, 1 MiB).
constexpr qsizetype maximumReportBytes = 1'048'576;
// Cap on the marker count, checked against the longest marker list before anything is reserved.
constexpr std::size_t maximumMarkers = 1024;

// Returns a pointer into `dictionary`, or null when the key is missing. The pointer is only valid
// while the dictionary lives. Every value helper below accepts null and treats it as absent.
const PlistValue* entry(const PlistDictionary& dictionary, const QString& key)
{
    const auto found = dictionary.find(key);
    return found == dictionary.end() ? nullptr : &found->second;
}

// The value as a list of dictionaries, or nothing when it is anything else.
const PlistArray* dictionaryList(const PlistValue* value)
{
    const PlistArray* list = value == nullptr ? nullptr : value->get<PlistArray>();
    if (list == nullptr) {
        return nullptr;
    }
    // One element of another type rejects the whole list. An empty list passes, so callers that
    // need elements must check for emptiness themselves. Later code dereferences each element's
    // dictionary without a check and relies on this loop.
    for (const PlistValue& element : *list) {
        if (!element.holds<PlistDictionary>()) {
            return nullptr;
        }
    }
    return list;
}

// Only bool true, the integer 1 or the real 1.0 count. For example, integer 2 or the text "true"
// reads as false, and so does a missing value.
bool readsAsTrue(const PlistValue* value)
{
    if (value == nullptr) {
        return false;
    }
    if (const bool* flag = value->get<bool>()) {
        return *flag;
    }
    if (const std::int64_t* integer = value->get<std::int64_t>()) {
        return *integer == 1;
    }
    const double* real = value->get<double>();
    return real != nullptr && *real == 1.0;
}

bool isText(const PlistValue* value, const char* expected)
{
    const QString* text = value == nullptr ? nullptr : value->get<QString>();
    // Exact, case-sensitive comparison, so "successful-OK" does not match "successful-ok".
    return text != nullptr && *text == QLatin1String(expected);
}

std::optional<QString> textValue(const PlistValue* value)
{
    const QString* text = value == nullptr ? nullptr : value->get<QString>();
    // A text starting with two '<' characters is treated exactly like a missing one.
    if (text == nullptr || text->startsWith(u"<<")) {
        return std::nullopt;
    }
    return *text;
}

std::optional<std::int64_t> integerValue(const PlistValue* value)
{
    if (value == nullptr) {
        return std::nullopt;
    }
    // A real is accepted only when it holds a whole number in int64 range. For example, 42.0 gives
    // 42, while 42.5, NaN or 1e19 give nothing.
    if (const std::int64_t* integer = value->get<std::int64_t>()) {
        return *integer;
    }
    const double* real = value->get<double>();
    // 2^63 itself is a double but no int64, so the upper bound is exclusive.
    if (real == nullptr || !std::isfinite(*real) || *real != std::trunc(*real) || *real < -0x1p63 || *real >= 0x1p63) {
        return std::nullopt;
    }
    // The value is integral and inside the range, so the conversion is exact.
    return static_cast<std::int64_t>(*real);
}

std::optional<bool> booleanValue(const PlistValue* value)
{
    const bool* flag = value == nullptr ? nullptr : value->get<bool>();
    // Unlike readsAsTrue, only a real bool counts here: an integer 1 gives nothing.
    return flag == nullptr ? std::nullopt : std::optional<bool>(*flag);
}

// A missing value gives an empty list, and a single non-list value gives a list of one. The
// pointers point into the plist, so the vector must not outlive the dictionary it came from.
std::vector<const PlistValue*> listValue(const PlistValue* value)
{
    std::vector<const PlistValue*> elements;
    if (value == nullptr) {
        return elements;
    }
    if (const PlistArray* list = value->get<PlistArray>()) {
        for (const PlistValue& element : *list) {
            elements.push_back(&element);
        }
    } else {
        elements.push_back(value);
    }
    return elements;
}

const PlistValue* elementAt(const std::vector<const PlistValue*>& list, std::size_t index)
{
    // An index past the end gives null, which the value helpers turn into absent; this is how
    // shorter marker lists are padded.
    return index < list.size() ? list[index] : nullptr;
}

// The one test's attribute groups, after every structural check.
const PlistArray& responseGroups(const PlistValue& report)
{
    const PlistDictionary* top = report.get<PlistDictionary>();
    // The report must be a dictionary whose "Successful" reads as true; anything else is rejected
    // before the tests are looked at.
    if (top == nullptr || !readsAsTrue(entry(*top, "Successful"))) {
        throw PrinterTelemetryError::invalidResponse();
    }
    const PlistArray* tests = dictionaryList(entry(*top, "Tests"));
    // Exactly one test is accepted; zero tests or two tests are both invalid.
    if (tests == nullptr || tests->size() != 1) {
        throw PrinterTelemetryError::invalidResponse();
    }
    // The dictionary pointer cannot be null here, because dictionaryList has checked every
    // element.
    const PlistDictionary& test = *tests->front().get<PlistDictionary>();
    const PlistArray* groups = dictionaryList(entry(test, "ResponseAttributes"));
    // All four test checks and a non-empty group list must hold together; any single failure gives
    // the same invalidResponse.
    if (!readsAsTrue(entry(test, "Successful")) || !isText(entry(test, "Operation"), "Get-Printer-Attributes")
        || !isText(entry(test, "StatusCode"), "successful-ok") || groups == nullptr || groups->empty()) {
        throw PrinterTelemetryError::invalidResponse();
    }
    return *groups;
}

// Flattens the groups into one dictionary. An attribute name that appears in two groups throws
// instead of letting one copy win.
PlistDictionary mergedAttributes(const PlistArray& groups)
{
    PlistDictionary attributes;
    for (const PlistValue& group : groups) {
        // The dereference relies on responseGroups having passed every group through
        // dictionaryList.
        for (const auto& [name, value] : *group.get<PlistDictionary>()) {
            if (!attributes.emplace(name, value).second) {
                throw PrinterTelemetryError::invalidResponse();
            }
        }
    }
    return attributes;
}

std::vector<PrinterMarkerTelemetry> markers(const PlistDictionary& attributes)
{
    // The position in this array fixes the meaning used below: 0 names, 1 types, 2 colors, 3
    // levels, 4 low levels, 5 high levels.
    const std::array<std::vector<const PlistValue*>, 6> lists{
        listValue(entry(attributes, "marker-names")),  listValue(entry(attributes, "marker-types")),
        listValue(entry(attributes, "marker-colors")), listValue(entry(attributes, "marker-levels")),
        listValue(entry(attributes, "marker-low-levels")), listValue(entry(attributes, "marker-high-levels")),
    };
    // The marker count is the longest list. For example, three names and two levels give three
    // markers, and the third marker's level is absent.
    std::size_t count = 0;
    for (const auto& list : lists) {
        count = std::max(count, list.size());
    }
    // Thrown before reserve, so at most 1,024 markers are ever allocated.
    if (count > maximumMarkers) {
        throw PrinterTelemetryError::outputTooLarge();
    }
    std::vector<PrinterMarkerTelemetry> result;
    result.reserve(count);
    for (std::size_t index = 0; index < count; ++index) {
        result.push_back({static_cast<std::int64_t>(index), textValue(elementAt(lists[0], index)),
                          textValue(elementAt(lists[1], index)), textValue(elementAt(lists[2], index)),
                          integerValue(elementAt(lists[3], index)), integerValue(elementAt(lists[4], index)),
                          integerValue(elementAt(lists[5], index))});
    }
    return result;
}

} // namespace

// The checks run in a fixed order: queue name, size, decoding, structure, then printer name. The
// first failure decides which error is thrown.
PrinterTelemetrySnapshot parse(const QByteArray& report, const QString& queueName, ReferenceDate sampledAt)
{
    if (!PrinterTelemetryReader::isValidQueueName(queueName)) {
        throw PrinterTelemetryError::invalidQueueName();
    }
    // The size is compared before the bytes are decoded, so an oversized report is never decoded.
    if (report.size() > maximumReportBytes) {
        throw PrinterTelemetryError::outputTooLarge();
    }
    PlistValue document;
    try {
        document = readPlist(report);
    } catch (const CodingError&) {
        throw PrinterTelemetryError::invalidResponse();
    }
    const PlistDictionary attributes = mergedAttributes(responseGroups(document));
    const std::optional<QString> printerName = textValue(entry(attributes, "printer-name"));
    // A missing name, or one starting with "<<", is accepted. Only a present text that differs
    // from `queueName` rejects the report.
    if (printerName && *printerName != queueName) {
        throw PrinterTelemetryError::invalidResponse();
    }

    PrinterTelemetrySnapshot snapshot;
    snapshot.queueName = queueName;
    snapshot.sampledAt = sampledAt;
    snapshot.markers = markers(attributes);
    snapshot.queueState = integerValue(entry(attributes, "printer-state"));
    snapshot.queueMessage = textValue(entry(attributes, "printer-state-message")).value_or(QString());
    // Reasons that are not usable text are dropped; the rest keep report order, repeats included.
    for (const PlistValue* reason : listValue(entry(attributes, "printer-state-reasons"))) {
        if (std::optional<QString> keyword = textValue(reason)) {
            snapshot.queueReasons.append(*keyword);
        }
    }
    snapshot.queuedJobCount = integerValue(entry(attributes, "queued-job-count"));
    snapshot.isAcceptingJobs = booleanValue(entry(attributes, "printer-is-accepting-jobs"));
    snapshot.markerChangeTime = integerValue(entry(attributes, "marker-change-time"));
    return snapshot;
}

} // namespace vaskel::PrinterTelemetryParser
