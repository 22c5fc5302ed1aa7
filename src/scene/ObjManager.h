// The script handle table (module Talvo.ObjManager): run-time objects that scripts create or are
// handed (data blocks and the like) behind integer handles, owned by the scene.
#pragma once

#include "core/GeneralTypes.h"

#include <QByteArray>
#include <cstdint>
#include <memory>
#include <vector>

namespace pimoli {

// A block of bytes a script holds by handle.
class TXQData : public TObject {
public:
    TXQData() = default;
    explicit TXQData(QByteArray ABytes) : FBytes(std::move(ABytes)) {}
    static std::unique_ptr<TXQData> CreateWithSize(uint32_t ASize);

    const uint8_t* Buffer() const
    {
        return FBytes.isNull() ? nullptr : reinterpret_cast<const uint8_t*>(FBytes.constData());
    }
    uint8_t* Buffer() { return FBytes.isNull() ? nullptr : reinterpret_cast<uint8_t*>(FBytes.data()); }
    uint32_t Size() const { return uint32_t(FBytes.size()); }
    const QByteArray& Bytes() const { return FBytes; }

private:
    QByteArray FBytes;
};

// Handles start at 1 and 0 is no object. A new handle is the lowest number from the new count of
// held objects upward that no entry holds, so freed handles come back only once the count has
// fallen back to them (with 1 and 2 held, freeing 1 and adding gives 3).
class TXQObjectManager : public TObject {
public:
    TXQObjectManager() = default;
    TXQObjectManager(const TXQObjectManager&) = delete;
    TXQObjectManager& operator=(const TXQObjectManager&) = delete;

    int Count() const { return int(FList.size()); }
    int Add(std::unique_ptr<TObject> Obj);   // the new handle; the table owns Obj
    void Delete(int Idx);                    // the entry at list position Idx, with its handle
    void Clear();
    TObject* GetObjects(int ID) const;       // none for a handle not in use

    // A data block over the given bytes (taken over); 0 for a null block.
    int AddDataFromBuffer(QByteArray Buffer);
    TXQData* GetData(int dataID) const;      // none for a handle that holds no data block
    void FreeData(int dataID);

private:
    int IndexOfHandle(int ID) const;

    std::vector<std::unique_ptr<TObject>> FList;
    std::vector<int> FIDList;
};

} // namespace pimoli
