// A document stored in a database memo, loaded into a real document view by record and field.
#include "DocViewFixture.h"
#include "database/DatabaseFixtures.h"
#include "database/ODFComps.h"
#include "core/GeneralTypes.h"
#include "core/WorkLimits.h"

#include <QBuffer>
#include <gtest/gtest.h>

namespace pimoli::test {
namespace {

QString ViewText(TDocumentView& V) { return QString::fromUtf16(V.TextBuffer(), qsizetype(V.TextLength())); }

class DocMemo : public DatabaseTest {};

// Record 1 holds the document as stored (style 2), record 2 packed (style 4), record 3 a text memo.
TEST_F(DocMemo, LoadMemoDocumentShowsTheStoredDocumentInTheView)
{
    TViewDoc source(300, 200);
    source.SetLines(3);
    QBuffer stored;
    stored.open(QIODevice::WriteOnly);
    ASSERT_GT(source.V().SaveDataToStream(&stored), 0u);
    const QByteArray doc = stored.data();
    QByteArray packed;
    ZCompressBuffer(doc.constData(), doc.size(), packed);

    auto f = TODFFile::CreateNew(Path("docs.odf"), MakeStructure({{ftMemo, "M", 0, 0}}));
    const struct { uint16_t Style; QByteArray Data; } memos[] = {{2, doc}, {4, packed}, {1, QByteArray("Hello")}};
    for (const auto& m : memos) {
        f->AppendBlank();
        ASSERT_EQ(f->SaveToMemo("M", m.Data.constData(), uint32_t(m.Data.size()), m.Style), 0);
    }
    f->Flush();
    f.reset();

    TODFObj obj;
    obj.SetFilename(Path("docs.odf"));
    obj.SetActive(true);
    ASSERT_TRUE(obj.Active());
    const QString expected = QStringLiteral("ab\r\nab\r\nab");
    for (int record : {1, 2}) {
        TViewDoc view(300, 200);
        ASSERT_EQ(view.V().TextLength(), 0u);
        LoadMemoDocument(&obj, record, view.View.get(), "M");
        EXPECT_EQ(ViewText(view.V()), expected) << "record " << record;
        EXPECT_EQ(view.Lines().Count(), 3) << "record " << record; // laid out as shown
        LoadMemoDocument(&obj, 3, view.View.get(), "M"); // a text memo is no document: cleared
        EXPECT_EQ(view.V().TextLength(), 0u) << "record " << record;
    }
}

// A packed document memo inflates to at most MaxPackedRecordSize: a document followed by 64 MB of
// zeros (a 64 KB stream), as Data or as CF text, is no document and clears the view; a little
// padding still shows.
TEST_F(DocMemo, PackedDocumentInflatesNoFurtherThanTheBound)
{
    TViewDoc source(300, 200);
    source.SetLines(3);
    QBuffer stored;
    stored.open(QIODevice::WriteOnly);
    ASSERT_GT(source.V().SaveDataToStream(&stored), 0u);
    const QByteArray doc = stored.data();
    auto pack = [](const QByteArray& B) {
        QByteArray out;
        ZCompressBuffer(B.constData(), B.size(), out);
        return out;
    };
    const QByteArray bomb = pack(doc + QByteArray(qsizetype(MaxPackedRecordSize), '\0'));
    ASSERT_LT(bomb.size(), 1 << 20);

    auto f = TODFFile::CreateNew(Path("docs.odf"), MakeStructure({{ftMemo, "M", 0, 0}}));
    const struct { uint16_t Style; QByteArray Data; } memos[] = {
        {4, pack(doc)}, {4, bomb}, {10, bomb}, {10, pack(doc + QByteArray(100, '\0'))}};
    for (const auto& m : memos) {
        f->AppendBlank();
        ASSERT_EQ(f->SaveToMemo("M", m.Data.constData(), uint32_t(m.Data.size()), m.Style), 0);
    }
    f->Flush();
    f.reset();

    TODFObj obj;
    obj.SetFilename(Path("docs.odf"));
    obj.SetActive(true);
    ASSERT_TRUE(obj.Active());
    const QString expected = QStringLiteral("ab\r\nab\r\nab");
    const struct { int Record; bool Shown; qsizetype Size; } steps[] = {
        {1, true, doc.size()}, {2, false, 0}, {4, true, doc.size() + 100}, {3, false, 0}};
    TViewDoc view(300, 200);
    for (const auto& s : steps) {
        SCOPED_TRACE(s.Record);
        QByteArray data;
        EXPECT_EQ(ReadMemoDocument(&obj, s.Record, "M", data), s.Shown ? TMemoDocument::mdShow : TMemoDocument::mdClear);
        EXPECT_EQ(data.size(), s.Size);
        data = QByteArray();
        LoadMemoDocument(&obj, s.Record, view.View.get(), "M");
        EXPECT_EQ(ViewText(view.V()), s.Shown ? expected : QString());
    }
}

} // namespace
} // namespace pimoli::test
