// Embedded sound: construction, stored form, the speaker and its tap behaviour.
#include "document/model/FEObjSound.h"
#include "document/model/FEResources.h"

#include "core/GeneralTypes.h"

#include <QPainter>
#include <QPainterPath>
#include <cstdlib>
#include <cstring>

namespace pimoli {

// Stores a sound as raw bytes in Handle and shows it as a speaker of fixed size. Bytes come from
// the caller, from a stored block, from another sound or, for linked data, from the host through
// TakeHostBlock, which copies the block and frees it even when its size is zero. The public
// constructor and the creators fill Info and Handle first and end in SetUp. After that a tap opens
// the speaker and may raise OnPlay, Action redraws it while open, and Reset closes it.
void TakeHostBlock(void* Block, uint32_t Size, std::vector<uint8_t>& Data)
{
    Data.clear();
    if (Block && Size > 0) {
        const auto* p = static_cast<const uint8_t*>(Block);
        Data.assign(p, p + Size);
    }
    std::free(Block);
}

int32_t TSoundObject::SpeakerSize() { return HasTouchTracking() ? 36 : 28; }

TSoundObject::TSoundObject(TEditorInfo* AInfo) : TObjectItem(AInfo, 0) {}

TSoundObject::TSoundObject(TEditorInfo* AEditorInfo, uint8_t AID, const TObjectInfo* AInfo, const void* AData,
                           uint32_t ASize)
    : TObjectItem(AEditorInfo, AID)
{
    if (AInfo) Info = *AInfo;
    Info.oiID = AID;
    if (Info.oiLink) {
        FetchFromHost();
    } else {
        if (AData && ASize) {
            const auto* p = static_cast<const uint8_t*>(AData);
            Handle.assign(p, p + ASize);
        }
        Info.oiSize = uint32_t(Handle.size());
    }
    SetUp();
}

void TSoundObject::FetchFromHost()
{
    uint32_t size = 0;
    void* block = FEditorInfo ? FEditorInfo->ObjectGetData(&Info, size) : nullptr;
    TakeHostBlock(block, size, Handle);
    Info.oiSize = uint32_t(Handle.size());
}

// Runs after Info is filled because it replaces the stored width and height with the speaker's, so
// a sound saved at 36 with touch tracking shows at 28 without it. The origin size is taken from
// those new values.
void TSoundObject::SetUp()
{
    Info.oiStyle = osSound;
    Info.oiWidth = Info.oiHeight = uint16_t(SpeakerSize());
    TakeOriginSize();
    FIsOpen = false;
    FEnableActive = true;
    FCurrentTime = 0;
}

std::unique_ptr<TSoundObject> TSoundObject::CreateFrom(TEditorInfo* AInfo, const uint8_t* Buf, uint64_t Size,
                                                       int64_t Index, uint64_t& Used)
{
    TObjectInfo h;
    if (!ReadObjectInfo(Buf, Size, Index, h)) return nullptr;
    const uint64_t room = Size - uint64_t(Index) - ObjectInfoSize;
    if (!h.oiLink && room < h.oiSize) return nullptr;
    std::unique_ptr<TSoundObject> r(new TSoundObject(AInfo));
    r->Info = h;
    if (h.oiLink) {
        r->FetchFromHost();
        Used = ObjectInfoSize;
    } else {
        const uint8_t* p = Buf + Index + ObjectInfoSize;
        r->Handle.assign(p, p + h.oiSize);
        Used = ObjectInfoSize + uint64_t(h.oiSize);
    }
    r->SetUp();
    return r;
}

std::unique_ptr<TSoundObject> TSoundObject::InitFrom(TEditorInfo* AInfo, uint8_t AID, const TObjectItem& Obj)
{
    std::unique_ptr<TSoundObject> r(new TSoundObject(AInfo));
    r->CopyHeaderFrom(AID, Obj);
    if (auto s = dynamic_cast<const TSoundObject*>(&Obj)) r->Handle = s->Handle;
    r->Info.oiSize = uint32_t(r->Handle.size());
    r->SetUp();
    return r;
}

void TSoundObject::DrawSpeaker(QPainter* ACanvas, const QRectF& Rt, bool Open)
{
    if (!ACanvas || !ACanvas->isActive()) return;
    FEPublicResources()->dexSpeaker->DrawInRect(*ACanvas, Rt, 100, Open ? 1 : 0, 1, 1);
}

void TSoundObject::DrawObject(QPainter* ACanvas, int32_t x, int32_t y, bool IsPrint)
{
    TObjectItem::DrawObject(ACanvas, x, y, IsPrint);
    // In the text, y 100 with a data height of 28 gives top 76, so the speaker reaches 4 below y.
    const double top = IsFloated() ? double(y) : double(y) + 4 - DataHeight();
    const double s = Scale();
    DrawSpeaker(ACanvas, QRectF(x * s, top * s, Info.oiWidth * s, Info.oiHeight * s), FIsOpen);
}

void TSoundObject::Action(QPainter* ACanvas)
{
    if (!FIsOpen) return;
    // While open, the first two calls just count; the third redraws and starts again from zero.
    if (++FCurrentTime >= 3) {
        DrawObject(ACanvas, TheX, TheY, false);
        FCurrentTime = 0;
    }
}

uint32_t TSoundObject::GetDataSize() const
{
    return Info.oiLink ? ObjectInfoSize : ObjectInfoSize + uint32_t(Handle.size());
}

void TSoundObject::WriteTo(uint8_t* Buf, int64_t Index)
{
    Info.oiSize = uint32_t(Handle.size());
    // A linked sound also stores its byte count here although no bytes follow; CreateFrom does not
    // compare it with the room for linked data.
    WriteInfo(Buf, Index, Info);
    if (!Info.oiLink && !Handle.empty()) std::memcpy(Buf + Index + ObjectInfoSize, Handle.data(), Handle.size());
}

void TSoundObject::OnClick(int32_t x, int32_t y)
{
    if (!FEnableActive) return;
    FIsOpen = !FIsOpen;
    Info.oiAction = FIsOpen ? 1 : 0;
    FCurrentTime = 0;
    // With data a tap opens the sound even if it was open already, so repeated taps play it again
    // and the base class is not told. Without data the toggle above stands and the base class
    // handles the tap.
    if (!Handle.empty()) {
        FIsOpen = true;
        Info.oiAction = 1;
        if (OnPlay) OnPlay(this, Handle);
        return;
    }
    TObjectItem::OnClick(x, y);
}

void TSoundObject::Reset()
{
    FIsOpen = false;
    Info.oiAction = 0;
}

} // namespace pimoli
