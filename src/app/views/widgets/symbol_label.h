// A label that leads with a painted symbol: a symbol in the text role's colour, a little larger
// than the text, aligned with its first line, before a text that wraps.
#pragma once

#include "app/views/widgets/symbols.h"
#include "app/views/widgets/text_role.h"

#include <QString>

class QWidget;

namespace vaskel {

// The text is plain text (see plainLabel).
QWidget* symbolLabel(Symbol symbol, const TextRole& role, const QString& text, QWidget* parent = nullptr);

} // namespace vaskel
