// Tests of the picture library: entries written and read back byte for byte, ".zqi" files beside
// the scene, the missing-file placeholder, unsafe names, memory rules and damaged input.
#include "scene/DibEntry.h"
#include "core/Stream.h"
#include "scene/Scene.h"
#include "scene/SceneKinds.h"
#include "scripting/ScriptFolderSet.h"
#include "kinds/KindList.h"

#include <QBuffer>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace pimoli {
namespace {

// An opaque picture whose pixels differ, so that any change shows (opaque pixels survive the
// PNG round trip unchanged).
std::unique_ptr<TDibObject> Picture(int w, int h, int seed)
{
    auto img = new QImage(w, h, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img->setPixel(x, y, qRgb((x * 40 + seed * 70) % 256, (y * 50 + seed * 30) % 256, (x * y + seed) % 256));
    auto dib = std::make_unique<TDibObject>(true);
    dib->AssignBitmap(img, true);
    return dib;
}

QByteArray DibRecord(uint32_t position, uint8_t flags, const QByteArray& data)
{
    QByteArray out;
    TByteWriter w(out);
    w.Put(position);
    w.Put(uint32_t(data.size()));
    w.Put(flags);
    w.Write(data);
    return out;
}

QByteArray NameData(const QString& name)
{
    QByteArray out;
    TByteWriter w(out);
    w.Put(uint16_t(name.size() + 1));
    for (QChar c : name) w.Put(uint16_t(c.unicode()));
    w.Put(uint16_t(0));
    return out;
}

bool SameImage(const TDibObject* a, const TDibObject* b)
{
    return a && b && a->Image() && b->Image() && *a->Image() == *b->Image();
}

class DibLibrary : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Folders.IsValid());
        ASSERT_TRUE(QDir(Folders.Data).mkdir("scene"));
        Host.ScenePath = Folders.Data + "scene/";
        Host.SceneFilename = Host.ScenePath + "Start.gmf";
    }
    std::unique_ptr<TDibEntry> Entry()
    {
        auto e = std::make_unique<TDibEntry>();
        e->SetParent(&Host);
        return e;
    }
    std::vector<std::unique_ptr<TDibEntry>> Read(const QByteArray& bytes, int count, bool expectOk = true)
    {
        File.close();
        File.setData(bytes);
        File.open(QIODevice::ReadOnly);
        File.seek(10);
        Host.FileHandle = &File;
        std::vector<std::unique_ptr<TDibEntry>> out;
        for (int i = 0; i < count; ++i) {
            auto e = Entry();
            EXPECT_EQ(e->LoadFromStream(File), expectOk) << "entry " << i;
            out.push_back(std::move(e));
        }
        return out;
    }
    static QByteArray Write(const std::vector<std::unique_ptr<TDibEntry>>& entries)
    {
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        out.write("SCENEHEAD!");
        for (const auto& e : entries) EXPECT_TRUE(e->SaveToStream(out));
        return out.data();
    }
    QString Zqi(const QString& name) const { return Host.ScenePath + name + ".zqi"; }
    static QByteArray FileBytes(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    test::TScriptFolderSet Folders;   // the scene folder lies in its Data
    QBuffer File;
    TSceneLibrarySettings Host;
};

