// Owning list of text and integer pairs with locale-aware search and sort and a CR LF text form.
#include "core/DataStringList.h"

#include <utility>

namespace pimoli {

// Keeps texts with an integer each in a list that owns its items, and orders them through one
// collator whose case flag decides every comparison. Search, sort and equality all go through
// Compare, so a flag changed on a sorted list calls for a new Sort before the next Find. Access by
// index checks the range first. SetText splits a text into lines and Text joins the items again;
// the integers are not part of that form.
TDataStringList::TDataStringList()
{
    FCollator.setCaseSensitivity(Qt::CaseInsensitive);
}

TDataStringList::~TDataStringList() = default;

void TDataStringList::SetCaseSensitive(bool Value)
{
    FCaseSensitive = Value;
    FCollator.setCaseSensitivity(Value ? Qt::CaseSensitive : Qt::CaseInsensitive);
}

int TDataStringList::Compare(const QString& A, const QString& B) const
{
    return FCollator.compare(A, B);
}

void TDataStringList::Clear()
{
    List.clear();
}

void TDataStringList::Add(const QString& s)
{
    AddData(s, 0);
}

void TDataStringList::AddData(const QString& st, int32_t data)
{
    auto item = std::make_unique<TDataStringItem>();
    item->valueString = st;
    item->valueData = data;
    List.push_back(std::move(item));
}

void TDataStringList::Delete(int Index)
{
    if (Valid(Index))
        List.erase(List.begin() + Index);
}

QString TDataStringList::GetItems(int Index) const
{
    return Valid(Index) ? List[size_t(Index)]->valueString : QString();
}

void TDataStringList::SetItems(int Index, const QString& Value)
{
    if (Valid(Index))
        List[size_t(Index)]->valueString = Value;
}

int32_t TDataStringList::GetData(int Index) const
{
    return Valid(Index) ? List[size_t(Index)]->valueData : 0;
}

void TDataStringList::SetData(int Index, int32_t Value)
{
    if (Valid(Index))
        List[size_t(Index)]->valueData = Value;
}

void TDataStringList::Assign(const TObject* Source)
{
    Clear();
    const auto* src = dynamic_cast<const TDataStringList*>(Source);
    if (!src || src == this)
        return;
    // The flag is copied before the items, so that Find on the copy uses the case rule the source
    // was sorted by.
    SetCaseSensitive(src->FCaseSensitive);
    List.reserve(src->List.size());
    for (const auto& item : src->List)
        AddData(item->valueString, item->valueData);
}

bool TDataStringList::Find(const QString& S, int& Index) const
{
    int lo = 0;
    int hi = Count() - 1;
    bool found = false;
    while (hi >= lo) {
        const int mid = (lo + hi) / 2;
        const int c = Compare(List[size_t(mid)]->valueString, S);
        if (c < 0) {
            lo = mid + 1;
        } else {
            // An equal item also moves hi down, so the search goes on to the left and lo ends on
            // the first of several equals. With b, b, c and S = b: mid 1 is equal, hi becomes 0,
            // mid 0 is equal, hi becomes -1, and Index is 0.
            hi = mid - 1;
            if (c == 0)
                found = true;
        }
    }
    Index = lo;
    return found;
}

int TDataStringList::IndexOf(const QString& st) const
{
    // A linear scan, so it works on an unsorted list too, unlike Find.
    for (int i = 0; i < Count(); ++i)
        if (Compare(List[size_t(i)]->valueString, st) == 0)
            return i;
    return -1;
}

void TDataStringList::ExchangeItems(int Index1, int Index2)
{
    if (Valid(Index1) && Valid(Index2))
        std::swap(List[size_t(Index1)], List[size_t(Index2)]);
}

void TDataStringList::Sort()
{
    if (Count() > 1)
        QuickSort(0, Count() - 1);
}

// The classic quicksort whose pivot follows its item through the exchanges; stored lists were
// ordered by it, so equal texts keep the order it gives them.
void TDataStringList::QuickSort(int L, int R)
{
    int i;
    do {
        i = L;
        int j = R;
        int p = (L + R) / 2;
        do {
            while (Compare(List[size_t(i)]->valueString, List[size_t(p)]->valueString) < 0)
                ++i;
            while (Compare(List[size_t(j)]->valueString, List[size_t(p)]->valueString) > 0)
                --j;
            if (i <= j) {
                if (i != j) {
                    std::swap(List[size_t(i)], List[size_t(j)]);
                    // p is an index and not a copy of the text, so it must follow the pivot item;
                    // otherwise the scans would go on comparing with a different text.
                    if (p == i)
                        p = j;
                    else if (p == j)
                        p = i;
                }
                ++i;
                --j;
            }
        } while (i <= j);
        if (L < j)
            QuickSort(L, j);
        // The right part is sorted by the outer loop instead of a second recursive call.
        L = i;
    } while (i < R);
}

QString TDataStringList::Text() const
{
    QString out;
    for (const auto& item : List) {
        if (!out.isEmpty())
            out += QLatin1String("\r\n");
        out += item->valueString;
    }
    return out;
}

void TDataStringList::SetText(const QString& Value)
{
    Clear();
    const qsizetype n = Value.size();
    qsizetype start = 0;
    qsizetype i = 0;
    while (i < n) {
        const QChar c = Value[i];
        if (c == u'\r' || c == u'\n') {
            Add(Value.mid(start, i - start));
            // CR LF counts as one break; without this step the LF would add an empty item.
            if (c == u'\r' && i + 1 < n && Value[i + 1] == u'\n')
                ++i;
            start = ++i;
        } else {
            ++i;
        }
    }
    // Only a last line without a break is left here: a text that ends in a break gets no extra
    // empty item.
    if (start < n)
        Add(Value.mid(start));
}

} // namespace pimoli
