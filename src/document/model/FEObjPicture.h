// Embedded picture: a picture holder in the text, stored as DEX data after its header or taken
// from the host when the header says the data is linked.
#pragma once

#include "document/model/FEImage.h"
#include "document/model/FEObjItem.h"

#include <QByteArray>

namespace pimoli {

class TImageObj : public TObjectItem {
public:
    // The data (ASize bytes at AData, copied) is decoded; with oiLink set it comes from the host.
    TImageObj(TEditorInfo* AInfo, uint8_t AID, const TObjectInfo* ARec, const void* AData, uint32_t ASize);
    static std::unique_ptr<TImageObj> CreateFromBitmap(TEditorInfo* AInfo, uint8_t AID, const TObjectInfo* ARec,
                                                       const QImage& ABitmap);
    static std::unique_ptr<TImageObj> CreateFrom(TEditorInfo* AInfo, const uint8_t* Buf, uint64_t Size,
                                                 int64_t Index, uint64_t& Used);
    static std::unique_ptr<TImageObj> CreateFromFile(TEditorInfo* AEditorInfo, const QString& Path, uint8_t AID,
                                                     const TObjectInfo* AInfo);
    static std::unique_ptr<TImageObj> InitFrom(TEditorInfo* AInfo, uint8_t AID, const TObjectItem& Obj);

    TKQZImage& Image() { return FImage; }
    const TKQZImage& Image() const { return FImage; }
    bool IsOldFormat() const override { return FOldFormat; }

    void SetDarkMode(bool Value) override;
    void DrawObject(QPainter* ACanvas, int32_t x, int32_t y, bool IsPrint) override;
    const void* GetData() const override { return &FImage; }
    uint32_t GetDataSize() const override;
    void WriteTo(uint8_t* Buf, int64_t Index) override;
    bool ResetImageFromFile(const QString& Filename);
    void ResetImageFromBitmap(const QImage* Bm);
    // A picture alone is not put on the clipboard: a copied selection carries it with its text.
    void CopyToClipboard() const {}

private:
    explicit TImageObj(TEditorInfo* AInfo);
    void PrepareHeader(const TObjectInfo* ARec, uint8_t AID);
    void NormaliseScale();
    // Decodes Data into the holder and takes the picture's size; 10 x 10 without data.
    void TakeData(const std::vector<uint8_t>& Data);
    void Bind();
    const QByteArray& Encoded() const;

    TKQZImage FImage;
    bool FOldFormat = false;
    // DEX encoding of the current picture, made on demand and dropped when the picture changes.
    mutable QByteArray FEncoded;
    mutable bool FEncodedValid = false;
};

} // namespace pimoli
