// Database files: building indexes, seeking by key and following a related file.
#include "database/ODFFile.h"

#include "core/VietCodes.h"
#include "database/ODFProcs.h"
#include <QDir>
#include <QTemporaryFile>
#include <cmath>
#include <cstring>

namespace pimoli {

namespace {

// Puts a file's records in key order and searches that order. IndexOn copies the keys into
// fixed-size records for TODFIndex to sort, and UpdateStrIndex moves one appended record to its
// place. The seeks check their key with KeyField, probe with BinarySearch and end on a match, a
// neighbour or the last position. Comparisons read the current record, so searching moves the
// file, and they must be negative when that record's key sorts before the sought one.
// FollowRelation runs the same search in a second file whenever the two are linked by SetRelation.
int Sign(double D) { return D < 0 ? -1 : D > 0 ? 1 : 0; }

// Rounds a difference to the nearest integer (halves to even) and gives its sign.
int RoundedSign(double D) { return std::isnan(D) ? 0 : Sign(std::nearbyint(D)); }

// A date key against a date value in whole days. A key that is no calendar date (the empty
// date among them) sorts before every date, as the index orders it.
int CompareDateKey(uint32_t Packed, TDateTime Value)
{
    // The -1 sends the search upwards, past the undated keys at the start of the order.
    if (!TODFDate::FromPacked(Packed).IsValidDate()) return -1;
    return RoundedSign(PackedDateToDateTime(Packed) - Value);
}

// Reads up to a NUL or 255 bytes, whichever comes first, so a full 255-byte key needs no
// terminator.
QString Widen(const char* P)
{
    return AnsiBufferToString(reinterpret_cast<const uint8_t*>(P), strnlen(P, 255));
}

QString WideText(const char16_t* P)
{
    // The bound is tested before P[n] is read, so at most 255 units are touched.
    qsizetype n = 0;
    while (n < 255 && P[n]) ++n;
    return QString(reinterpret_cast<const QChar*>(P), n);
}

// Logical fields are left out although IndexOn gives them numeric keys, so Seek(double) answers 0
// for them.
bool IsNumberType(int T)
{
    return T == ftByte || T == ftWord || T == ftSmallint || T == ftLongint || T == ftReal || T == ftExtended;
}

// Appends the keys gathered so far to the key file and empties the buffer.
bool WriteKeys(QTemporaryFile& Keys, std::vector<uint8_t>& Block)
{
    // A short write counts as a failure. The buffer is emptied either way but keeps its capacity,
    // so the reservation made in IndexOn serves every batch.
    const bool ok = Keys.write(reinterpret_cast<const char*>(Block.data()), qint64(Block.size())) == qint64(Block.size());
    Block.clear();
    return ok;
}

} // namespace

// The three outputs are set only when the result is true. An unready file, an order without a
// field name or a name missing from the structure gives false.
bool TODFFile::KeyField(const TStructItem** Field, bool* CaseSensitive, bool* Advanced) const
{
    if (odfState != 0) return false;
    const QString name = IndexFieldname();
    const TStructItem* f = name.isEmpty() ? nullptr : GetStructOfName(name);
    if (!f) return false;
    *Field = f;
    // An archived file carries the index flags in its own header. Otherwise odfIndexer is
    // dereferenced unchecked, so a non-empty IndexFieldname must mean that an indexer exists.
    if (FArchived) {
        *CaseSensitive = archivedHeader.hdaIndexCaseSensitive != 0;
        *Advanced = archivedHeader.hdaIndexAdvanced != 0;
    } else {
        *CaseSensitive = odfIndexer->CaseSensitive();
        *Advanced = odfIndexer->Advanced();
    }
    return true;
}

// Cmp judges the record that Go has just made current. The result is the last position probed and
// whether it matched; {0, false} means that nothing was probed. Among equal keys the match may be
// any of them, which is why the text seeks walk back afterwards.
std::pair<uint32_t, bool> TODFFile::BinarySearch(const std::function<int()>& Cmp)
{
    // Written back once here, the record lets every probe move; refused, nothing is searched.
    if (!WriteBack()) return {0, false};
    // With 10 positions and the key at 7, the probes are 5, 8, 6 and 7. The signed 64-bit type
    // lets hi drop to 0 and keeps lo + hi from overflowing.
    int64_t lo = 1, hi = Reccount();
    int c = 1;
    uint32_t probe = 0;
    while (lo <= hi && c != 0) {
        const int64_t mid = (lo + hi) / 2;
        Go(uint32_t(mid));
        c = Cmp();
        if (c < 0) lo = mid + 1;
        else hi = mid - 1;
        probe = uint32_t(mid);
    }
    return {probe, probe != 0 && c == 0};
}

// Returns 0 on success and -1 on failure. Every record is read in file order, its key collected,
// and the whole set handed over for sorting.
int TODFFile::IndexOn(const QString& Field, const QString& AName, TIndexOptions Options)
{
    // A refused write-back changes nothing: the record stays current with its changes.
    if (odfState != 0 || !WriteBack()) return -1;
    // The old index is gone from here on, so a refusal further down leaves the file without one.
    odfIndexer.reset();
    TStructItem* f = GetStructOfName(Field);
    if (!f || !ODFPathAllowed(AName) || ODFFileInUse(AName)) return -1;
    const TStructureHold hold(*this);
    const bool advanced = Options & idxo_Advanced;
    int kind;
    switch (f->FieldType()) {
    case ftString: case ftChar: case ftMemo: kind = advanced ? ikAdvancedText : ikText; break;
    case ftDate: kind = ikDate; break;
    case ftUnicode: kind = advanced ? ikVietWide : ikWide; break;
    case ftByte: case ftWord: case ftSmallint: case ftLongint: case ftReal: case ftLogical: case ftExtended:
        kind = ikNumber; break;
    default: return -1;
    }
    odfFilter.reset();

    // Keys that fit are sorted where they are built; more go through a key file, which has a
    // name of its own so that builds never meet in the temporary folder.
    const int recSize = IndexKeyRecordSize(kind);
    // The product is taken in 64 bits: 20 million text keys of 260 bytes make 5.2 billion, more
    // than 32 bits hold.
    const bool inMemory = qint64(odfHeader.hdfRecNum) * recSize <= TODFIndex::MaxKeysInMemory;
    QTemporaryFile keys(QDir(QDir::tempPath()).filePath(QStringLiteral("odfXXXXXX")));
    if (!inMemory && !keys.open()) return -1;
    std::vector<uint8_t> block;
    // Room for the whole set, or for one batch of 4096 keys; for text keys of 260 bytes a batch is
    // 1,064,960 bytes.
    block.reserve(size_t(inMemory ? qint64(odfHeader.hdfRecNum) * recSize : qint64(recSize) * 4096));
    // Copies the packed struct byte for byte, so its layout is the format that TODFIndex receives.
    const auto append = [&block](const auto& r) {
        const auto* p = reinterpret_cast<const uint8_t*>(&r);
        block.insert(block.end(), p, p + sizeof r);
    };
    uint32_t count = 0;
    bool ok = true;
    for (uint32_t i = 1; i <= odfHeader.hdfRecNum && ok; ++i) {
        // Sets the record number directly, because Position must hold the number in the file and
        // not a place in some order.
        CurrentRecord = i;
        ReadCurrent();
        bool keep = true;
        if (kind == ikText || kind == ikAdvancedText) {
            TIdxRec r{};
            r.Position = i;
            if (f->FieldType() == ftString) {
                const std::span<const uint8_t> b = f->Bytes();
                const auto* p = reinterpret_cast<const char*>(b.data());
                // strnlen is bounded by the field, which may be full and have no terminator. The
                // record starts zeroed, so a text cut at 255 bytes still ends in NUL.
                std::memcpy(r.Contents, p, std::min<size_t>(strnlen(p, b.size()), 255));
            } else if (f->FieldType() == ftChar) {
                r.Contents[0] = char(f->fc());
            }
            // A memo field reaches this point with an empty key, since only string and char fields
            // are copied above.
            if (OnStringIndex) OnStringIndex(this, Field, r);
            r.Contents[255] = 0;
            // Tested after the handler has run, on the key as it will be stored. A record dropped
            // here is not counted either, so the index can hold fewer entries than the file has
            // records.
            keep = !(idxRemoveBlank && r.Contents[0] == 0);
            if (keep) append(r);
        } else if (kind == ikNumber) {
            TIdxRecNum r{};
            r.Position = i;
            // True becomes 0 and false becomes 1, so true has the lower key.
            const double v = f->FieldType() == ftLogical ? (f->flog() ? 0 : 1) : f->GetDataValue();
            DoubleToReal48(v, r.Value);
            if (OnNumberIndex) OnNumberIndex(this, Field, r);
            append(r);
        } else if (kind == ikDate) {
            TIdxDateRec r{i, f->fd()};
            append(r);
        } else {
            TIdxWideRec r{};
            r.Position = i;
            const QString t = f->fu();
            // The length is counted in UTF-16 units and doubled for bytes; unit 255 is kept for
            // the terminator.
            std::memcpy(r.Contents, t.utf16(), size_t(std::min<qsizetype>(t.size(), 255)) * 2);
            if (OnWideStringIndex) OnWideStringIndex(this, Field, r);
            r.Contents[255] = 0;
            keep = !(idxRemoveBlank && r.Contents[0] == 0);
            if (keep) append(r);
        }
        if (keep) ++count;
        // A failed write clears ok, which ends the loop through its condition.
        if (!inMemory && block.size() >= size_t(recSize) * 4096) ok = WriteKeys(keys, block);
    }
    const bool caseSensitive = Options & idxo_CaseSensitive;
    if (inMemory) {
        odfIndexer = TODFIndex::CreateFromKeys(Field, AName, std::move(block), count, kind, caseSensitive);
    } else {
        // The last, partly filled batch is written here. The flush must come before Create, which
        // reads the keys by path and not through this object.
        ok = ok && WriteKeys(keys, block) && keys.flush();
        const QString keyPath = keys.fileName();
        // Closing does not delete the temporary file; it goes when keys leaves scope, after Create
        // is done with it.
        keys.close();
        if (ok) odfIndexer = TODFIndex::Create(Field, AName, keyPath, count, kind, caseSensitive);
    }
    // Reading the keys left CurrentRecord on the last record, so the file is repositioned whether
    // or not the index was built.
    MoveFirst();
    // The QString overloads of Seek and SeekNear choose their variant by this cached type.
    FIndexFieldType = GetIndexFieldType();
    return odfIndexer ? 0 : -1;
}

// Places the file's last record, whose key must be ASt, into the existing order. Returns its
// position, or -1.
int TODFFile::UpdateStrIndex(const QString& ASt)
{
    if (odfState != 0 || !odfIndexer) return -1;
    const TStructItem* f = GetStructOfName(odfIndexer->FieldName());
    // The search moves and ends without a write-back: the appended record must be on file first.
    if (!f || !WriteBack()) return -1;
    const uint32_t rec = odfHeader.hdfRecNum;
    // AppendBlank put the new record at the end of the order: take it out to place it by key.
    if (odfIndexer->Count() > 0 && odfIndexer->RecordAt(odfIndexer->Count()) == rec &&
        !odfIndexer->RemoveAt(odfIndexer->Count()))
        return -1;
    const qsizetype n = ASt.size();
    // Compares only as many characters as ASt has, to land near the place; the full comparison
    // below settles it. With AA, ABC, ABD, B and the new key AB, the probe stops at ABC, the full
    // key is greater, and the walk back meets AA, so the place is 2.
    const auto [probe, found] = BinarySearch([&] { return CompareStr(f->GetDataStr().left(n), ASt); });
    (void)found;
    const uint32_t count = Reccount();
    uint32_t place = 1;
    if (probe != 0) {
        Go(probe);
        const int c = CompareStr(f->GetDataStr(), ASt);
        // An equal key gives up its position, and the new record goes directly before it.
        place = probe;
        if (c < 0) {
            // The probed key is smaller: go up to the first key that is not. If there is none, the
            // place is behind the last entry.
            place = count + 1;
            for (uint32_t p = probe + 1; p <= count; ++p) {
                Go(p);
                if (CompareStr(f->GetDataStr(), ASt) >= 0) { place = p; break; }
            }
        } else if (c > 0) {
            // The probed key is greater: go down to the last key that is not. The loop visits
            // probe - 1 down to 1; if it finds none, the place stays 1.
            place = 1;
            for (uint32_t p = probe; p-- > 1;) {
                Go(p);
                if (CompareStr(f->GetDataStr(), ASt) <= 0) { place = p + 1; break; }
            }
        }
    }
    if (!odfIndexer->InsertAt(place, rec)) return -1;
    // The walk left another record current, so the file returns to the new one.
    GoWithoutUpdate(place);
    return int(place);
}

// Steps 4 and 5 of the exact seeks: not found, the last position; found, back over the
// positions that Walk finds equal, to the first of them.
int TODFFile::ExactSeekFinish(uint32_t Probe, bool Found, const std::function<int()>& Walk)
{
    if (!Found) {
        Go(Reccount());
        return 0;
    }
    uint32_t p = Probe;
    while (p > 1) {
        Go(p - 1);
        if (Walk() != 0) break;
        --p;
    }
    // The walk may have stopped on the unequal record before p, so the match has to be made
    // current again.
    Go(p);
    return int(p);
}

// Finds a whole key in a string or char order. Returns the first matching position, or 0 for a
// null or empty text, an unsuitable key field or no match.
int TODFFile::Seek(const char* ASt)
{
    const TStructItem* f = nullptr;
    bool cs = false, adv = false;
    if (!ASt || !*ASt || !KeyField(&f, &cs, &adv) || (f->FieldType() != ftString && f->FieldType() != ftChar))
        return 0;
    // Stays in force through the search and the walk back, in which f is used between calls to
    // OnStrComp.
    const TStructureHold hold(*this);
    const QString sought = Widen(ASt);
    auto walk = [&](const QString& key) {
        int r = 0;
        if (OnStrComp) OnStrComp(this, key, sought, r);
        else r = CompareTextAZ(key, sought);
        return r;
    };
    // The search follows the case flag of the index, while the walk back uses CompareTextAZ
    // whatever the flag. The position returned can therefore hold a key that CompareStr tells
    // apart from the sought one.
    auto search = [&](const QString& key) {
        if (OnStrComp) return walk(key);
        return cs ? CompareStr(key, sought) : CompareTextAZ(key, sought);
    };
    const auto [probe, found] = BinarySearch([&] { return search(f->GetDataStr().left(255)); });
    return ExactSeekFinish(probe, found, [&] { return walk(f->GetDataStr().left(255)); });
}

// Takes string keys only, and uses one comparison for both search and walk, so the case flag of
// the index has no say.
int TODFFile::ISeek(const char* ASt)
{
    const TStructItem* f = nullptr;
    bool cs = false, adv = false;
    if (!ASt || !*ASt || !KeyField(&f, &cs, &adv) || f->FieldType() != ftString) return 0;
    const TStructureHold hold(*this);
    const QString sought = Widen(ASt);
    auto cmp = [&](const QString& key) {
        int r = 0;
        if (OnStrComp) OnStrComp(this, key, sought, r);
        else r = CompareTextAZ(key, sought);
        return r;
    };
    const auto [probe, found] = BinarySearch([&] { return cmp(f->GetDataStr().left(255)); });
    return ExactSeekFinish(probe, found, [&] { return cmp(f->GetDataStr().left(255)); });
}

int TODFFile::Seek(const char16_t* ASt)
{
    const TStructItem* f = nullptr;
    bool cs = false, adv = false;
    if (!KeyField(&f, &cs, &adv) || !ASt || !*ASt || f->FieldType() != ftUnicode) return 0;
    const QString sought = WideText(ASt);
    // The sort key of the sought text is prepared once here instead of at every probe.
    const QString key = adv ? VietSortKey(QStringView(sought)) : QString();
    auto cmp = [&]() {
        const QString k = f->GetDataStr();
        if (adv) return cs ? VietStrCompKey(QStringView(k), QStringView(key)) : VietStrICompKey(QStringView(k), QStringView(key));
        return cs ? CompareStr(k, sought) : CompareTextAZ(k, sought);
    };
    const auto [probe, found] = BinarySearch(cmp);
    return ExactSeekFinish(probe, found, cmp);
}

// Only string and unicode orders are served. A char order gives 0 here, though the overload for
// const char* accepts it.
int TODFFile::Seek(const QString& ASt)
{
    if (FIndexFieldType == ftString) {
        // Room for 255 bytes of text and the terminator that the called overload reads up to.
        uint8_t text[256];
        StringToAnsiBuffer(ASt, text, 255);
        return Seek(reinterpret_cast<const char*>(text));
    }
    if (FIndexFieldType == ftUnicode) return Seek(reinterpret_cast<const char16_t*>(ASt.utf16()));
    return 0;
}

// Keys count as equal when the difference rounds to 0. With keys 10, 10.4 and 12, seeking 10
// probes position 2 first and returns it, since 0.4 rounds to 0. There is no walk back to the
// first match.
int TODFFile::Seek(double AValue)
{
    const TStructItem* f = nullptr;
    bool cs = false, adv = false;
    if (!KeyField(&f, &cs, &adv) || !IsNumberType(f->FieldType())) return 0;
    const auto [probe, found] = BinarySearch([&] { return RoundedSign(f->GetDataValue() - AValue); });
    if (!found) {
        Go(Reccount());
        return 0;
    }
    return int(probe);
}

// Like the seek for numbers, returns the matching probe itself, not the first of several equal
// dates.
int TODFFile::SeekDate(TDateTime AValue)
{
    const TStructItem* f = nullptr;
    bool cs = false, adv = false;
    if (!KeyField(&f, &cs, &adv) || f->FieldType() != ftDate) return 0;
    const auto [probe, found] = BinarySearch([&] { return CompareDateKey(f->fd().Packed(), AValue); });
    if (!found) {
        Go(Reccount());
        return 0;
    }
    return int(probe);
}

// Steps 4 and 5 of the prefix seeks: from a probe that matched, back to the first match; the
// record before it stays current. Without a match, the last probe.
int TODFFile::PrefixSeekFinish(uint32_t Probe, bool Found, const std::function<int()>& Walk)
{
    if (!Found) return int(Probe);
    uint32_t first = Probe;
    while (first > 1) {
        Go(first - 1);
        if (Walk() != 0) break;
        --first;
    }
    if (first == 1) Go(1);
    return int(first);
}

// Finds the first key that begins with ASt. Returns -1 for unusable input or a key that is no
// string, else what PrefixSeekFinish gives.
int TODFFile::SeekNear(const char* ASt)
{
    const TStructItem* f = nullptr;
    bool cs = false, adv = false;
    if (!ASt || !*ASt || !KeyField(&f, &cs, &adv) || f->FieldType() != ftString) return -1;
    const TStructureHold hold(*this);
    const QString sought = Widen(ASt);
    // Counted on the converted text but also used as the byte length of ASt, so the conversion has
    // to yield one character per byte.
    const int len = int(sought.size());
    auto cmp = [&]() {
        const QByteArray key = f->fs();
        int r = 0;
        if (OnStrNearComp) OnStrNearComp(this, Widen(key.constData()), sought, len, r);
        else r = AnsiBufferCompareTextN(key.constData(), ASt, len);
        return r;
    };
    const auto [probe, found] = BinarySearch(cmp);
    return PrefixSeekFinish(probe, found, cmp);
}

int TODFFile::ISeekNear(const char* ASt)
{
    const TStructItem* f = nullptr;
    bool cs = false, adv = false;
    if (!ASt || !*ASt || !KeyField(&f, &cs, &adv) || f->FieldType() != ftString) return -1;
    const TStructureHold hold(*this);
    const QString sought = Widen(ASt);
    const int len = int(sought.size());
    // The sought text comes first here, so the search moves up on a positive result.
    auto blind = [&]() { return -StrNearCompEx(ASt, f->fs().constData(), len); };
    auto cmp = [&]() {
        if (!OnStrNearComp) return blind();
        int r = 0;
        // The handler gets the sought text first, the reverse of SeekNear. For sought M and key C
        // it answers positive, and the negated result moves the search up.
        OnStrNearComp(this, sought, Widen(f->fs().constData()), len, r);
        return -r;
    };
    const auto [probe, found] = BinarySearch(cmp);
    // The walk back uses the built-in comparison even when a handler steered the search.
    return PrefixSeekFinish(probe, found, blind);
}

// Returns 0 without a usable key, but -1 when the text is empty or the key is not unicode.
int TODFFile::SeekNear(const char16_t* ASt)
{
    const TStructItem* f = nullptr;
    bool cs = false, adv = false;
    if (!KeyField(&f, &cs, &adv)) return 0;
    if (!ASt || !*ASt || f->FieldType() != ftUnicode) return -1;
    const QString sought = WideText(ASt);
    const QString key = adv ? VietSortKey(QStringView(sought)) : QString();
    auto cmp = [&]() {
        const QString k = f->GetDataStr();
        if (!adv) return WideStrNearComp(reinterpret_cast<const char16_t*>(k.utf16()), ASt, int(sought.size()));
        const QString kk = VietSortKey(QStringView(k));
        // Both sides are sort keys, so the prefix is cut to the length of the prepared key and not
        // of the sought text.
        return CompareTextAZ(QStringView(kk).left(key.size()), QStringView(key));
    };
    const auto [probe, found] = BinarySearch(cmp);
    return PrefixSeekFinish(probe, found, cmp);
}

int TODFFile::SeekNear(const QString& ASt)
{
    if (FIndexFieldType == ftString) {
        uint8_t text[256];
        StringToAnsiBuffer(ASt, text, 255);
        return SeekNear(reinterpret_cast<const char*>(text));
    }
    if (FIndexFieldType == ftUnicode) return SeekNear(reinterpret_cast<const char16_t*>(ASt.utf16()));
    return 0;
}

// A null file or an empty name ends the relation, in any state of this file. Otherwise both files
// need a field of that name with the same type, or the relation stays as it was.
bool TODFFile::SetRelation(TODFFile* ODF, const QString& AName)
{
    if (!ODF || AName.isEmpty()) {
        pArea.Reset();
        pRelate = -1;
        return true;
    }
    if (odfState != 0) return false;
    const TStructItem* mine = GetStructOfName(AName);
    const TStructItem* theirs = ODF->GetStructOfName(AName);
    if (!mine || !theirs || mine->FieldType() != theirs->FieldType()) return false;
    pArea = ODF;
    pRelate = odfStructure->IndexOf(mine);
    // The field to search is stored in the other file. When several files relate to it, the latest
    // call decides the field for all of them.
    ODF->pField = ODF->odfStructure->IndexOf(theirs);
    return true;
}

// Moves the related file to a record whose key equals this file's current one, or to its last
// position. The related file must be ordered by the field that pField names.
void TODFFile::FollowRelation()
{
    TODFFile* r = pArea.Get(TODFFile::Holds);
    if (!r || r->odfState != 0 || FFollowing) return;
    // Both fields are fetched by index and their types compared on each call, because cmp reads
    // the two sides through the same accessor.
    const TStructItem* mine = GetField(pRelate);
    const TStructItem* theirs = r->GetField(r->pField);
    if (!mine || !theirs || mine->FieldType() != theirs->FieldType()) return;
    // A chain of relations that comes back to a file it passed through stops there.
    FFollowing = true;
    auto cmp = [&]() -> int {
        switch (theirs->FieldType()) {
        case ftString: return CompareStr(Widen(theirs->fs().constData()), Widen(mine->fs().constData()));
        case ftChar: case ftByte: case ftWord: case ftSmallint: case ftLongint:
            return Sign(theirs->GetDataValue() - mine->GetDataValue());
        case ftReal: case ftExtended: return RoundedSign((theirs->GetDataValue() - mine->GetDataValue()) / 1000);
        case ftDate: {
            const uint32_t a = theirs->fd().Packed(), b = mine->fd().Packed();
            if (!TODFDate::FromPacked(a).IsValidDate() || !TODFDate::FromPacked(b).IsValidDate())
                return ComparePackedDates(a, b);
            return RoundedSign(PackedDateToDateTime(a) - PackedDateToDateTime(b));
        }
        default: return -1; // logical, memo and unicode keys never match
        }
    };
    const auto [probe, found] = r->BinarySearch(cmp);
    (void)probe;
    if (!found) r->Go(r->Reccount());
    FFollowing = false;
}

} // namespace pimoli
