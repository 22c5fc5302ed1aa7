// The script handle table.
#include "scene/ObjManager.h"

#include <algorithm>

namespace pimoli {

std::unique_ptr<TXQData> TXQData::CreateWithSize(uint32_t ASize)
{
    return std::make_unique<TXQData>(QByteArray(qsizetype(ASize), '\0'));
}

int TXQObjectManager::IndexOfHandle(int ID) const
{
    if (ID <= 0) return -1;
    const auto it = std::find(FIDList.begin(), FIDList.end(), ID);
    return it == FIDList.end() ? -1 : int(it - FIDList.begin());
}

int TXQObjectManager::Add(std::unique_ptr<TObject> Obj)
{
    FList.push_back(std::move(Obj));
    int id = std::max(1, Count());
    while (IndexOfHandle(id) >= 0) ++id;
    FIDList.push_back(id);
    return id;
}

void TXQObjectManager::Delete(int Idx)
{
    if (Idx < 0 || Idx >= Count()) return;
    // Out of the table first: a destructor that reaches the table finds a consistent one.
    std::unique_ptr<TObject> obj = std::move(FList[size_t(Idx)]);
    FList.erase(FList.begin() + Idx);
    FIDList.erase(FIDList.begin() + Idx);
}

void TXQObjectManager::Clear()
{
    std::vector<std::unique_ptr<TObject>> objects;
    objects.swap(FList);
    FIDList.clear();
}

TObject* TXQObjectManager::GetObjects(int ID) const
{
    const int i = IndexOfHandle(ID);
    return i < 0 ? nullptr : FList[size_t(i)].get();
}

int TXQObjectManager::AddDataFromBuffer(QByteArray Buffer)
{
    if (Buffer.isNull()) return 0;
    return Add(std::make_unique<TXQData>(std::move(Buffer)));
}

TXQData* TXQObjectManager::GetData(int dataID) const { return dynamic_cast<TXQData*>(GetObjects(dataID)); }

void TXQObjectManager::FreeData(int dataID)
{
    if (!GetData(dataID)) return;
    Delete(IndexOfHandle(dataID));
}

} // namespace pimoli
