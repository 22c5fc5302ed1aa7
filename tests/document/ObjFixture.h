// Helpers for the embedded object tests: a document state that records host calls, headers and
// rendering into a small image.
#pragma once

#include "document/model/FEObjItem.h"
#include "document/model/FETypes.h"

#include <QImage>
#include <QPainter>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace pimoli::test {

// A document state whose host hooks are observable: clicks are recorded with the header's action
// at the time, and data requests answer with HostData (a malloc'd copy, as the host hands out).
class THostInfo : public TEditorInfo {
public:
    THostInfo() : TEditorInfo(nullptr, QRectF(0, 0, 400, 300)) { eiScale = 1.0f; }
    struct Click { TObject* obj; int x, y; int16_t action; };
    std::vector<Click> Clicks;
    std::vector<uint8_t> HostData;
    int DataRequests = 0;

    void ObjectClick(TObject* Obj, int32_t x, int32_t y) override
    {
        const auto* o = dynamic_cast<TObjectItem*>(Obj);
        Clicks.push_back({Obj, x, y, o ? o->ObjectInfo().oiAction : int16_t(-1)});
    }
    void* ObjectGetData(TObjectInfo*, uint32_t& dataSize) override
    {
        ++DataRequests;
        dataSize = uint32_t(HostData.size());
        if (HostData.empty()) return nullptr;
        void* p = std::malloc(HostData.size());
        std::memcpy(p, HostData.data(), HostData.size());
        return p;
    }
};

inline TObjectInfo Header(uint16_t Style, uint8_t ID = 1)
{
    TObjectInfo h = ZeroObjectInfo();
    h.oiStyle = Style;
    h.oiID = ID;
    h.oiMargins = {2, 2, 2, 2};
    h.oiWrapText = 1;
    return h;
}

inline QByteArray Bytes(TObjectItem& Obj)
{
    QByteArray r(qsizetype(Obj.GetDataSize()), '\0');
    Obj.WriteTo(reinterpret_cast<uint8_t*>(r.data()), 0);
    return r;
}

inline const uint8_t* Data(const QByteArray& B) { return reinterpret_cast<const uint8_t*>(B.constData()); }

// Rows and columns holding a pixel that differs from the background.
struct TInk { int left = -1, top = -1, right = -1, bottom = -1; bool any() const { return left >= 0; } };
inline TInk InkOf(const QImage& Img, QRgb Background = 0)
{
    TInk r;
    for (int y = 0; y < Img.height(); ++y)
        for (int x = 0; x < Img.width(); ++x)
            if (Img.pixel(x, y) != Background) {
                if (!r.any()) r = {x, y, x, y};
                r.left = std::min(r.left, x);
                r.right = std::max(r.right, x);
                r.top = std::min(r.top, y);
                r.bottom = std::max(r.bottom, y);
            }
    return r;
}

inline QImage Canvas(int W, int H)
{
    QImage img(W, H, QImage::Format_ARGB32_Premultiplied);
    img.fill(0);
    return img;
}

} // namespace pimoli::test
