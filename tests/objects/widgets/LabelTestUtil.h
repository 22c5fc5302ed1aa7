// Shared pieces of the label and bitmap-font object tests: records through the scene's factory,
// a bitmap font made from a system font with our own writer, and ink boxes of pictures.
#pragma once

#include "objects/ObjectRecords.h"
#include "core/DibFontMaker.h"
#include "objects/widgets/LabelObj.h"
#include "objects/widgets/TalvoDibFont.h"
#include "scene/Scene.h"
#include "scene/SceneKinds.h"

#include <QBuffer>
#include <QFont>
#include <QImage>
#include <QRect>
#include <gtest/gtest.h>

namespace pimoli::test {


inline QFont TestSystemFont(int PixelSize)
{
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(PixelSize);
    return f;
}

// The box of the pixels whose alpha is above 40.
inline QRect InkBox(const QImage& Img, const QRect& Within = QRect())
{
    const QRect area = Within.isNull() ? Img.rect() : Within & Img.rect();
    QRect box;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (qAlpha(Img.pixel(x, y)) > 40) box |= QRect(x, y, 1, 1);
    return box;
}

// The box of the pixels A has and B lacks.
inline QRect ExtraInkBox(const QImage& A, const QImage& B)
{
    QRect box;
    for (int y = 0; y < std::min(A.height(), B.height()); ++y)
        for (int x = 0; x < std::min(A.width(), B.width()); ++x)
            if (qAlpha(A.pixel(x, y)) - qAlpha(B.pixel(x, y)) > 60) box |= QRect(x, y, 1, 1);
    return box;
}

} // namespace pimoli::test
