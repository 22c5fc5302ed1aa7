// What the scale and brightness tests share: the lines a kind writes after the base lines.
#pragma once

#include <QString>

namespace pimoli::test {

// The property text from the line of FirstOwnKey on; empty when there is no such line.
inline QString OwnLines(const QString& Text, const char* FirstOwnKey)
{
    const qsizetype at = Text.indexOf(QLatin1Char('\r') + QLatin1String(FirstOwnKey) + QLatin1Char(':'));
    return at < 0 ? QString() : Text.mid(at + 1);
}

} // namespace pimoli::test
