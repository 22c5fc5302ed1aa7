// Embedded sound: a speaker in the text that opens on a tap; its sound bytes travel uninterpreted.
#pragma once

#include "document/model/FEObjItem.h"

#include <functional>

namespace pimoli {

class TSoundObject : public TObjectItem {
public:
    // AData (ASize bytes) is copied; with oiLink set the data comes from the host instead.
    TSoundObject(TEditorInfo* AEditorInfo, uint8_t AID, const TObjectInfo* AInfo, const void* AData,
                 uint32_t ASize);
    static std::unique_ptr<TSoundObject> CreateFrom(TEditorInfo* AInfo, const uint8_t* Buf, uint64_t Size,
                                                    int64_t Index, uint64_t& Used);
    static std::unique_ptr<TSoundObject> InitFrom(TEditorInfo* AInfo, uint8_t AID, const TObjectItem& Obj);

    // Speaker size: 36 with touch tracking, 28 otherwise.
    static int32_t SpeakerSize();

    bool IsOpen() const { return FIsOpen; }
    bool EnableActive() const { return FEnableActive; }
    int32_t CurrentTime() const { return FCurrentTime; }
    const std::vector<uint8_t>& SoundData() const { return Handle; }

    // Raised when a tap opens a sound that holds its own data; the document's scene object plays
    // the bytes through the sound layer, which the document model does not reach.
    std::function<void(TSoundObject* Sender, const std::vector<uint8_t>& Data)> OnPlay;

    void Fit(int32_t, int32_t, int32_t) override {}
    void DrawObject(QPainter* ACanvas, int32_t x, int32_t y, bool IsPrint) override;
    void Action(QPainter* ACanvas) override;
    uint32_t GetDataSize() const override;
    void WriteTo(uint8_t* Buf, int64_t Index) override;
    void OnClick(int32_t x, int32_t y) override;
    void Reset() override;
    void SetActive(bool Value) override { FEnableActive = Value; }

    // The speaker picture, frame 0 closed and frame 1 open, into Rt.
    static void DrawSpeaker(QPainter* ACanvas, const QRectF& Rt, bool Open);

private:
    explicit TSoundObject(TEditorInfo* AInfo);
    void SetUp();
    void FetchFromHost();

    bool FIsOpen = false;
    bool FEnableActive = true;
    int32_t FCurrentTime = 0;
};

// Takes a block returned by TEditorInfo::ObjectGetData (allocated with malloc) into Data and frees it.
void TakeHostBlock(void* Block, uint32_t Size, std::vector<uint8_t>& Data);

} // namespace pimoli
