// Fuzz target for the archived database reader: the input is an ".oda" file, opened, walked
// record by record with every field and inline memo read, and searched by its built-in key.
#include "database/ODFFile.h"
#include "FuzzFiles.h"
#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdint>

namespace {

using namespace pimoli;

constexpr uint32_t MaxWalk = 256;

using namespace pimoli::fuzz;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    if (!Folder().isValid()) return 0;
    const QString path = PathOf("in.oda");
    Store(path, Data, Size);
    TODFFile f(path, 0);
    const uint32_t count = std::min(f.Reccount(), MaxWalk);
    for (uint32_t p = 1; p <= count + 1; ++p) {
        f.Go(p);
        for (int i = 0; i < f.FieldCount(); ++i) {
            const TStructItem* field = f.GetField(i);
            field->GetDataStr();
            field->GetDataValue();
            f.GetStringValue(field->Fieldname());
            if (field->FieldType() == ftMemo) {
                f.ReadFromMemo(field->Fieldname());
                f.MemoPositionInFile(field->Fieldname());
                QBuffer sink;
                sink.open(QIODevice::WriteOnly);
                f.ReadMemoToStream(&sink, field->Fieldname());
            }
        }
    }
    f.GetIndexFieldType();
    f.Seek(QStringLiteral("n2"));
    f.SeekNear(QStringLiteral("n"));
    f.Seek(2.0);
    f.Find("NUM>1");
    f.GetMetaData();
    f.CreateArchive(Folder().filePath("again.oda")); // refused: an archive is not archived again
    return 0;
}