TEST_F(DibLibrary, EntriesWriteAndReadBackByteForByte)
{
    const auto p0 = Picture(8, 6, 0), p1 = Picture(5, 9, 1), p2 = Picture(7, 7, 2), p3 = Picture(4, 4, 3);
    // pic3's file is there before the scene is written and must stay as it is.
    ASSERT_TRUE(p3->SaveToDexFile(Zqi("pic3"), 100));
    const QByteArray pic3File = FileBytes(Zqi("pic3"));

    std::vector<std::unique_ptr<TDibEntry>> entries;
    const struct { bool lwu, inFile; const char* name; const TDibObject* pic; } made[] = {
        {true, false, "", p0.get()},
        {false, false, "", p1.get()},
        {true, true, "pic2", p2.get()},
        {false, true, "pic3", nullptr},
    };
    for (const auto& m : made) {
        auto e = Entry();
        e->LoadWhenUsed = m.lwu;
        e->StoredInFile = m.inFile;
        e->Filename = m.name;
        if (m.pic) {
            auto copy = std::make_unique<TDibObject>(true);
            copy->CopyFrom(m.pic);
            e->SetDib(std::move(copy));
        }
        entries.push_back(std::move(e));
    }

    // The stored form, built by hand: Position is the offset of Data.
    QByteArray expected = "SCENEHEAD!";
    const QByteArray data[] = {p0->SaveDexToBytes(100), p1->SaveDexToBytes(100), NameData("pic2"), NameData("pic3")};
    const uint8_t flags[] = {1, 0, 3, 2};
    std::vector<uint32_t> offsets;
    for (int i = 0; i < 4; ++i) {
        offsets.push_back(uint32_t(expected.size()) + 9);
        expected += DibRecord(offsets.back(), flags[i], data[i]);
    }
    const QByteArray written = Write(entries);
    EXPECT_EQ(written, expected);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(entries[size_t(i)]->Position, offsets[size_t(i)]);
        EXPECT_EQ(entries[size_t(i)]->Size, uint32_t(data[i].size()));
    }
    EXPECT_EQ(entries[0]->DibSize(), entries[0]->Size);

    // The new ".zqi" file holds pic2; pic3's was left alone.
    auto onDisk = TDibObject::CreateFromFile(Zqi("pic2"), true);
    EXPECT_TRUE(SameImage(onDisk.get(), p2.get()));
    EXPECT_EQ(FileBytes(Zqi("pic3")), pic3File);

    // Reading: positions are the offsets in this file; pictures not loaded when used are decoded.
    auto back = Read(written, 4);
    EXPECT_TRUE(File.atEnd());
    const struct { bool lwu, inFile; QString name; bool inMemory; const TDibObject* pic; } read[] = {
        {true, false, "", false, nullptr},
        {false, false, "", true, p1.get()},
        {true, true, "pic2", false, nullptr},
        {false, true, "pic3", true, p3.get()},
    };
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const TDibEntry& e = *back[size_t(i)];
        EXPECT_EQ(e.LoadWhenUsed, read[i].lwu);
        EXPECT_EQ(e.StoredInFile, read[i].inFile);
        EXPECT_EQ(e.Filename, read[i].name);
        EXPECT_EQ(e.Position, offsets[size_t(i)]);
        EXPECT_EQ(e.Size, uint32_t(data[i].size()));
        EXPECT_EQ(e.Dib() != nullptr, read[i].inMemory);
        if (read[i].pic) {
            EXPECT_TRUE(SameImage(e.Dib(), read[i].pic));
        }
        EXPECT_TRUE(e.IsValid());
    }
    // On demand from the scene file, and from the ".zqi" file.
    back[0]->Reload();
    EXPECT_TRUE(SameImage(back[0]->Dib(), p0.get()));
    back[2]->Reload();
    EXPECT_TRUE(SameImage(back[2]->Dib(), p2.get()));
    back[0]->Remove();
    back[2]->Remove();

    // Written again, with the pictures that load when used read for the writing only.
    EXPECT_EQ(Write(back), expected);
    EXPECT_EQ(back[0]->Dib(), nullptr);
    EXPECT_EQ(FileBytes(Zqi("pic3")), pic3File);
}

