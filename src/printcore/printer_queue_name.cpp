/*
 * Accepts a queue name only when it is non-empty and made of ASCII letters, digits, "_", "." or
 * "-", so every non-ASCII character fails.
 */
#include "printcore/printer_queue_name.h"

#include <algorithm>

namespace vaskel {

bool PrinterQueueName::isValid(const QString& name)
{
    return !name.isEmpty() && std::all_of(name.begin(), name.end(), [](QChar character) {
        const char16_t c = character.unicode();
        return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'_'
            || c == u'.' || c == u'-';
    });
}

} // namespace vaskel
