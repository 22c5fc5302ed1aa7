// Embedded picture: construction, stored form and drawing.
#include "document/model/FEObjPicture.h"

#include "document/model/FEObjSound.h"
#include "core/XQDibObj.h"

#include <QFile>
#include <QPainter>
#include <cstring>

namespace pimoli {

// Keeps a picture decoded in FImage beside its header Info, and turns it back into DEX bytes when
// the document is stored. The static creators start from an empty object, fill the header, then
// hand bytes to TakeData or a bitmap to FImage, and end by recording the origin size. A change to
// FImage clears FEncodedValid through the callback set here, so GetDataSize and WriteTo share one
// cached encoding until the next change. With oiLink set the bytes come from the host and a save
// writes the header alone.
TImageObj::TImageObj(TEditorInfo* AInfo) : TObjectItem(AInfo, 0) { Bind(); }

// The callback holds a bare this, so the object must stay at one address; the creators return it
// in a unique_ptr, which keeps that address. Without the callback an edit made through Image()
// would be saved with the old encoding.
void TImageObj::Bind()
{
    FImage.OnChanged = [this](TKQZImage*) { FEncodedValid = false; };
}

// Scales 1 and 2 are kept; 0 and anything above 2 become 1, so a stored scale of 7 turns into 1.
void TImageObj::NormaliseScale()
{
    if (Info.oiScale == 0 || Info.oiScale > 2) Info.oiScale = 1;
}

void TImageObj::PrepareHeader(const TObjectInfo* ARec, uint8_t AID)
{
    if (ARec) Info = *ARec;
    Info.oiID = AID;
    Info.oiStyle = osPicture;
    Info.oiAction = 0;
    NormaliseScale();
}

void TImageObj::TakeData(const std::vector<uint8_t>& Data)
{
    if (Data.empty()) {
        Info.oiWidth = Info.oiHeight = 10;
        Info.oiSize = 0;
    } else {
        Info.oiSize = uint32_t(Data.size());
        FImage.SetImageData(Data.data(), uint32_t(Data.size()));
        FOldFormat = FImage.IsOldFormat();
        // An undecodable block keeps the stored size.
        if (!FImage.Empty()) {
            Info.oiWidth = uint16_t(FImage.Width());
            Info.oiHeight = uint16_t(FImage.Height());
        }
    }
    TakeOriginSize();
}

TImageObj::TImageObj(TEditorInfo* AInfo, uint8_t AID, const TObjectInfo* ARec, const void* AData, uint32_t ASize)
    : TObjectItem(AInfo, AID)
{
    Bind();
    PrepareHeader(ARec, AID);
    std::vector<uint8_t> data;
    if (Info.oiLink) {
        uint32_t size = 0;
        void* block = FEditorInfo ? FEditorInfo->ObjectGetData(&Info, size) : nullptr;
        TakeHostBlock(block, size, data);
    } else if (AData && ASize) {
        const auto* p = static_cast<const uint8_t*>(AData);
        data.assign(p, p + ASize);
    }
    TakeData(data);
}

std::unique_ptr<TImageObj> TImageObj::CreateFromBitmap(TEditorInfo* AInfo, uint8_t AID, const TObjectInfo* ARec,
                                                       const QImage& ABitmap)
{
    std::unique_ptr<TImageObj> r(new TImageObj(AInfo));
    r->Info.oiID = AID;
    r->PrepareHeader(ARec, AID);
    r->FImage.SetImage(&ABitmap);
    r->Info.oiSize = 0;
    r->Info.oiWidth = uint16_t(ABitmap.width());
    r->Info.oiHeight = uint16_t(ABitmap.height());
    r->TakeOriginSize();
    return r;
}

std::unique_ptr<TImageObj> TImageObj::CreateFrom(TEditorInfo* AInfo, const uint8_t* Buf, uint64_t Size,
                                                 int64_t Index, uint64_t& Used)
{
    TObjectInfo h;
    if (!ReadObjectInfo(Buf, Size, Index, h)) return nullptr;
    // Compared by subtraction, so a huge oiSize cannot overflow a sum: with 499 bytes left after
    // the header, an oiSize of 500 is refused. It relies on ReadObjectInfo having found a whole
    // header at Index. Linked blocks carry no bytes here, so their oiSize is not checked.
    if (!h.oiLink && Size - uint64_t(Index) - ObjectInfoSize < h.oiSize) return nullptr;
    std::unique_ptr<TImageObj> r(new TImageObj(AInfo));
    r->Info = h;
    r->NormaliseScale();
    std::vector<uint8_t> data;
    if (h.oiLink) {
        uint32_t size = 0;
        void* block = AInfo ? AInfo->ObjectGetData(&r->Info, size) : nullptr;
        TakeHostBlock(block, size, data);
        Used = ObjectInfoSize;
    } else {
        const uint8_t* p = Buf + Index + ObjectInfoSize;
        data.assign(p, p + h.oiSize);
        Used = ObjectInfoSize + uint64_t(h.oiSize);
    }
    r->TakeData(data);
    return r;
}

std::unique_ptr<TImageObj> TImageObj::CreateFromFile(TEditorInfo* AEditorInfo, const QString& Path, uint8_t AID,
                                                     const TObjectInfo* AInfo)
{
    std::unique_ptr<TImageObj> r(new TImageObj(AEditorInfo));
    const int16_t action = AInfo ? AInfo->oiAction : 0;
    r->PrepareHeader(AInfo, AID);
    // PrepareHeader cleared the action, so the caller's value, read beforehand, is put back. The
    // result of the load below is not tested: an unreadable file still yields an object, with the
    // header's size and no picture.
    r->Info.oiAction = action;
    r->ResetImageFromFile(Path);
    r->TakeOriginSize();
    return r;
}

std::unique_ptr<TImageObj> TImageObj::InitFrom(TEditorInfo* AInfo, uint8_t AID, const TObjectItem& Obj)
{
    std::unique_ptr<TImageObj> r(new TImageObj(AInfo));
    r->CopyHeaderFrom(AID, Obj);
    if (auto p = dynamic_cast<const TImageObj*>(&Obj)) {
        if (p->FImage.Image()) r->FImage.SetImage(p->FImage.Image());
        r->FOldFormat = p->FOldFormat;
    }
    r->TakeOriginSize();
    return r;
}

bool TImageObj::ResetImageFromFile(const QString& Filename)
{
    QString name = Filename;
    name.replace(QChar(u'\\'), QChar(u'/'));
    QFile f(name);
    if (!f.exists() || !f.open(QIODevice::ReadOnly)) return false;
    const QByteArray data = f.readAll();
    std::vector<uint8_t> bytes(data.begin(), data.end());
    // A file the codecs cannot read leaves the picture as it was.
    TKQZImage probe;
    probe.SetImageData(bytes.data(), uint32_t(bytes.size()));
    if (probe.Empty()) return false;
    TakeData(bytes);
    FShowContent = true;
    TakeOriginSize();
    return true;
}

void TImageObj::ResetImageFromBitmap(const QImage* Bm)
{
    if (Bm) {
        FImage.SetImage(Bm);
        Info.oiSize = 0;
        Info.oiWidth = uint16_t(Bm->width());
        Info.oiHeight = uint16_t(Bm->height());
    }
    FShowContent = true;
    TakeOriginSize();
}

void TImageObj::SetDarkMode(bool Value)
{
    TObjectItem::SetDarkMode(Value);
    if (Info.oiAutoDark) FImage.SetDarkMode(Value);
}

void TImageObj::DrawObject(QPainter* ACanvas, int32_t x, int32_t y, bool IsPrint)
{
    TObjectItem::DrawObject(ACanvas, x, y, IsPrint);
    if (!ACanvas || !ACanvas->isActive()) return;
    // In the text y is the bottom edge, for a floated picture the top: y 200 with a Height() of 50
    // gives top 150, or 300 on the canvas at scale 2.
    const double top = IsFloated() ? double(y) : double(y) - Height();
    const double s = Scale();
    const QRectF rt(x * s, top * s, DataWidth() * s, DataHeight() * s);
    if (FShowContent && !FImage.Empty())
        FImage.Draw(ACanvas, rt, FEditorInfo ? FEditorInfo->ObjectOpacity : 1.0f);
    else
        ACanvas->fillRect(rt, QColor::fromRgba(ColorToAlphaColor(0x000080)));
}

const QByteArray& TImageObj::Encoded() const
{
    if (!FEncodedValid) {
        FEncoded.clear();
        if (!FImage.Empty()) {
            TDibObject dib(false);
            QImage copy = *FImage.Image();
            dib.AssignBitmap(&copy, false);
            FEncoded = dib.SaveDexToBytes(100);
            // copy is destroyed before dib, being declared later, so the bitmap is detached while
            // it still exists.
            dib.AssignBitmap(nullptr, false);
        }
        FEncodedValid = true;
    }
    return FEncoded;
}

uint32_t TImageObj::GetDataSize() const
{
    return Info.oiLink ? ObjectInfoSize : ObjectInfoSize + uint32_t(Encoded().size());
}

// Fills exactly GetDataSize() bytes from Index, as both go through the same cached encoding; the
// caller must provide that room.
void TImageObj::WriteTo(uint8_t* Buf, int64_t Index)
{
    TObjectInfo h = Info;
    if (Info.oiLink) {
        h.oiSize = 0;
        WriteInfo(Buf, Index, h);
        return;
    }
    const QByteArray& dex = Encoded();
    if (!FImage.Empty()) {
        h.oiWidth = uint16_t(FImage.Width());
        h.oiHeight = uint16_t(FImage.Height());
    }
    h.oiBelowHeight = 0;
    h.oiSize = uint32_t(dex.size());
    // Info gets the new data size but not the zeroed oiBelowHeight or the decoded width and
    // height, which go into the stored header alone.
    Info.oiSize = h.oiSize;
    WriteInfo(Buf, Index, h);
    if (!dex.isEmpty()) std::memcpy(Buf + Index + ObjectInfoSize, dex.constData(), size_t(dex.size()));
}

} // namespace pimoli
