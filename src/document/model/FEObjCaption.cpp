// Embedded caption: construction, stored form, glyph rendering and drawing.
#include "document/model/FEObjCaption.h"

#include "core/GeneralTypes.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <cmath>
#include <cstring>

namespace pimoli {

namespace {

// Builds an embedded caption, one character with its format, and keeps a ready-drawn bitmap of it.
// Every way of creating a caption fills the header and the properties first and then calls
// RenderGlyph, which draws the character, trims empty rows and writes the resulting size into the
// header. DrawObject paints that bitmap, and WriteTo stores the header followed by the property
// record, the layout CreateFrom reads. This helper sets the header fields a newly made caption
// starts with.
void MakeCaptionHeader(TObjectInfo& Info, uint8_t AID)
{
    Info.oiStyle = osCaption;
    Info.oiID = AID;
    Info.oiFloated = 1;
    Info.oiLayout = 0;
    Info.oiWrapText = 1;
    Info.oiSize = sizeof(TCaptionInfo);
}

} // namespace

// Leaves the caption without a bitmap; the factories below use it and must call RenderGlyph once
// header and properties are in place.
TCaptionObject::TCaptionObject(TEditorInfo* AInfo) : TObjectItem(AInfo, 0), FProps(ZeroedRecord<TCaptionInfo>()) {}

TCaptionObject::TCaptionObject(TEditorInfo* AEditorInfo, uint8_t AID, const TObjectInfo* AInfo,
                               const TCaptionInfo* AProps)
    : TObjectItem(AEditorInfo, AID), FProps(AProps ? *AProps : ZeroedRecord<TCaptionInfo>())
{
    if (AInfo) Info = *AInfo;
    // Runs after the copy, so the caption's own style, ID and layout values win over those in
    // AInfo.
    MakeCaptionHeader(Info, AID);
    RenderGlyph();
}

std::unique_ptr<TCaptionObject> TCaptionObject::CreateFrom(TEditorInfo* AInfo, const uint8_t* Buf, uint64_t Size,
                                                           int64_t Index, uint64_t& Used)
{
    TObjectInfo h;
    if (!ReadObjectInfo(Buf, Size, Index, h)) return nullptr;
    if (Size - uint64_t(Index) - ObjectInfoSize < sizeof(TCaptionInfo)) return nullptr;
    std::unique_ptr<TCaptionObject> r(new TCaptionObject(AInfo));
    r->Info = h;
    // The property record has a fixed length, so the stored size is replaced and Used counts the
    // same fixed length.
    r->Info.oiSize = sizeof(TCaptionInfo);
    std::memcpy(&r->FProps, Buf + Index + ObjectInfoSize, sizeof(TCaptionInfo));
    r->RenderGlyph();
    Used = ObjectInfoSize + sizeof(TCaptionInfo);
    return r;
}

std::unique_ptr<TCaptionObject> TCaptionObject::CreateFromHeader(TEditorInfo* AInfo, const TObjectInfo& AHeader)
{
    std::unique_ptr<TCaptionObject> r(new TCaptionObject(AInfo));
    r->Info = AHeader;
    r->Info.oiSize = sizeof(TCaptionInfo);
    // A header alone carries no character, so a space on a transparent ground stands in for it.
    r->FProps.ciText = u' ';
    r->FProps.ciTransparent = 1;
    if (AInfo) r->FProps.ciFormat = AInfo->GetDefaultCharFormat();
    r->RenderGlyph();
    return r;
}

std::unique_ptr<TCaptionObject> TCaptionObject::InitFrom(TEditorInfo* AInfo, uint8_t AID, const TObjectItem& Obj)
{
    std::unique_ptr<TCaptionObject> r(new TCaptionObject(AInfo));
    r->CopyHeaderFrom(AID, Obj);
    r->Info.oiStyle = osCaption;
    r->Info.oiSize = sizeof(TCaptionInfo);
    // Another kind of object has no caption properties to give; they then stay zeroed, and the
    // font height of 0 is raised to one pixel in RenderGlyph.
    if (auto c = dynamic_cast<const TCaptionObject*>(&Obj)) r->FProps = c->FProps;
    r->RenderGlyph();
    return r;
}

void TCaptionObject::SetAttributes(const TCaptionInfo& Value)
{
    FProps = Value;
    // The bitmap and the header's size derive from the properties, so both are rebuilt after a
    // change.
    RenderGlyph();
}

double TCaptionObject::GlyphSize(const TCharFormat& AFormat, float AScale)
{
    // Points to pixels at 96 dpi: a height of 36 gives 48 pixels at scale 1 and 72 at scale 1.5.
    return AFormat.ftHeight * 96.0 / 72.0 * AScale;
}

void TCaptionObject::RenderGlyph()
{
    const float s = Scale();
    QFont font(AnsiBufferToString(FProps.ciFormat.ftFaceName).left(50));
    const double size = GlyphSize(FProps.ciFormat, s);
    // A stored height is outside data: the glyph canvas is kept to a drop cap's range.
    font.setPixelSize(int(std::clamp(std::nearbyint(size), 1.0, double(MaxGlyphPixels))));
    font.setWeight(FProps.ciFormat.ftAttr & faBold ? QFont::Bold : QFont::Normal);
    font.setStyle(FProps.ciFormat.ftAttr & faItalic ? QFont::StyleOblique : QFont::StyleNormal);
    font.setStretch(QFont::Unstretched);
    font.setUnderline(false);
    font.setStrikeOut(false);

    // The glyph as an alpha mask on a canvas as wide as its advance (or its ink when wider).
    const QFontMetricsF m(font);
    const QChar ch(FProps.ciText);
    const QRectF ink = m.boundingRect(ch);
    const int w = std::max(1, int(std::ceil(std::max(m.horizontalAdvance(ch), ink.right()))));
    const int h = std::max(1, int(std::ceil(m.ascent() + m.descent())));
    QImage glyph(w, h, QImage::Format_ARGB32_Premultiplied);
    glyph.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the pixels are read back.
        QPainter p(&glyph);
        p.setFont(font);
        p.setPen(Qt::black);
        // The y given to drawText is the baseline, so the ascent puts the top of the font at row
        // 0.
        p.drawText(QPointF(0, m.ascent()), QString(ch));
    }
    // Finds the first and last row with ink; one visible pixel settles a row. With ink in rows 12
    // to 47 the bitmap becomes 36 rows high.
    int first = -1, last = -1;
    for (int y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(glyph.constScanLine(y));
        for (int x = 0; x < w; ++x)
            if (qAlpha(row[x]) != 0) {
                if (first < 0) first = y;
                last = y;
                break;
            }
    }
    // A character without ink, such as a space, keeps one blank row, so the bitmap is never empty.
    if (first < 0) first = last = 0;
    const QColor color = QColor::fromRgba(ColorToAlphaColor(FProps.ciFormat.ftColor));
    FBitmap = QImage(w, last - first + 1, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < FBitmap.height(); ++y) {
        const auto* src = reinterpret_cast<const QRgb*>(glyph.constScanLine(y + first));
        auto* dst = reinterpret_cast<QRgb*>(FBitmap.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const int a = qAlpha(src[x]);
            // Alpha comes from the glyph's coverage alone, not from the colour, and the image
            // format needs the channels premultiplied by it.
            dst[x] = qPremultiply(qRgba(color.red(), color.green(), color.blue(), a));
        }
    }
    // The header holds unscaled sizes: 72 bitmap pixels at scale 1.5 are stored as 48, and
    // DrawObject multiplies by the scale again.
    Info.oiWidth = uint16_t(std::nearbyint(FBitmap.width() / double(s)));
    Info.oiHeight = uint16_t(std::nearbyint(FBitmap.height() / double(s)));
    TakeOriginSize();
}

