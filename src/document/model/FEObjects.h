// The object list of a document: IDs, loading and saving the object block, copies, the layout's
// floated-object questions, painting of floated objects, mouse routing and z-order.
#pragma once

#include "document/model/FEObjItem.h"
#include "document/model/FETypes.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

class QPainter;
class QIODevice;

namespace pimoli {

// Object block: the objects in list order, each its 200-byte header and kind data, nothing
// before, between or after them; the count is kept by the caller.
class TEditorObjects {
public:
    // The largest document y of an object: stored positions (read, set or laid out) and the
    // objects' bottoms are taken within 0 .. MaxPosition, so that a document's height stays far
    // from the limits of the integer layout.
    static constexpr int32_t MaxPosition = 1 << 24;

    explicit TEditorObjects(TEditorInfo* AInfo);
    ~TEditorObjects();
    TEditorObjects(const TEditorObjects&) = delete;
    TEditorObjects& operator=(const TEditorObjects&) = delete;

    TEditorInfo* EditorInfo() const { return FEditorInfo; }
    int Count() const { return int(List.size()); }
    void Clear();
    TObjectItem* GetObject(int Index) const;
    void Add(std::unique_ptr<TObjectItem> Obj);
    void Delete(TObjectItem* Obj);
    // Takes the object out of the list without freeing it; null when it is not in the list.
    std::unique_ptr<TObjectItem> Extract(TObjectItem* Obj);
    int IndexOfObject(const TObjectItem* Obj) const;

    TObjectItem* ObjectOfID(uint8_t ID) const;
    uint8_t GetNewID() const;
    // False (the caller keeps the object) for null or when no ID is free.
    bool AddNewObject(std::unique_ptr<TObjectItem>& Obj);
    void DeleteObject(uint8_t ID);
    int32_t IndexOf(uint8_t ID) const;
    int32_t GetObjectIndex(int Index) const;
    int32_t ObjectOfTextIndex(const QString& AText) const;

    TObjectItem* ObjectAt(int32_t x, int32_t y);
    bool MouseDown(int32_t x, int32_t y, TObjectItem*& OnObject);
    int32_t MouseUp(int32_t x, int32_t y);
    TObjectItem* DblClick(int32_t x, int32_t y);
    void Action(QPainter* ACanvas);
    void EnableActivate(bool Enable);
    void Hide();
    void FontIncrease(int32_t AInc);
    void SetDarkMode(bool Value);
    void ZeroObjPos();
    void ScrollObjects(int32_t XAmount, int32_t YAmount);
    bool ShowContent() const { return FShowContent; }
    void SetShowContent(bool Value);
    bool HasOldImageFormat() const;
    void MoveDown(TObjectItem* Obj);
    void MoveUp(TObjectItem* Obj);
    void BringToFront(TObjectItem* Obj);
    void SendToBack(TObjectItem* Obj);

    void ResetObjects();
    void FitObjects();
    void InvalidPositionObjects();
    bool UpdateFloatedPositionAt(int32_t Idx, int32_t Len, int32_t AbsY);
    bool SetFloatedAt(TObjectItem* Obj, int32_t x, int32_t y);
    int32_t GetObjsHeight() const;
    TObjectItem* GetWrapObjectAt(int32_t AbsY, int32_t AHeight) const;

    void InvalidDrawingStateObjects();
    void ValidDrawingStateObjects();
    void PrintFloatedObjectAt(QPainter* ACanvas, int32_t AbsY, bool CheckHeight, int32_t FOrgX, int32_t FOrgY);
    void DrawFloatedObjectAt(QPainter* ACanvas, int32_t y);
    void PreviewFloatedObjectAt(QPainter* ACanvas, int32_t AbsY, double Zoom);

    uint32_t GetSize() const;
    uint32_t Size() const { return GetSize(); }
    // Writes GetSize() bytes at Buffer + Index (the caller provides the room); the index after them.
    int64_t SaveTo(uint8_t* Buffer, int64_t Index);
    QByteArray SaveToBytes();
    bool SaveToStream(QIODevice* AStream);
    // Reads ACount objects (1..255) from the block at Buffer + Index within BufferSize bytes and
    // returns the index after the last one. A header of a kind this list does not know is stepped
    // over by its oiSize. A count above 255 or an object whose sizes disagree with the bytes
    // there refuses the block: nothing is added and the result is -1. ACount 0 returns Index.
    int64_t LoadFrom(const uint8_t* Buffer, uint64_t BufferSize, int64_t Index, uint16_t ACount);
    // Builds one object from its text form; null when nothing was added.
    TObjectItem* NewObjectFromText(const QString& AText);
    uint8_t NewObjectFrom(const TObjectItem* Obj);
    void AddFrom(const TEditorObjects* Objs, uint32_t Index, uint32_t Len);
    // Reads a picture object from the stored block at P (Size bytes there) under a new ID and
    // appends it; null when no ID is free or the block does not hold a picture object.
    TObjectItem* InsertImageFromBuffer(const uint8_t* P, uint64_t Size);

    // Kind-dispatched construction shared by the list and its callers; null for a kind outside the
    // table or a block that does not hold the kind's data. Used receives the bytes read.
    static std::unique_ptr<TObjectItem> CreateObjectFrom(TEditorInfo* AInfo, const uint8_t* Buffer,
                                                         uint64_t BufferSize, int64_t Index, uint64_t& Used);
    // From a text-form header alone; nothing is read past it.
    static std::unique_ptr<TObjectItem> CreateObjectFromHeader(TEditorInfo* AInfo, const TObjectInfo& AHeader);
    static std::unique_ptr<TObjectItem> CopyObject(TEditorInfo* AInfo, uint8_t AID, const TObjectItem& Obj);

private:
    TRect Bounds() const;
    void PlaceFloated(TObjectItem& Obj, int32_t AbsY, int32_t& x, int32_t& y);

    TEditorInfo* FEditorInfo;
    std::vector<std::unique_ptr<TObjectItem>> List;
    bool FShowContent = true;
};

} // namespace pimoli