TEST_F(DibLibrary, AMissingZqiFileShowsTheRedCross)
{
    const QByteArray bytes = "SCENEHEAD!" + DibRecord(0, 3, NameData("gone"));
    auto entries = Read(bytes, 1);
    TDibEntry& e = *entries[0];
    EXPECT_EQ(e.Dib(), nullptr);
    e.Reload();
    ASSERT_NE(e.Dib(), nullptr);
    const TDibObject& d = *e.Dib();
    ASSERT_EQ(d.Width(), 50);
    ASSERT_EQ(d.Height(), 50);
    const QImage& img = *d.Image();
    const struct { int x, y; const char* what; QRgb rgb; int alpha; } probes[] = {
        {25, 25, "the cross's middle", 0xFF0000, 255},
        {5, 5, "the upper left arm", 0xFF0000, 255},
        {44, 44, "the lower right arm", 0xFF0000, 255},
        {25, 6, "the notch above the middle", 0, 0},
        {6, 25, "the notch left of the middle", 0, 0},
        {0, 3, "the outline", 0x000000, 255},
        {3, 49, "the outline below", 0x000000, 255},
    };
    for (const auto& p : probes) {
        SCOPED_TRACE(p.what);
        const QRgb px = img.pixel(p.x, p.y);
        EXPECT_EQ(qAlpha(px), p.alpha);
        if (p.alpha) {
            EXPECT_EQ(px & 0xFFFFFF, p.rgb);
        }
        EXPECT_EQ(d.AlphaAt(p.x, p.y), p.alpha);
    }
}

TEST_F(DibLibrary, ZqiNamesMustStayInTheSceneFolder)
{
    const struct { QString name; bool safe; } names[] = {
        {"pic", true}, {"my pic 1", true}, {"a.b", true}, {QString::fromUtf16(u"\u1EA1nh"), true},
        {"", false}, {"..", false}, {"../evil", false}, {"x..y", false}, {"a/b", false}, {"/abs", false},
        {"a\\b", false}, {"C:pic", false}, {"tab\tname", false},
    };
    for (const auto& n : names) EXPECT_EQ(IsSafeZqiName(n.name), n.safe) << n.name.toStdString();

    // A real picture one folder up that a hostile name points at.
    const auto evil = Picture(6, 6, 9);
    ASSERT_TRUE(evil->SaveToDexFile(Folders.Data + "evil.zqi", 100));
    const QByteArray bytes = "SCENEHEAD!" + DibRecord(0, 2, NameData("../evil")) + DibRecord(0, 2, NameData("../new"));
    auto entries = Read(bytes, 2);
    for (const auto& e : entries) {
        EXPECT_FALSE(e->IsValid());
        EXPECT_TRUE(e->ZqiFileName().isEmpty());
        ASSERT_NE(e->Dib(), nullptr);
        EXPECT_EQ(e->Dib()->Width(), 50);   // the placeholder, not the picture outside
        EXPECT_FALSE(e->Recheck());
    }
    EXPECT_EQ(entries[0]->Filename, "../evil");
    // Writing keeps the name record and creates no file outside the folder.
    entries[1]->SetDib(Picture(3, 3, 1));
    EXPECT_EQ(Write(entries), "SCENEHEAD!" + DibRecord(19, 2, NameData("../evil")) + DibRecord(19 + 18 + 9, 2, NameData("../new")));
    EXPECT_FALSE(QFile::exists(Folders.Data + "new.zqi"));
}

