// Data file layout: the stored header and descriptors byte by byte, and the files that open.
#include "DatabaseFixtures.h"
#include "database/ODFMemo.h"

namespace pimoli::test {
namespace {

// Checks the data file format from both sides: some tests create a file through TODFFile and
// compare its raw bytes, others store hand-built or altered bytes and open them. Writing objects
// are destroyed, by an inner scope or reset(), before a file is reread wherever the check needs
// everything on disk. State() is asserted before the contents are used: 0 is a usable file, -1 one
// that did not open as a database, -2 one whose memo file is gone. The second constructor argument
// decides access: 0 opens for reading, 2 asks for writing.
class ODFFormatTest : public DatabaseTest {};

TEST_F(ODFFormatTest, NewFileHeaderAndDescriptorsAreByteExact)
{
    {
        // The third value is a length that matters for strings only: 0 lets the type decide, which
        // gives 4 bytes for the longint and 1 for the logical.
        auto f = TODFFile::CreateNew(Path("three.odf"), MakeStructure({{ftString, "NAME", 10, 0},
                                                                        {ftLongint, "Count", 0, 0},
                                                                        {ftLogical, "OK", 0, 0}}));
        ASSERT_EQ(f->State(), 0);
        EXPECT_EQ(f->AliasName().left(1), "A");
    }
    const QByteArray b = ReadAll(Path("three.odf"));
    // 126 header bytes and three 18-byte descriptors make 180, the same number hdfOffset must
    // hold, since records would start right there.
    ASSERT_EQ(b.size(), 126 + 3 * 18);
    EXPECT_EQ(At<uint32_t>(b, 0), 0x00030000u);  // hdVersion
    EXPECT_EQ(At<uint32_t>(b, 4), 0x00010000u);  // hdDatabaseVersion
    EXPECT_EQ(At<uint16_t>(b, 8), 126);          // hdStructSize
    EXPECT_EQ(At<uint32_t>(b, 10), 0u);          // hdfDeleteds
    EXPECT_EQ(At<uint16_t>(b, 14), 0);           // hdfStyle
    EXPECT_EQ(At<uint32_t>(b, 16), 0u);          // hdfRecNum
    EXPECT_EQ(At<uint16_t>(b, 20), 180);         // hdfOffset
    // One byte precedes the fields, so 1 + 10 + 4 + 1 = 16, and the first field sits at position 1
    // instead of 0.
    EXPECT_EQ(At<uint16_t>(b, 22), 16);          // hdfRecSize
    EXPECT_EQ(At<uint8_t>(b, 24), 0);            // hdfHasMemo
    EXPECT_EQ(b.mid(25, 101), QByteArray(101, 0));
    struct Row { const char* Name; uint8_t Type; uint32_t Pos; uint8_t Len; };
    const Row rows[] = {{"NAME", ftString, 1, 10}, {"Count", ftLongint, 11, 4}, {"OK", ftLogical, 15, 1}};
    for (int i = 0; i < 3; ++i) {
        // A descriptor is 11 bytes of name, 1 of type, 4 of position, 1 of length and 1 more, 18
        // in all. The name is compared over its full width, so leftovers after its end would fail
        // the test.
        const qsizetype d = 126 + 18 * i;
        QByteArray name(rows[i].Name);
        name.append(QByteArray(11 - name.size(), 0));
        EXPECT_EQ(b.mid(d, 11), name) << i;
        EXPECT_EQ(At<uint8_t>(b, d + 11), rows[i].Type) << i;
        EXPECT_EQ(At<uint32_t>(b, d + 12), rows[i].Pos) << i;
        EXPECT_EQ(At<uint8_t>(b, d + 16), rows[i].Len) << i;
        EXPECT_EQ(At<uint8_t>(b, d + 17), 0) << i;
    }
    EXPECT_FALSE(QFile::exists(Path("three.odm")));
}

TEST_F(ODFFormatTest, MemoStructureMakesAnEmptyMemoFile)
{
    auto f = TODFFile::CreateNew(Path("m.odf"), MakeStructure({{ftMemo, "DATA", 0, 0}}));
    ASSERT_EQ(f->State(), 0);
    // The unary plus yields a temporary int. EXPECT_EQ takes its arguments by reference, and a
    // member of a packed struct cannot bind to one.
    EXPECT_EQ(+(f->Header().hdfHasMemo), 0xFF);
    const QByteArray m = ReadAll(Path("m.odm"));
    // The memo header is 46 bytes of text followed by three 32-bit numbers: 46 + 12 = 58. The last
    // check needs a NUL within those 46 bytes, so the text cannot run into the numbers.
    ASSERT_EQ(m.size(), 58);
    EXPECT_EQ(At<uint32_t>(m, 46), 0u);
    EXPECT_EQ(At<uint32_t>(m, 50), 58u);
    EXPECT_EQ(At<uint32_t>(m, 54), 0u);
    EXPECT_LE(strnlen(m.constData(), 46), 45u);
}

TEST_F(ODFFormatTest, RecordsLieAfterTheDescriptorsAndReachTheFileOnMoveFlushAndDestroy)
{
    auto f = MakeNumbered("n.odf", {"alpha", "beta"});
    QByteArray b = ReadAll(Path("n.odf"));
    // The two descriptors end at 162, and a record takes 1 + 10 + 4 = 15 bytes, so NUM of the
    // first record lies at 162 + 11.
    const int off = 126 + 2 * 18, size = 15;
    // The object is still open here, so both records and the record count must already have
    // reached the disk.
    ASSERT_EQ(b.size(), off + 2 * size);
    EXPECT_EQ(At<uint32_t>(b, 16), 2u);
    EXPECT_EQ(b.mid(off + 1, 6), QByteArray("alpha\0", 6));
    EXPECT_EQ(At<int32_t>(b, off + 11), 1);
    EXPECT_EQ(b.mid(off + size + 1, 5), QByteArray("beta\0", 5));

    f->Go(1);
    f->SetFl("NUM", 77);
    f->Go(1); // moving to the same position writes the change
    EXPECT_EQ(At<int32_t>(ReadAll(Path("n.odf")), off + 11), 77);
    f->SetFl("NUM", 78);
    f->Flush();
    EXPECT_EQ(At<int32_t>(ReadAll(Path("n.odf")), off + 11), 78);
    f->SetFl("NUM", 79);
    // This change was made after the last Flush and no move follows it, so only the destructor can
    // write it.
    f.reset();
    EXPECT_EQ(At<int32_t>(ReadAll(Path("n.odf")), off + 11), 79);

    TODFFile ro(Path("n.odf"), 0);
    ASSERT_EQ(ro.State(), 0);
    EXPECT_TRUE(ro.ReadOnly());
    // On a writable file this pair of calls would store the 5, because moving writes a pending
    // change. Coming back to record 1 reads the record again and has to find 79.
    ro.SetFl("NUM", 5);
    ro.Go(2);
    EXPECT_FALSE(ro.AppendBlank());
    ro.Go(1);
    EXPECT_EQ(ro.GetFl("NUM"), 79); // the read-only object never wrote
}

TEST_F(ODFFormatTest, EmptyNewFileCountsNothingUntilAppended)
{
    auto f = TODFFile::CreateNew(Path("e.odf"), MakeStructure({{ftByte, "B", 0, 0}}));
    EXPECT_EQ(f->RecNo(), 0u);
    EXPECT_EQ(f->Reccount(), 0u);
    EXPECT_EQ(f->FullReccount(), 0u);
    // Moving in an empty file has nowhere to go and leaves the position at 0; the first
    // AppendBlank makes its new record the current one.
    f->Go(1);
    EXPECT_EQ(f->Position(), 0u);
    ASSERT_TRUE(f->AppendBlank());
    EXPECT_EQ(f->Position(), 1u);
    EXPECT_EQ(f->RecNo(), 1u);
    EXPECT_EQ(f->FullReccount(), 1u);
}

// CodeBytes counts the closing NUL too: 12 letters give 13, 16 give 17. The 17-byte text covers
// offsets 13 to 16, where the deleted count of the shorter form lies, so Deleteds must be 0 with
// it or the text would be overwritten.
QByteArray VersionTwoFile(const char* Code, size_t CodeBytes, uint32_t Deleteds)
{
    // Two fields (string 6 "WORD", word "N"), two records.
    QByteArray b(28, 0);
    std::memcpy(b.data(), Code, CodeBytes);
    if (Deleteds) std::memcpy(b.data() + 13, &Deleteds, 4);
    const uint32_t recs = 2;
    // These come to 64 and 9, and must agree with the field positions 1 and 7 set below.
    const uint16_t offset = 28 + 2 * 18, recSize = 1 + 6 + 2;
    std::memcpy(b.data() + 19, &recs, 4);
    std::memcpy(b.data() + 23, &offset, 2);
    std::memcpy(b.data() + 25, &recSize, 2);
    TODFField f1{}, f2{};
    std::strcpy(f1.ofName, "WORD");
    f1.ofType = ftString; f1.ofPosition = 1; f1.ofLength = 6;
    std::strcpy(f2.ofName, "N");
    f2.ofType = ftWord; f2.ofPosition = 7; f2.ofLength = 2;
    // The structs are copied as they lie in memory, so this relies on TODFField having exactly the
    // 18-byte layout of the file.
    b.append(reinterpret_cast<const char*>(&f1), 18).append(reinterpret_cast<const char*>(&f2), 18);
    // The lengths are given because the texts contain NULs. "\x01" stands apart from "dog" since
    // the d would otherwise be read as another hex digit. That leading 1 is what makes the second
    // record deleted.
    b.append(QByteArray("\0cat\0\0\0\x05\0", 9)).append(QByteArray("\x01" "dog\0\0\0\x07\0", 9));
    return b;
}

TEST_F(ODFFormatTest, VersionTwoFilesOpenAndReadLikeVersionThree)
{
    struct Case { const char* Code; size_t Bytes; uint32_t Deleted; uint32_t Expected; };
    // With the longer text, offsets 13 to 16 hold "ile" and a NUL, so a reader that took them for
    // the deleted count would report a huge number instead of 0.
    const Case cases[] = {{"Korvelta DBF", 13, 1, 1}, {"QJ Database File", 17, 0, 0}};
    for (const Case& c : cases) {
        WriteAll(Path("v2.odf"), VersionTwoFile(c.Code, c.Bytes, c.Deleted));
        TODFFile f(Path("v2.odf"), 0);
        ASSERT_EQ(f.State(), 0) << c.Code;
        EXPECT_EQ(f.FileVersion(), 2);
        EXPECT_EQ(f.Version(), 0x00010000u);
        EXPECT_EQ(+(f.Header().hdStructSize), 28);
        EXPECT_EQ(+(f.Header().hdfDeleteds), c.Expected);
        EXPECT_EQ(f.FieldCount(), 2);
        // The lower-case name must find WORD, and the first record is current without any call to
        // Go.
        EXPECT_EQ(f.GetStringValue("word"), "cat");
        EXPECT_EQ(f.GetFw("N"), 5);
        f.Go(2);
        EXPECT_EQ(f.GetStringValue("WORD"), "dog");
        EXPECT_TRUE(f.Deleted());
    }
}

TEST_F(ODFFormatTest, VersionTwoHeaderWriteKeepsTheIdentificationText)
{
    for (const auto& [code, bytes] : {std::pair{"Korvelta DBF", size_t(13)}, std::pair{"QJ Database File", size_t(17)}}) {
        const QByteArray original = VersionTwoFile(code, bytes, 0);
        WriteAll(Path("v2w.odf"), original);
        {
            TODFFile f(Path("v2w.odf"), 2);
            ASSERT_EQ(f.State(), 0);
            // Appending rewrites the header to raise the count from 2 to 3. Storing a deleted
            // count at offset 13 on the way would destroy the end of the 17-byte text.
            ASSERT_TRUE(f.AppendBlank());
        }
        const QByteArray after = ReadAll(Path("v2w.odf"));
        EXPECT_EQ(after.left(int(bytes)), original.left(int(bytes))) << code;
        EXPECT_EQ(At<uint32_t>(after, 19), 3u) << code;
        TODFFile again(Path("v2w.odf"), 0);
        EXPECT_EQ(again.FullReccount(), 3u) << code;
    }
}

TEST_F(ODFFormatTest, WrongSignaturesAndHeaderSizesAreNoDatabaseFile)
{
    auto good = MakeNumbered("g.odf", {"x"});
    good.reset();
    const QByteArray b = ReadAll(Path("g.odf"));
    struct Case { const char* What; QByteArray Bytes; };
    QByteArray badSize = b;
    // Byte 8 is the low byte of the stored header size, turning 126 into 125.
    badSize[8] = 125;
    // Only 13 bytes are copied, so the X takes the place of the NUL.
    QByteArray noNul = VersionTwoFile("Korvelta DBFX", 13, 0);
    QByteArray other = b;
    // The version is little-endian, so byte 2 carries its 3, and the signature becomes 0x00040000.
    other[2] = 4;
    const Case cases[] = {{"header size", badSize}, {"v2 text without its NUL", noNul},
                          {"unknown signature", other}, {"empty", QByteArray()}};
    for (const Case& c : cases) {
        WriteAll(Path("bad.odf"), c.Bytes);
        TODFFile f(Path("bad.odf"), 2);
        // A failed open still leaves an object that can be asked: no fields, no stream and no
        // records.
        EXPECT_EQ(f.State(), -1) << c.What;
        EXPECT_EQ(f.FieldCount(), 0) << c.What;
        EXPECT_EQ(f.ODFStream(), nullptr) << c.What;
        EXPECT_EQ(f.Reccount(), 0u) << c.What;
    }
    TODFFile missing(Path("none.odf"), 0);
    EXPECT_EQ(missing.State(), -1);
}

TEST_F(ODFFormatTest, MissingMemoFileOpensWithStateMinusTwo)
{
    // The last argument adds a memo field, hence three fields and a .odm file to remove. Unlike
    // state -1 the structure stays known, but values read as empty and appending is refused.
    MakeNumbered("mm.odf", {"a"}, true).reset();
    ASSERT_TRUE(QFile::remove(Path("mm.odm")));
    TODFFile f(Path("mm.odf"), 2);
    EXPECT_EQ(f.State(), -2);
    EXPECT_EQ(f.FieldCount(), 3);
    EXPECT_EQ(f.GetStringValue("NAME"), "");
    EXPECT_FALSE(f.AppendBlank());
    EXPECT_EQ(f.Reccount(), 0u);
}

TEST_F(ODFFormatTest, OpenInFileReadsADatabaseInsideAnotherFile)
{
    MakeNumbered("inner.odf", {"one", "two"}).reset();
    // The offsets in the inner header count from its own start, so the reader has to add the 100;
    // the 7 bytes behind check that trailing data does no harm.
    QByteArray outer = QByteArray(100, '#') + ReadAll(Path("inner.odf")) + QByteArray(7, '#');
    WriteAll(Path("outer.bin"), outer);
    auto f = TODFFile::OpenInFile(Path("outer.bin"), 100);
    ASSERT_EQ(f->State(), 0);
    EXPECT_TRUE(f->ReadOnly());
    f->Go(2);
    EXPECT_EQ(f->GetStringValue("NAME"), "two");
    EXPECT_EQ(f->GetFl("NUM"), 2);
}

TEST_F(ODFFormatTest, ArchivedFileReadsPackedRecordsAndInlineMemos)
{
    // Header, descriptors of a string field and a memo field, archive header, address table,
    // records: "hi" with memo "xyz" (style 1), then "" with no memo.
    auto s = MakeStructure({{ftString, "T", 8, 0}, {ftMemo, "M", 0, 0}});
    TODFHeader h{};
    h.hdVersion = 0x00030000; h.hdDatabaseVersion = 0x00010000; h.hdStructSize = 126; h.hdfStyle = 1;
    h.hdfRecNum = 2; h.hdfOffset = 126 + 36; h.hdfRecSize = uint16_t(s->RecordSize()); h.hdfHasMemo = 0xFF;
    QByteArray b(reinterpret_cast<const char*>(&h), 126);
    for (int i = 0; i < 2; ++i) {
        const TODFField fd = s->GetItem(i)->FieldInfo().fiField;
        b.append(reinterpret_cast<const char*>(&fd), 18);
    }
    TODAHeader a{};
    // The header and descriptors end at 162, so the address table starts at 162 + 43 = 205 and,
    // with two 4-byte addresses, the data at 213.
    a.hdaAddressTableOfset = uint32_t(b.size() + 43);
    a.hdaDataOfset = a.hdaAddressTableOfset + 8;
    a.hdaVersion = 2;
    b.append(reinterpret_cast<const char*>(&a), 43);
    // Record one takes 12 bytes: a 2-byte length, "hi", a 4-byte memo number, the style byte and
    // "xyz". That puts record two at 225.
    const uint32_t r1 = a.hdaDataOfset, r2 = r1 + 2 + 2 + 4 + 1 + 3;
    b.append(reinterpret_cast<const char*>(&r1), 4).append(reinterpret_cast<const char*>(&r2), 4);
    b.append(QByteArray("\x02\0hi", 4)).append(QByteArray("\x0F\0\0\0\x01xyz", 8));
    // A memo number of 0 ends the record: no style byte or data follows.
    b.append(QByteArray("\0\0", 2)).append(QByteArray("\0\0\0\0", 4));
    WriteAll(Path("a.oda"), b);

    // Writing is asked for, yet an archive must come out read-only.
    TODFFile f(Path("a.oda"), 2);
    ASSERT_EQ(f.State(), 0);
    EXPECT_TRUE(f.Archived());
    EXPECT_TRUE(f.ReadOnly());
    EXPECT_EQ(f.GetStringValue("T"), "hi");
    uint32_t n = 0;
    EXPECT_EQ(f.ReadFromMemo("M", &n), QByteArray("xyz"));
    EXPECT_EQ(n, 3u);
    EXPECT_TRUE(f.IsMemoContiguous("M"));
    // The memo data starts after the length and text (4), the memo number (4) and the style byte
    // (1): 213 + 9 = 222.
    EXPECT_EQ(f.MemoPositionInFile("M"), qint64(r1 + 4 + 4 + 1));
    f.Go(2);
    EXPECT_EQ(f.GetStringValue("T"), "");
    // n still holds 3 from the first record, so this shows that an empty memo sets it back to 0.
    EXPECT_EQ(f.ReadFromMemo("M", &n), QByteArray());
    EXPECT_EQ(n, 0u);
}

TEST_F(ODFFormatTest, NamesAndTextFormsOfTheFile)
{
    auto f = TODFFile::CreateNew(Path("words.list.odf"),
                                 MakeStructure({{ftDate, "D", 0, 0}, {ftMemo, "M", 0, 0}, {ftReal, "R", 0, 2},
                                                {ftChar, "C", 0, 0}, {ftString, "S", 12, 0}}));
    // The name stops at the first dot, while the memo file name replaces just the last extension.
    EXPECT_EQ(f->ODFName(), "words");
    EXPECT_TRUE(f->MemoFileName().endsWith("words.list.odm"));
    ASSERT_TRUE(f->AppendBlank());
    f->SetFd("D", TODFDate{2024, 3, 7});
    f->SetFr("R", 2.5);
    f->SetFc("C", 'Q');
    // Bytes 0x93 and 0x94 are the curly quotes of Windows-1252, so the text must be decoded from
    // that code page.
    f->SetFs("S", QByteArray("\x93quote\x94"));
    // A date gives no text even when it is set, and a memo gives a fixed label even when nothing
    // was stored in it.
    EXPECT_EQ(f->GetStringValue("D"), "");
    EXPECT_EQ(f->GetStringValue("M"), "Memo Data");
    EXPECT_EQ(f->GetStringValue("C"), "Q");
    EXPECT_EQ(f->GetStringValue("S"), QString::fromUtf8("\u201Cquote\u201D"));
    EXPECT_EQ(f->GetStringValue("nofield"), "");
    EXPECT_EQ(f->GetValue("nofield"), QVariant(0));
    EXPECT_EQ(f->GetFieldName(4), "S");
    // The five fields have indexes 0 to 4; outside them a name is empty and a field pointer null.
    EXPECT_EQ(f->GetFieldName(5), "");
    EXPECT_EQ(f->GetField(-1), nullptr);
}

} // namespace
} // namespace pimoli::test
