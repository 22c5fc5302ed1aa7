// Fuzz target for the record database readers. The first byte picks the kind of file the rest
// of the input is: 0 a data file, 1 a memo file (after a 10-byte memo reference), 2 an index
// file, 3 a filter file. Each is opened, navigated and read field by field.
#include "database/ODFFile.h"
#include "database/ODFIndex.h"
#include "database/ODFMemo.h"
#include "database/ODFilter.h"
#include "FuzzFiles.h"
#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdint>
#include <cstring>

namespace {

using namespace pimoli;

// Record counts come from the input file, so a forged header could claim billions; this cap keeps
// each walk short.
constexpr uint32_t MaxWalk = 256;

using namespace pimoli::fuzz;

// A small data file of our own: a text, a number and a memo field, three records.
void MakeHost(const TMemoField& Reference)
{
    // Names run n3, n2, n1 while NUM runs 1, 2, 3, so name order is the reverse of record order.
    // All three records carry the same memo reference. The file object is gone when this returns,
    // and callers open host.odf again by path.
    auto s = std::make_unique<TODFStructure>();
    s->Add(ftString, "NAME", 8, 0);
    s->Add(ftLongint, "NUM", 0, 0);
    s->Add(ftMemo, "DATA", 0, 0);
    s->UpdatePosition();
    auto f = TODFFile::CreateNew(PathOf("host.odf"), std::move(s));
    for (int i = 1; i <= 3; ++i) {
        f->AppendBlank();
        f->SetStringValue("NAME", QStringLiteral("n%1").arg(4 - i));
        f->SetFl("NUM", i);
        f->SetFm("DATA", Reference);
    }
}

void ReadRecords(TODFFile& F)
{
    const uint32_t count = std::min(F.Reccount(), MaxWalk);
    // Positions start at 1 and the walk goes one past the count, so a move beyond the last record
    // is tried as well. An empty file still gets one pass, at position 1.
    for (uint32_t p = 1; p <= count + 1; ++p) {
        F.Go(p);
        F.Deleted();
        for (int i = 0; i < F.FieldCount(); ++i) {
            const TStructItem* field = F.GetField(i);
            field->GetDataStr();
            field->GetDataValue();
            field->Value();
            F.GetStringValue(field->Fieldname());
            if (field->FieldType() == ftMemo) {
                uint32_t size = 0;
                F.ReadFromMemo(field->Fieldname(), &size);
                F.IsMemoContiguous(field->Fieldname());
                QBuffer sink;
                sink.open(QIODevice::WriteOnly);
                F.ReadMemoToStream(&sink, field->Fieldname());
            }
        }
    }
}

void FuzzData(const uint8_t* Data, size_t Size)
{
    Store(PathOf("in.odf"), Data, Size);
    CreateMemoFile(PathOf("in.odm"));
    TODFFile f(PathOf("in.odf"), 2);
    ReadRecords(f);
    // Edits need an open file with at least one field, since the name comes from field 0. That
    // field can have whatever type the input declares, so the string and memo writes may meet a
    // field of another type.
    if (f.State() == 0 && f.FieldCount() > 0) {
        const QString name = f.GetFieldName(0);
        f.Go(1);
        f.SetStringValue(name, QStringLiteral("fuzz"));
        f.SaveToMemo(name, "memo", 4, 1);
        f.AppendBlank();
        f.InsertBlank();
        f.Remove();
        f.Flush();
    }
}

void FuzzMemo(const uint8_t* Data, size_t Size)
{
    TMemoField reference{};
    // Input shorter than the reference fills only its first bytes and the rest stay zero. With 4
    // bytes, all 4 go into the reference and the memo file gets none.
    std::memcpy(&reference, Data, std::min(Size, sizeof reference));
    const size_t skip = std::min(Size, sizeof reference);
    MakeHost(reference);
    // Stored after the host is made and before it is opened again, so the reopened data file works
    // with the input as its memo file.
    Store(PathOf("host.odm"), Data + skip, Size - skip);
    TODFFile f(PathOf("host.odf"), 2);
    ReadRecords(f);
    f.Go(1);
    const char text[] = "a memo written into a hostile memo file";
    // The size includes the terminating zero. Since the records start with one shared reference,
    // this save and the delete on record 2 both begin from the same place in the memo file.
    f.SaveToMemo("DATA", text, sizeof text, 1);
    f.ReadFromMemo("DATA");
    f.Go(2);
    f.DeleteMemo("DATA");
    f.Go(3);
    f.SaveToMemo("DATA", text, 5, 1);
    QFile memo(PathOf("host.odm"));
    if (memo.open(QIODevice::ReadOnly)) MemoBlocksConsistent(memo);
}

void FuzzIndex(const uint8_t* Data, size_t Size)
{
    Store(PathOf("in.idx"), Data, Size);
    // The same bytes go through both ways of getting an index, Open first and then Load; the entry
    // edits below run only on the loaded one.
    for (bool memory : {false, true}) {
        auto index = memory ? TODFIndex::Load(PathOf("in.idx")) : TODFIndex::Open(PathOf("in.idx"));
        const uint32_t count = std::min(index->Count(), MaxWalk);
        // Starts at 0 and ends at count + 1, so the positions just outside both ends are asked for
        // too.
        for (uint32_t p = 0; p <= count + 1; ++p) index->RecordAt(p);
        index->Skip(3);
        index->Skip(-7);
        index->FieldName();
        if (memory) {
            index->InsertAt(1, 2);
            index->RemoveAt(index->Count());
            index->RecordInserted(2, 1);
        }
    }
    MakeHost(TMemoField{});
    TODFFile f(PathOf("host.odf"), 2);
    // The parity of the input length picks the flag, so no input byte is spent on it.
    f.SetIndex(PathOf("in.idx"), Size % 2 == 0);
    ReadRecords(f);
    f.Go(1);
    f.InsertBlank();
    f.AppendBlank();
    f.Remove();
}

void FuzzFilter(const uint8_t* Data, size_t Size)
{
    Store(PathOf("in.flt"), Data, Size);
    auto filter = TODFFilter::Open(PathOf("in.flt"));
    const uint32_t count = std::min(filter->Quantity(), MaxWalk);
    for (uint32_t p = 0; p <= count + 1; ++p) filter->RecordAt(p);
    MakeHost(TMemoField{});
    TODFFile f(PathOf("host.odf"), 2);
    // Entries in the filter come from the input and need not name one of the host's three records.
    f.SetFilterTo(PathOf("in.flt"));
    ReadRecords(f);
    f.Go(1);
    f.InsertBlank();
    f.AppendBlank();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    if (Size < 1 || !Folder().isValid()) return 0;
    // The remainder maps every byte value to a reader: 5 gives 1, the memo file. The picking byte
    // is not passed on.
    switch (Data[0] % 4) {
    case 0: FuzzData(Data + 1, Size - 1); break;
    case 1: FuzzMemo(Data + 1, Size - 1); break;
    case 2: FuzzIndex(Data + 1, Size - 1); break;
    default: FuzzFilter(Data + 1, Size - 1); break;
    }
    return 0;
}