// A scene saved with entries stored in ".zqi" files, some of them links, and read back: only files
// inside Data and User are read or written, links resolved.
TEST(DibLibraryInAScene, ZqiFilesAreTakenOnlyInsideDataAndUser)
{
    RegisterSceneObjectKinds();
    test::TScriptFolderSet folders;
    ASSERT_TRUE(folders.IsValid());
    const QString scenePath = folders.Data + "scene/";
    ASSERT_TRUE(QDir().mkpath(scenePath));
    ASSERT_TRUE(Picture(5, 4, 2)->SaveToDexFile(scenePath + "inside.zqi", 100));
    ASSERT_TRUE(Picture(6, 6, 9)->SaveToDexFile(folders.Outside + "evil.zqi", 100));
    ASSERT_TRUE(QFile::link(folders.Outside + "evil.zqi", scenePath + "linked.zqi"));
    ASSERT_TRUE(QFile::link(folders.Outside + "new.zqi", scenePath + "dangling.zqi"));
    const struct {
        const char* name;
        int width;   // read back; 50 is the placeholder
    } entries[] = {{"inside", 5}, {"fresh", 3}, {"linked", 50}, {"dangling", 50}};

    TXQScene scene;
    scene.ScenePath = scenePath;
    for (const auto& e : entries) {
        const int id = scene.AddDib(Picture(3, 3, 1), QString::fromLatin1(e.name));
        scene.GetDibEntry(id)->StoredInFile = true;
    }
    ASSERT_TRUE(scene.SaveToFile(scenePath + "Start.gmf"));
    EXPECT_TRUE(QFile::exists(scenePath + "fresh.zqi")) << "a new file inside is written";
    EXPECT_FALSE(QFile::exists(folders.Outside + "new.zqi")) << "nothing is written through a link";

    TXQScene back;
    ASSERT_TRUE(back.LoadFromFile(scenePath + "Start.gmf"));
    ASSERT_EQ(back.DibCount(), 4);
    for (int i = 0; i < 4; ++i) {
        const TDibObject* dib = back.GetDib(i);
        ASSERT_NE(dib, nullptr) << entries[i].name;
        EXPECT_EQ(dib->Width(), entries[i].width) << entries[i].name;
        EXPECT_EQ(back.GetDibEntry(i)->Recheck(), entries[i].width != 50) << entries[i].name;
    }
}

