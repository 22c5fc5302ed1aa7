// Owning list of text and integer pairs with locale-aware search and sort and a CR LF text form.
#pragma once

#include "core/GeneralTypes.h"
#include <QCollator>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

namespace pimoli {

class TDataStringItem {
public:
    QString valueString;
    int32_t valueData = 0;
};

// Texts compare by the user locale's collation (taken when the list is made), with or without
// case as CaseSensitive says. Find expects the list sorted by that same comparison.
class TDataStringList : public TObject {
public:
    TDataStringList();
    ~TDataStringList() override;
    TDataStringList(const TDataStringList&) = delete;
    TDataStringList& operator=(const TDataStringList&) = delete;

    int Count() const { return int(List.size()); }
    bool CaseSensitive() const { return FCaseSensitive; }
    void SetCaseSensitive(bool Value);   // stores the flag only; the list is not re-sorted

    void Clear();
    void Add(const QString& s);
    void AddData(const QString& st, int32_t data);
    void Delete(int Index);              // an index outside the list is ignored

    QString GetItems(int Index) const;   // empty outside the list
    void SetItems(int Index, const QString& Value);
    int32_t GetData(int Index) const;    // 0 outside the list
    void SetData(int Index, int32_t Value);

    // Copies another data string list (flag and items); any other source leaves this list empty.
    void Assign(const TObject* Source);

    // Binary search; Index receives the first equal item or the place where S would go.
    bool Find(const QString& S, int& Index) const;
    int IndexOf(const QString& st) const;
    bool Contains(const QString& S) const { return IndexOf(S) >= 0; }
    void ExchangeItems(int Index1, int Index2);
    void Sort();

    QString Text() const;                // item texts joined by CR LF
    void SetText(const QString& Value);  // one item per line (CR LF, CR or LF), data 0

    int Compare(const QString& A, const QString& B) const; // negative, 0 or positive

private:
    bool Valid(int Index) const { return Index >= 0 && Index < Count(); }
    void QuickSort(int L, int R);

    std::vector<std::unique_ptr<TDataStringItem>> List;
    bool FCaseSensitive = false;
    QCollator FCollator;
};

} // namespace pimoli
