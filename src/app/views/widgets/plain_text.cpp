/*
 * Builders for `QLabel`s that show text literally, with or without word wrap, styled by a text
 * role. There are also helpers that keep a label's unchanged text untouched, turn plain text into
 * a tooltip and fold a text onto one line.
 */
#include "app/views/widgets/plain_text.h"

#include <QLabel>
#include <QTextDocument>

#include <algorithm>

namespace vaskel {

QLabel* plainLabel(const TextRole& role, const QString& text, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    applyTextRole(*label, role);
    label->setText(text);
    return label;
}

QLabel* wrappedLabel(const TextRole& role, const QString& text, QWidget* parent)
{
    QLabel* label = plainLabel(role, text, parent);
    label->setWordWrap(true);
    return label;
}

void setLabelText(QLabel& label, const QString& text)
{
    // Only a text that differs is passed on to `setText`.
    if (label.text() != text) {
        label.setText(text);
    }
}

QString plainToolTip(const QString& text)
{
    // Escaped and wrapped in a paragraph, which Qt takes for rich text: markup shows literally and
    // line breaks stay.
    return text.isEmpty() ? QString() : Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal);
}

QString singleLineText(const QString& text)
{
    const auto lineBreak = [](QChar character) {
        switch (character.unicode()) {
        case u'\n':
        case u'\r':
        case u'\v':
        case u'\f':
        // These cover Unicode's next-line, line-separator and paragraph-separator characters
        // besides the ASCII breaks.
        case 0x85:
        case 0x2028:
        case 0x2029:
            return true;
        default:
            return false;
        }
    };
    // Text without any break is returned as it is.
    if (std::ranges::none_of(text, lineBreak)) {
        return text;
    }
    QString line = text;
    // A CRLF pair is replaced first so that it becomes one space: "a\r\nb" turns into "a b", not
    // "a  b".
    line.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    std::ranges::replace_if(line, lineBreak, QChar(u' '));
    return line;
}

} // namespace vaskel
