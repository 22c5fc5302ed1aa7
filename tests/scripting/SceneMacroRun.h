// Running macro text in a real scene and looking at what it drew, for the scripting tests that
// work through scenes.
#pragma once

#include "scene/Scene.h"
#include "scripting/Macros.h"

#include <QImage>
#include <gtest/gtest.h>

namespace pimoli::test {

// Parses Text (with ' standing for ") and runs it once in Scene, with no object as THIS.
inline void RunSceneMacro(TXQScene& Scene, const char* Text)
{
    QString text = QString::fromUtf8(Text);
    text.replace(u'\'', u'"');
    std::unique_ptr<TMacroList> list = ParseMacroText(text);
    ASSERT_TRUE(list) << Text;
    AnalyzeMacroList(&Scene, nullptr, list.get());
    list->Execute(nullptr, 0);
}

// Pixels that are more than half opaque.
inline int InkedPixels(const QImage& Img)
{
    int n = 0;
    for (int y = 0; y < Img.height(); ++y)
        for (int x = 0; x < Img.width(); ++x) n += qAlpha(Img.pixel(x, y)) > 128;
    return n;
}

// Opaque pixels whose colour is mostly the given channel (0 red, 1 green, 2 blue).
inline int InkedIn(const QImage& Img, int Channel)
{
    int n = 0;
    for (int y = 0; y < Img.height(); ++y)
        for (int x = 0; x < Img.width(); ++x) {
            const QRgb p = Img.pixel(x, y);
            const int c[3] = {qRed(p), qGreen(p), qBlue(p)};
            n += qAlpha(p) > 128 && c[Channel] > 128 && c[(Channel + 1) % 3] < 64 && c[(Channel + 2) % 3] < 64;
        }
    return n;
}

} // namespace pimoli::test
