// Texts from outside the program (queue names, titles, messages, errors) reach the operator as
// plain text: Qt guesses rich text for labels and tooltips, so such a text could otherwise bring
// in markup, links or image loads.
#pragma once

#include "app/views/widgets/text_role.h"

#include <QString>

class QLabel;
class QWidget;

namespace vaskel {

// A label that shows its text literally (Qt::PlainText), styled by `role`, with `text` set.
QLabel* plainLabel(const TextRole& role, const QString& text = {}, QWidget* parent = nullptr);

// A plainLabel that wraps onto as many lines as its width needs, at word boundaries or, for texts
// without spaces such as Chinese, between characters.
QLabel* wrappedLabel(const TextRole& role, const QString& text = {}, QWidget* parent = nullptr);

// Sets `label`'s text only when it differs, so a re-sync leaves an unchanged label alone (no
// relayout, no lost selection).
void setLabelText(QLabel& label, const QString& text);

// A tooltip that shows `text` literally: tooltips have no text format of their own.
QString plainToolTip(const QString& text);

// `text` for a place that shows it as one line of its own, such as a name: each line break (line
// feed, carriage return, CR LF, the Unicode line and paragraph separators, vertical tab, form feed,
// next line) becomes one space, so the text wraps, if at all, only where the width asks.
QString singleLineText(const QString& text);

} // namespace vaskel
