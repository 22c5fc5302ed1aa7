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

QByteArray Packed(const QByteArray& B)
{
    QByteArray out;
    ZCompressBuffer(B.constData(), B.size(), out);
    return out;
}

// A three-line document in its stored form.
QByteArray StoredDocument()
{
    TViewDoc source(300, 200);
    source.SetLines(3);
    QBuffer stored;
    stored.open(QIODevice::WriteOnly);
    EXPECT_GT(source.V().SaveDataToStream(&stored), 0u);
    return stored.data();
}

const QString StoredText = QStringLiteral("ab\r\nab\r\nab");

struct TMemo {
    uint16_t Style;
    QByteArray Data;
};

class DocMemo : public DatabaseTest {
protected:
    // "docs.odf" with one record per memo in field M, opened by Obj.
    void OpenMemos(std::initializer_list<TMemo> Memos)
    {
        auto f = TODFFile::CreateNew(Path("docs.odf"), MakeStructure({{ftMemo, "M", 0, 0}}));
        for (const TMemo& m : Memos) {
            f->AppendBlank();
            ASSERT_EQ(f->SaveToMemo("M", m.Data.constData(), uint32_t(m.Data.size()), m.Style), 0);
        }
        f->Flush();
        f.reset();
        Obj.SetFilename(Path("docs.odf"));
        Obj.SetActive(true);
        ASSERT_TRUE(Obj.Active());
    }
    TODFObj Obj;
};

// Record 1 holds the document as stored (style 2), record 2 packed (style 4), record 3 a text memo,
// record 4 the document cut in half.
TEST_F(DocMemo, LoadMemoDocumentShowsTheStoredDocumentInTheView)
{
    const QByteArray doc = StoredDocument();
    ASSERT_NO_FATAL_FAILURE(
        OpenMemos({{2, doc}, {4, Packed(doc)}, {1, QByteArray("Hello")}, {2, doc.left(doc.size() / 2)}}));
    for (int record : {1, 2}) {
        TViewDoc view(300, 200);
        ASSERT_EQ(view.V().TextLength(), 0u);
        LoadMemoDocument(&Obj, record, view.View.get(), "M");
        EXPECT_EQ(ViewText(view.V()), StoredText) << "record " << record;
        EXPECT_EQ(view.Lines().Count(), 3) << "record " << record; // laid out as shown
        LoadMemoDocument(&Obj, 3, view.View.get(), "M"); // a text memo is no document: cleared
        EXPECT_EQ(view.V().TextLength(), 0u) << "record " << record;
    }
    // A document cut short is refused by the sized load and the view keeps what it showed; a field
    // the file does not have clears the view; a closed database leaves it as it is.
    TViewDoc view(300, 200);
    LoadMemoDocument(&Obj, 1, view.View.get(), "M");
    ASSERT_EQ(ViewText(view.V()), StoredText);
    LoadMemoDocument(&Obj, 4, view.View.get(), "M");
    EXPECT_EQ(ViewText(view.V()), StoredText);
    LoadMemoDocument(&Obj, 1, view.View.get(), "NOFIELD");
    EXPECT_EQ(view.V().TextLength(), 0u);
    LoadMemoDocument(&Obj, 2, view.View.get(), "M");
    Obj.SetActive(false);
    LoadMemoDocument(&Obj, 3, view.View.get(), "M");
    EXPECT_EQ(ViewText(view.V()), StoredText) << "inactive: nothing read, nothing cleared";
}

// A packed document memo inflates to at most MaxPackedRecordSize: a document followed by 64 MB of
// zeros (a 64 KB stream), as Data or as CF text, is no document and clears the view; a little
// padding still shows.
TEST_F(DocMemo, PackedDocumentInflatesNoFurtherThanTheBound)
{
    const QByteArray doc = StoredDocument();
    const QByteArray bomb = Packed(doc + QByteArray(qsizetype(MaxPackedRecordSize), '\0'));
    ASSERT_LT(bomb.size(), 1 << 20);
    ASSERT_NO_FATAL_FAILURE(OpenMemos({{4, Packed(doc)}, {4, bomb}, {10, bomb}, {10, Packed(doc + QByteArray(100, '\0'))}}));
    const struct { int Record; bool Shown; qsizetype Size; } steps[] = {
        {1, true, doc.size()}, {2, false, 0}, {4, true, doc.size() + 100}, {3, false, 0}};
    TViewDoc view(300, 200);
    for (const auto& s : steps) {
        SCOPED_TRACE(s.Record);
        QByteArray data;
        EXPECT_EQ(ReadMemoDocument(&Obj, s.Record, "M", data), s.Shown ? TMemoDocument::mdShow : TMemoDocument::mdClear);
        EXPECT_EQ(data.size(), s.Size);
        data = QByteArray();
        LoadMemoDocument(&Obj, s.Record, view.View.get(), "M");
        EXPECT_EQ(ViewText(view.V()), s.Shown ? StoredText : QString());
    }
}

} // namespace
} // namespace pimoli::test
