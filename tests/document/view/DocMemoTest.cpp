// A document stored in a database memo, loaded into a real document view by record and field.
#include "DocViewFixture.h"
#include "database/DatabaseFixtures.h"
#include "database/ODFComps.h"
#include "core/GeneralTypes.h"

#include <QBuffer>
#include <gtest/gtest.h>

namespace pimoli::test {
namespace {

QString ViewText(TDocumentView& V) { return QString::fromUtf16(V.TextBuffer(), qsizetype(V.TextLength())); }

class DocMemo : public DatabaseTest {};

// Record 1 holds the document as stored (style 2), record 2 packed (style 4), record 3 a text memo,
// record 4 the document cut in half.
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
    const struct { uint16_t Style; QByteArray Data; } memos[] = {
        {2, doc}, {4, packed}, {1, QByteArray("Hello")}, {2, doc.left(doc.size() / 2)}};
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
    // A document cut short is refused by the sized load and the view keeps what it showed; a field
    // the file does not have clears the view; a closed database leaves it as it is.
    TViewDoc view(300, 200);
    LoadMemoDocument(&obj, 1, view.View.get(), "M");
    ASSERT_EQ(ViewText(view.V()), expected);
    LoadMemoDocument(&obj, 4, view.View.get(), "M");
    EXPECT_EQ(ViewText(view.V()), expected);
    LoadMemoDocument(&obj, 1, view.View.get(), "NOFIELD");
    EXPECT_EQ(view.V().TextLength(), 0u);
    LoadMemoDocument(&obj, 2, view.View.get(), "M");
    obj.SetActive(false);
    LoadMemoDocument(&obj, 3, view.View.get(), "M");
    EXPECT_EQ(ViewText(view.V()), expected) << "inactive: nothing read, nothing cleared";
}

} // namespace
} // namespace pimoli::test