void TCaptionObject::DrawObject(QPainter* ACanvas, int32_t x, int32_t y, bool IsPrint)
{
    TObjectItem::DrawObject(ACanvas, x, y, IsPrint);
    if (!ACanvas || !ACanvas->isActive()) return;
    const float s = Scale();
    if (!FProps.ciTransparent) {
        const TRect r = ObjectRect();
        ACanvas->fillRect(QRectF(r.Left * s, r.Top * s, r.Width() * s, r.Height() * s),
                          QColor::fromRgba(ColorToAlphaColor(FProps.ciBackground)));
    }
    if (!FBitmap.isNull()) {
        ACanvas->save();
        // Full opacity applies to the glyph only; restore gives the caller's setting back.
        ACanvas->setOpacity(1.0);
        ACanvas->drawImage(QRectF(x * s, y * s, Info.oiWidth * s, Info.oiHeight * s), FBitmap);
        ACanvas->restore();
    }
}

// Buf needs room for the header and the property record from Index on; nothing is checked here.
void TCaptionObject::WriteTo(uint8_t* Buf, int64_t Index)
{
    Info.oiSize = sizeof(TCaptionInfo);
    WriteInfo(Buf, Index, Info);
    std::memcpy(Buf + Index + ObjectInfoSize, &FProps, sizeof(TCaptionInfo));
}

} // namespace pimoli
