// Pieces of the picture-matching and question-set tests: a plain page picture and loading a
// buffer into a page.
#pragma once

#include "ExModelsTestUtil.h"
#include "exercises/models/ExerPicMatcher.h"
#include <QByteArray>
#include <memory>

namespace pimoli::test {

// A W x H page picture of one flat colour, in tiles as the button pages read them.
inline std::unique_ptr<TLargeImage> FlatPage(int W, int H, QRgb Colour = 0xFFFFFFFF)
{
    QImage img = Canvas(W, H);
    img.fill(Colour);
    auto pic = std::make_unique<TLargeImage>(TExerPicMatchModel::PageTileLimit);
    pic->SplitFromBitmap(img);
    return pic;
}

inline bool LoadPage(TExerComplexModel& M, const QByteArray& B)
{
    return M.SetDataBuffer(reinterpret_cast<const uint8_t*>(B.constData()), size_t(B.size()));
}

} // namespace pimoli::test