TEST_F(DibLibrary, WhenPicturesAreInMemory)
{
    const auto pic = Picture(6, 5, 4);
    const QByteArray dex = pic->SaveDexToBytes(100);
    const QByteArray bytes = "SCENEHEAD!" + DibRecord(0, 0, dex) + DibRecord(0, 1, dex);
    const struct {
        const char* name;
        bool always, designing;
        bool inMemory0, inMemory1;   // after reading
        bool afterClean;             // the first entry's picture after Clean
        bool afterRemove1;           // the second entry's picture after a reload and Remove
    } cases[] = {
        {"as stored", false, false, true, false, false, false},
        {"always load pictures", true, false, true, true, false, true},
        {"designing", false, true, true, true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Host.AlwaysLoadDibIntoMemory = c.always;
        Host.Designing = c.designing;
        auto entries = Read(bytes, 2);
        EXPECT_EQ(entries[0]->Dib() != nullptr, c.inMemory0);
        EXPECT_EQ(entries[1]->Dib() != nullptr, c.inMemory1);
        entries[0]->Clean();
        EXPECT_EQ(entries[0]->Dib() != nullptr, c.afterClean);
        entries[0]->Reload();
        EXPECT_TRUE(SameImage(entries[0]->Dib(), pic.get()));
        entries[1]->Reload();
        entries[1]->Remove();
        EXPECT_EQ(entries[1]->Dib() != nullptr, c.afterRemove1);
        // The load-at-once flag of an entry read under "always load" is what gets written.
        const QByteArray written = Write(entries);
        EXPECT_EQ(uint8_t(written.at(10 + 8 + 9 + dex.size())), c.always ? 0 : 1);
    }
    Host.AlwaysLoadDibIntoMemory = Host.Designing = false;

    // A replaced picture survives Clean; Remove still drops it from an entry loaded when used.
    auto entries = Read(bytes, 2);
    entries[0]->Replace(Picture(2, 2, 5));
    entries[1]->Replace(Picture(3, 3, 6));
    EXPECT_TRUE(entries[0]->HasReplaced());
    for (auto& e : entries) e->Clean();
    EXPECT_EQ(entries[0]->Dib()->Width(), 2);
    EXPECT_EQ(entries[1]->Dib()->Width(), 3);
    entries[0]->Remove();
    entries[1]->Remove();
    EXPECT_NE(entries[0]->Dib(), nullptr);
    EXPECT_EQ(entries[1]->Dib(), nullptr);

    // Without a scene file an entry cannot reload.
    Host.FileHandle = nullptr;
    entries[1]->Reload();
    EXPECT_EQ(entries[1]->Dib(), nullptr);
}

TEST_F(DibLibrary, DamagedEntriesAreRefusedWithoutOverrun)
{
    const QByteArray dexRecord = DibRecord(0, 0, Picture(4, 4, 1)->SaveDexToBytes(100));
    const QByteArray nameRecord = DibRecord(0, 2, NameData("pic"));
    for (const QByteArray* record : {&dexRecord, &nameRecord}) {
        for (qsizetype cut = 0; cut < record->size(); ++cut) {
            SCOPED_TRACE(cut);
            QBuffer f;
            f.setData(record->left(cut));
            f.open(QIODevice::ReadOnly);
            TDibEntry e;
            e.SetParent(&Host);
            EXPECT_FALSE(e.LoadFromStream(f));
        }
    }
    // Bytes that are no DEX image give an empty picture (no retry on every request).
    auto junk = Read("SCENEHEAD!" + DibRecord(0, 0, QByteArray(40, 'j')), 1);
    ASSERT_NE(junk[0]->Dib(), nullptr);
    EXPECT_TRUE(junk[0]->Dib()->IsEmpty());

    // A file name longer than the reader's 256 characters: the rest is skipped, the entry after
    // it is read right.
    QByteArray longName = NameData(QString(300, 'n'));
    auto entries = Read("SCENEHEAD!" + DibRecord(0, 2, longName) + DibRecord(0, 0, QByteArray()), 2);
    EXPECT_EQ(entries[0]->Filename, QString(256, 'n'));
    EXPECT_EQ(entries[1]->Size, 0u);
    // A name that claims more than its Data holds is cut at the Data's end.
    QByteArray claims = NameData("abc");
    claims[0] = char(200);
    entries = Read("SCENEHEAD!" + DibRecord(0, 2, claims) + DibRecord(0, 2, NameData("next")), 2);
    EXPECT_EQ(entries[0]->Filename, "abc");
    EXPECT_EQ(entries[1]->Filename, "next");
}

TEST_F(DibLibrary, LongNamesAreCutTo255Characters)
{
    auto e = Entry();
    e->StoredInFile = true;
    e->Filename = QString(300, 'L');
    e->SetDib(Picture(3, 3, 1));
    std::vector<std::unique_ptr<TDibEntry>> entries;
    entries.push_back(std::move(e));
    const QByteArray written = Write(entries);
    EXPECT_EQ(entries[0]->Size, 2u + 2u * 256u);
    auto back = Read(written, 1);
    EXPECT_EQ(back[0]->Filename, QString(255, 'L'));
    EXPECT_TRUE(back[0]->IsValid());
}

TEST_F(DibLibrary, RecheckScaleAndValidity)
{
    auto e = Entry();
    e->StoredInFile = true;
    EXPECT_FALSE(e->IsValid());
    e->Filename = "later";
    EXPECT_TRUE(e->IsValid());
    EXPECT_FALSE(e->Recheck());
    const auto pic = Picture(5, 4, 2);
    ASSERT_TRUE(pic->SaveToDexFile(Zqi("later"), 100));
    EXPECT_TRUE(e->Recheck());
    EXPECT_TRUE(SameImage(e->Dib(), pic.get()));
    EXPECT_EQ(e->DibSize(), pic->GetDEXSize(100));
    e->Scale(2.0f);
    EXPECT_EQ(e->Dib()->Width(), 10);
    EXPECT_EQ(e->Dib()->Height(), 8);

    auto plain = Entry();
    EXPECT_TRUE(plain->IsValid());
    EXPECT_FALSE(plain->Recheck());
    EXPECT_EQ(plain->DibSize(), 0u);
    plain->Scale(2.0f);   // nothing to scale
    EXPECT_EQ(GetDibSaveQuality(), 100);
}

} // namespace
} // namespace pimoli
