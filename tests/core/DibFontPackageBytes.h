// Font packages as raw bytes for the tests: header, directory, then the fonts in entry order.
#pragma once

#include "core/Stream.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <vector>

namespace pimoli::test {

struct TPackageFont {
    uint16_t Size = 0;
    bool Bold = false;
    bool Italic = false;
    QByteArray Font; // a whole font file
};

// Names: the family names of the package, ";" after each.
inline QByteArray DibFontPackageBytes(const QString& Names, const std::vector<TPackageFont>& Fonts)
{
    QByteArray out;
    TByteWriter w(out);
    w.Put<uint16_t>(266);
    w.Write("KPFD", 4);
    w.Write(Names.toLatin1().leftJustified(256, '\0', true));
    w.Put<uint16_t>(0x7777); // not read
    w.Put<uint16_t>(uint16_t(Fonts.size()));
    uint32_t pos = 266 + 16 * uint32_t(Fonts.size());
    for (const TPackageFont& f : Fonts) {
        w.Put<uint16_t>(f.Size);
        w.Put<uint8_t>(f.Bold);
        w.Put<uint8_t>(f.Italic);
        w.Put<uint32_t>(0xFFFFFFFF); // not read
        w.Put<uint32_t>(pos);
        w.Put<uint32_t>(uint32_t(f.Font.size()));
        pos += uint32_t(f.Font.size());
    }
    for (const TPackageFont& f : Fonts) w.Write(f.Font);
    return out;
}

} // namespace pimoli::test
