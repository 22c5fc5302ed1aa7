// The "Record" lines that sound players (position cues) and dialogs (spoken records) keep in their
// property text: fields split by TAB, macro texts with their line breaks as ESC.
#pragma once

#include "scene/Types.h"

#include <QString>
#include <QStringList>

namespace pimoli {

// A macro text as one record field. Every line break (CR LF, and a lone CR or LF, which would
// otherwise end the property line) becomes ESC; a TAB, which would start another field, a blank.
inline QString MacroToRecordField(const QString& Text)
{
    QString out = Text;
    out.replace(QStringLiteral("\r\n"), QString(PropEscChar));
    out.replace(QLatin1Char('\r'), PropEscChar);
    out.replace(QLatin1Char('\n'), PropEscChar);
    out.replace(QLatin1Char('\t'), QLatin1Char(' '));
    return out;
}

inline QString RecordFieldToMacro(const QString& Field)
{
    QString out = Field;
    out.replace(PropEscChar, QStringLiteral("\r\n"));
    return out;
}

// The lines of a stored record value (TAB becomes a line break); none for an empty value.
inline QStringList RecordLines(const QString& Value)
{
    if (Value.isEmpty()) return {};
    QString text = Value;
    text.replace(QLatin1Char('\t'), QStringLiteral("\r\n"));
    return text.split(QStringLiteral("\r\n"));
}

} // namespace pimoli
