// The database component's opening rules and the memo readers by field name.
#include "DatabaseFixtures.h"
#include "core/PathAlias.h"
#include "core/XQDibObj.h"
#include "database/ODFComps.h"
#include <QBuffer>
#include <QDir>
#include <QImage>

namespace pimoli::test {
namespace {

// Checks how the component opens a table and how memo contents are read. Tables are first written
// with TODFFile in the fixture's directory, then opened through TODFObj by file name, with or
// without an alias. The outcome is read from Active and ODF, so a refused open shows as inactive
// with a null table. The memo readers run against a positioned TODFFile and then through the
// component, which takes a record number instead.
class ODFCompsTest : public DatabaseTest {};

TEST_F(ODFCompsTest, OpensThroughTheAliasAndReopensOnChanges)
{
    // The reset closes the table but leaves its file on disk for the component to open by name.
    MakeNumbered("words.odf", {"a", "b"}).reset();
    MakeNumbered("other.odf", {"x"}).reset();
    TPathAlias alias;
    alias.SetPath(FDir.path());
    TODFObj obj;
    obj.SetAlias(&alias);
    // The directory part is dropped and the bare name is looked up in the alias path; the file
    // lies directly in FDir, not in a sub directory.
    obj.SetFilename("sub\\words.odf");
    EXPECT_EQ(obj.Filename(), "words.odf");
    EXPECT_FALSE(obj.Active());
    obj.SetActive(true);
    ASSERT_TRUE(obj.Active());
    ASSERT_NE(obj.ODF(), nullptr);
    EXPECT_EQ(obj.ODF()->FullReccount(), 2u);
    // Kept to prove identity: an equal pointer after the next call means the table stayed open. It
    // is compared only before the switch to other.odf.
    TODFFile* first = obj.ODF();
    obj.SetFilename("words.odf"); // the same name: no reopening
    EXPECT_EQ(obj.ODF(), first);
    obj.SetFilename("other.odf");
    ASSERT_NE(obj.ODF(), nullptr);
    EXPECT_EQ(obj.ODF()->FullReccount(), 1u);
    obj.SetShareMode(TODFShareMode::osDenyRead); // opens shared like compat
    EXPECT_TRUE(obj.Active());
    // A second handle opens the same table while obj still holds it.
    TODFFile again(Path("other.odf"), 0);
    EXPECT_EQ(again.State(), 0);
    // A failed reopening does not fall back to the table open before: both the active flag and the
    // pointer are cleared.
    obj.SetFilename("missing.odf");
    EXPECT_FALSE(obj.Active());
    EXPECT_EQ(obj.ODF(), nullptr);
    obj.SetFilename("");
    EXPECT_FALSE(obj.Active());
}

TEST_F(ODFCompsTest, MissingMemoFileAndArchives)
{
    MakeNumbered("m.odf", {"a"}, true).reset();
    // The memo companion is removed, so the open is refused as a whole rather than giving a table
    // without its memos.
    QFile::remove(Path("m.odm"));
    TODFObj obj;
    obj.SetFilename(Path("m.odf"));
    obj.SetActive(true);
    EXPECT_FALSE(obj.Active());
    EXPECT_EQ(obj.ODF(), nullptr);

    auto f = MakeNumbered("w.odf", {"b", "a"});
    ASSERT_TRUE(f->CreateArchive(Path("w.oda")));
    TODFObj arc;
    // Read-write is asked for on purpose: opening an archive succeeds but turns the mode to
    // omRead.
    arc.SetOpenMode(TODFOpenMode::omReadWrite);
    arc.SetFilename(Path("w.oda"));
    arc.SetActive(true);
    ASSERT_TRUE(arc.Active());
    EXPECT_EQ(arc.OpenMode(), TODFOpenMode::omRead);

    // An index file applied on opening.
    ASSERT_EQ(f->IndexOn("NAME", Path("w.idx"), 0), 0);
    TODFObj idx;
    idx.SetFilename(Path("w.odf"));
    idx.SetIndexFilename(Path("w.idx"));
    idx.SetActive(true);
    ASSERT_TRUE(idx.Active());
    // The records were given as b, a; with the index on NAME applied, position 1 is the record
    // holding a.
    idx.ODF()->Go(1);
    EXPECT_EQ(idx.ODF()->GetStringValue("NAME"), "a");
}

// 8-bit memo texts are read whole up to their first NUL, past the 256 bytes of fixed fields, each
// byte the character of its own code.
TEST_F(ODFCompsTest, LongEightBitMemoTextsAreReadWhole)
{
    auto f = TODFFile::CreateNew(Path("long.odf"), MakeStructure({{ftMemo, "M", 0, 0}}));
    QByteArray text(700, 'x');
    text[0] = char(0x80);
    text[699] = 'E';
    // The saved memo is 705 bytes: 700 of text, the NUL and the four of tail, which must not show
    // up in the result.
    text.append('\0').append("tail");
    f->AppendBlank();
    ASSERT_EQ(f->SaveToMemo("M", text.constData(), uint32_t(text.size()), 1), 0);
    f->Flush();
    f->Go(1);
    const QString read = ReadMemoText(f.get(), "M");
    ASSERT_EQ(read.size(), 700);
    EXPECT_EQ(read.at(0).unicode(), 0x80);
    EXPECT_EQ(read.at(699), QChar('E'));
    f.reset();
    TODFObj obj;
    obj.SetFilename(Path("long.odf"));
    obj.SetActive(true);
    ASSERT_TRUE(obj.Active());
    EXPECT_EQ(ReadRecordMemoText(&obj, 1, "M").size(), 700);
}

// Has no common base with a real view, so LoadMemoDocument needs just SetData and Clear from it.
// SetData copies the bytes, and Clears keeps adding up, so later expectations count the earlier
// calls too.
struct TFakeView {
    QByteArray Data;
    int Clears = 0;
    void SetData(const uint8_t* P, size_t Size) { Data = QByteArray(reinterpret_cast<const char*>(P), qsizetype(Size)); }
    void Clear() { ++Clears; }
};

TEST_F(ODFCompsTest, MemoReaders)
{
    auto f = TODFFile::CreateNew(Path("r.odf"), MakeStructure({{ftMemo, "M", 0, 0}, {ftString, "S", 5, 0}}));
    QImage png(7, 5, QImage::Format_ARGB32);
    png.fill(Qt::red);
    QByteArray pngBytes;
    QBuffer buf(&pngBytes);
    buf.open(QIODevice::WriteOnly);
    ASSERT_TRUE(png.save(&buf, "PNG"));
    // The length is given because a NUL sits inside: 5 + 1 + 4 bytes here, and six UTF-16 units,
    // 12 bytes, in the next one.
    const QByteArray text("Hello\0more", 10);
    const QByteArray wide(reinterpret_cast<const char*>(u"Chào\0x"), 12);
    QByteArray doc("doc12345");
    QByteArray packed;
    ZCompressBuffer(doc.constData(), doc.size(), packed);
    const struct { uint16_t Style; QByteArray Data; } memos[] = {
        {12, pngBytes}, {1, text}, {7, wide}, {2, doc}, {4, packed}, {12, QByteArray("not a png")}};
    // Each memo gets its own record in array order, so memos[0] is record 1 and the compressed
    // document, memos[4], is record 5.
    for (const auto& m : memos) {
        f->AppendBlank();
        ASSERT_EQ(f->SaveToMemo("M", m.Data.constData(), uint32_t(m.Data.size()), m.Style), 0);
    }
    f->AppendBlank(); // record 7: no memo
    f->Flush();

    f->Go(1);
    auto dib = ReadMemoDib(f.get(), "M");
    ASSERT_NE(dib, nullptr);
    EXPECT_EQ(dib->Width(), 7);
    EXPECT_EQ(dib->Height(), 5);
    EXPECT_EQ(ReadMemoText(f.get(), "M"), "");
    f->Go(2);
    EXPECT_EQ(ReadMemoText(f.get(), "M"), "Hello");
    EXPECT_EQ(ReadMemoDib(f.get(), "M"), nullptr);
    f->Go(3);
    EXPECT_EQ(ReadMemoText(f.get(), "M"), QStringLiteral("Chào"));
    EXPECT_EQ(ReadMemoDib(f.get(), "M"), nullptr); // style 7 holds no picture
    // The style says picture but the bytes do not decode, which must give null.
    f->Go(6);
    EXPECT_EQ(ReadMemoDib(f.get(), "M"), nullptr);
    EXPECT_EQ(ReadMemoBitmap(f.get(), "M"), nullptr);
    f->Go(7);
    EXPECT_EQ(ReadMemoDib(f.get(), "M"), nullptr);
    EXPECT_EQ(ReadMemoDib(f.get(), "S"), nullptr);
    f.reset();

    TODFObj obj;
    EXPECT_EQ(ReadRecordMemoText(&obj, 2, "M"), ""); // inactive
    TFakeView view;
    LoadMemoDocument(&obj, 4, &view, "M");
    EXPECT_EQ(view.Clears, 0); // inactive: the view stays as it is
    obj.SetFilename(Path("r.odf"));
    obj.SetActive(true);
    ASSERT_TRUE(obj.Active());
    EXPECT_EQ(ReadRecordMemoText(&obj, 2, "M"), "Hello");
    EXPECT_EQ(ReadRecordMemoWideText(&obj, 3, "M"), QStringLiteral("Chào"));
    EXPECT_EQ(ReadRecordMemoText(&obj, 3, "M").left(1), "C");
    LoadMemoDocument(&obj, 4, &view, "M");
    EXPECT_EQ(view.Data, QByteArray("doc12345"));
    // Emptied so that the next check sees what record 5 delivers, unpacked, and not what record 4
    // left behind.
    view.Data.clear();
    LoadMemoDocument(&obj, 5, &view, "M");
    EXPECT_EQ(view.Data, QByteArray("doc12345"));
    LoadMemoDocument(&obj, 4, &view, "NOFIELD");
    EXPECT_EQ(view.Clears, 1);
    LoadMemoDocument(&obj, 2, &view, "M"); // a text memo is no document
    EXPECT_EQ(view.Clears, 2);
}

} // namespace
} // namespace pimoli::test
