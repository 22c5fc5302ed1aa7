// Embedded text box: construction, stored form and drawing.
#include "document/model/FEObjText.h"

#include "document/model/FEProcs.h"

#include <QPainter>
#include <QtEndian>
#include <cstring>

namespace pimoli {

// Holds attributes in FProps, text in FContent and a font item built from tiFormat, and moves the
// first two to and from the stored block. The public constructor and the creators set the header
// and attributes first, then take the origin size and call MakeFont, since the font item starts
// from the format in FProps. TextBytes gives the text length to both GetDataSize and WriteTo,
// which keeps the two in step. Drawing fills, frames and writes the text inside a clip of the box.
TTextObject::TTextObject(TEditorInfo* AInfo) : TObjectItem(AInfo, 0), FProps(ZeroedRecord<TTextInfo>()) {}

TTextObject::TTextObject(TEditorInfo* AEditorInfo, uint8_t AID, const TObjectInfo* AInfo, const TTextInfo* AProps,
                         const QString& AText)
    : TObjectItem(AEditorInfo, AID), FProps(AProps ? *AProps : ZeroedRecord<TTextInfo>()), FContent(AText)
{
    if (AInfo) Info = *AInfo;
    Info.oiStyle = osTextBox;
    Info.oiID = AID;
    Info.oiFloated = 1;
    Info.oiLayout = 0;
    // 100 is the 96 attribute bytes plus the 4 of S. For the text Hi, TextBytes gives 2 * 2 + 4 =
    // 8 and oiSize becomes 108.
    Info.oiSize = TextBytes() + 100;
    TakeOriginSize();
    MakeFont();
    FCanResize = true;
}

TTextObject::~TTextObject() = default;

uint32_t TTextObject::TextBytes() const { return FContent.isEmpty() ? 0 : uint32_t(FContent.size()) * 2 + 4; }

void TTextObject::MakeFont()
{
    // An existing item is kept, so a later change of tiFormat reaches it through ResetFont in
    // SetAttributes, not from here.
    if (!FFont) FFont = TFontItem::InitFrom(FProps.tiFormat);
    FFont->EditorInfo = FEditorInfo;
    FFont->ReCreateFont();
}

std::unique_ptr<TTextObject> TTextObject::CreateFrom(TEditorInfo* AInfo, const uint8_t* Buf, uint64_t Size,
                                                     int64_t Index, uint64_t& Used)
{
    TObjectInfo h;
    if (!ReadObjectInfo(Buf, Size, Index, h)) return nullptr;
    const uint64_t room = Size - uint64_t(Index) - ObjectInfoSize;
    if (room < sizeof(TTextInfo) + 4) return nullptr;
    const uint8_t* p = Buf + Index + ObjectInfoSize;
    const uint32_t s = qFromLittleEndian<uint32_t>(p + sizeof(TTextInfo));
    // The subtraction cannot wrap, since the check above proved room for the attributes and S. A
    // block with 120 bytes after its header leaves 20 for text, so an S of 22 is refused.
    if (room - sizeof(TTextInfo) - 4 < s) return nullptr;
    std::unique_ptr<TTextObject> r(new TTextObject(AInfo));
    r->Info = h;
    std::memcpy(&r->FProps, p, sizeof(TTextInfo));
    // The text ends at its NUL and never runs past its S bytes.
    const uint8_t* t = p + sizeof(TTextInfo) + 4;
    // Counts whole UTF-16 units: an S of 8 allows up to 4, and Hi stops at 2 on its NUL.
    uint32_t units = 0;
    while (units < s / 2 && qFromLittleEndian<uint16_t>(t + 2 * units) != 0) ++units;
    r->FContent.resize(qsizetype(units));
    for (uint32_t i = 0; i < units; ++i) r->FContent[qsizetype(i)] = QChar(qFromLittleEndian<uint16_t>(t + 2 * i));
    r->Info.oiSize = r->TextBytes() + 100; // the S it writes, so a damaged S settles at once
    r->TakeOriginSize();
    r->MakeFont();
    r->FCanResize = true;
    // The stored S is counted, not the shorter text length, so the next block is found where the
    // writer put it.
    Used = ObjectInfoSize + sizeof(TTextInfo) + 4 + uint64_t(s);
    return r;
}

std::unique_ptr<TTextObject> TTextObject::CreateFromHeader(TEditorInfo* AInfo, const TObjectInfo& AHeader)
{
    std::unique_ptr<TTextObject> r(new TTextObject(AInfo));
    r->Info = AHeader;
    if (AInfo) r->FProps.tiFormat = AInfo->GetDefaultCharFormat();
    r->Info.oiSize = 100;
    r->TakeOriginSize();
    r->MakeFont();
    r->FCanResize = true;
    return r;
}

std::unique_ptr<TTextObject> TTextObject::InitFrom(TEditorInfo* AInfo, uint8_t AID, const TObjectItem& Obj)
{
    std::unique_ptr<TTextObject> r(new TTextObject(AInfo));
    r->CopyHeaderFrom(AID, Obj);
    r->Info.oiStyle = osTextBox;
    // A source of another kind yields an empty text with zeroed attributes.
    if (auto t = dynamic_cast<const TTextObject*>(&Obj)) {
        r->FProps = t->FProps;
        r->FContent = t->FContent;
    }
    r->TakeOriginSize();
    r->MakeFont();
    r->FCanResize = true;
    return r;
}

void TTextObject::SetAttributes(const TTextInfo& Value)
{
    FProps = Value;
    if (FFont) FFont->ResetFont(FProps.tiFormat);
}

void TTextObject::ResetSize(int32_t AWidth, int32_t AHeight)
{
    Info.oiWidth = uint16_t(AWidth);
    Info.oiHeight = uint16_t(AHeight);
    TakeOriginSize();
}

uint32_t TTextObject::GetDataSize() const { return ObjectInfoSize + sizeof(TTextInfo) + 4 + TextBytes(); }

void TTextObject::WriteTo(uint8_t* Buf, int64_t Index)
{
    WriteInfo(Buf, Index, Info);
    uint8_t* p = Buf + Index + ObjectInfoSize;
    std::memcpy(p, &FProps, sizeof(TTextInfo));
    const uint32_t s = TextBytes();
    qToLittleEndian<uint32_t>(s, p + sizeof(TTextInfo));
    uint8_t* t = p + sizeof(TTextInfo) + 4;
    for (qsizetype i = 0; i < FContent.size(); ++i) qToLittleEndian<uint16_t>(FContent[i].unicode(), t + 2 * i);
    // Buf may hold old bytes, and the reader stops at this NUL.
    if (s) std::memset(t + 2 * FContent.size(), 0, 4);
}

void TTextObject::DrawObject(QPainter* ACanvas, int32_t x, int32_t y, bool IsPrint)
{
    TObjectItem::DrawObject(ACanvas, x, y, IsPrint);
    if (!ACanvas || !ACanvas->isActive()) return;
    const float s = Scale();
    const TRect r = ObjectRect();
    ACanvas->save();
    // Width and height grow by one: at scale 1 a Width() of 100 gives a box of 101. The clip
    // intersects the caller's, and restore puts that one back.
    const QRectF box(r.Left * s, r.Top * s, (r.Width() + 1) * s, (r.Height() + 1) * s);
    ACanvas->setClipRect(box, Qt::IntersectClip);
    if (FProps.tiFill) ACanvas->fillRect(box, QColor::fromRgba(ColorToAlphaColor(FProps.tiBackground)));
    if (FProps.tiFrame > 0) DrawObjectFrame(*ACanvas, r, FProps.tiFrame, FProps.tiFrameColor, s);
    if (FFont && !FContent.isEmpty())
        FFont->DrawText(ACanvas, QRectF(double(r.Left) + 16, double(r.Top) + 8, r.Width() - 32.0, r.Height() - 16.0),
                        FContent.constData(), int(FContent.size()), FProps.tiAlignment);
    ACanvas->restore();
}

} // namespace pimoli
