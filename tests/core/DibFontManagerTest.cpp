// Bitmap fonts: font packages, their container and the shared-font registry.
#include "DibFontPackageBytes.h"
#include "DibFontTest.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace pimoli {
namespace {

using namespace pimoli::test;

// Builds small font packages as bytes, writes them to a temporary folder and checks which font the
// registry hands out for a family, size and style. A TPackageEntry becomes a font whose name
// spells its size and style, PackageBytes joins such fonts into a package, and the fixture's
// Register stores the file and passes its path on; Identity then reads the name back from the font
// received. Constructing a TDibFontManager frees the current global one, so the fixture's
// unique_ptr has to let go of the old registry instead of deleting it again.
struct TPackageEntry {
    TPackageEntry(uint16_t ASize, bool ABold = false, bool AItalic = false, QByteArray AFont = {})
        : Size(ASize), Bold(ABold), Italic(AItalic), Font(std::move(AFont))
    {
    }
    uint16_t Size;
    bool Bold;
    bool Italic;
    QByteArray Font; // empty: a font made for this entry
};

// The font of an entry: its point size and style are in its name, e.g. "Fam 12 bi".
QByteArray EntryFont(const QString& Family, const TPackageEntry& E)
{
    // Glyphs are 1 to 5 pixels wide and 4 rows high, which keeps the files small enough for the
    // truncation loops. A plain entry leaves a space at the end of the name, so "Fam 12 " has to
    // be trimmed to "Fam 12".
    TTestFontSpec s;
    s.Name = Family + " " + QString::number(E.Size) + " " + (E.Bold ? "b" : "") + (E.Italic ? "i" : "");
    s.Name = s.Name.trimmed();
    s.PointSize = E.Size;
    s.Width = [](int g) { return g % 5 + 1; };
    s.Height = 4;
    s.Baseline = 3;
    return FontFileBytes(s);
}

// A package as raw bytes, an entry without a font of its own with one made for it.
QByteArray PackageBytes(const QString& Names, const std::vector<TPackageEntry>& Entries)
{
    // The first name of the list names the fonts: with "Arial;Helvetica" the size 20 is called
    // "Arial 20", also when it is requested as Helvetica.
    const QString family = Names.section(u';', 0, 0).trimmed();
    std::vector<TPackageFont> fonts;
    for (const TPackageEntry& e : Entries)
        fonts.push_back({e.Size, e.Bold, e.Italic, e.Font.isEmpty() ? EntryFont(family, e) : e.Font});
    return DibFontPackageBytes(Names, fonts);
}

// A failed ASSERT leaves just this function, so the calling test goes on, marked as failed. The
// file is closed on return, before its path is used.
void WriteFile(const QString& Name, const QByteArray& Bytes)
{
    QFile f(Name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(Bytes), Bytes.size());
}

// Gives a missing font the text "nil", so a table of cases can expect a font or none with one
// string comparison.
QString Identity(const TDibFont* F) { return F ? F->FontName() : QStringLiteral("nil"); }

// Each test works with a registry of its own and leaves a fresh one behind for the program.
class DibFontManagerTest : public ::testing::Test {
protected:
    void SetUp() override { Manager = std::make_unique<TDibFontManager>(); }
    void TearDown() override
    {
        // The owned registry goes first. Were the new one constructed before it, the constructor
        // would free the old object and reset() would delete it a second time.
        Manager.reset();
        // The global pointer keeps this one until the next SetUp constructs its successor.
        new TDibFontManager;
    }
    // A new registry takes the place of (and frees) the one before.
    void Renew()
    {
        // release() drops the pointer without deleting, because the constructor on the next line
        // frees that object. With reset() alone it would be deleted twice.
        Manager.release();
        Manager.reset(new TDibFontManager);
    }
    // Overwrites a file of the same name, which the truncation loops rely on. A subfolder in Name
    // must exist already.
    QString Put(const QString& Name, const QByteArray& Bytes)
    {
        WriteFile(Dir.filePath(Name), Bytes);
        return Dir.filePath(Name);
    }
    void Register(const QString& Name, const QByteArray& Bytes)
    {
        Put(Name, Bytes);
        Manager->RegisterFontPackage(Dir.filePath(Name));
    }

    QTemporaryDir Dir;
    std::unique_ptr<TDibFontManager> Manager;
};

TEST_F(DibFontManagerTest, TheRegistryIsGlobal)
{
    EXPECT_EQ(DibFontManager, Manager.get());
    auto next = std::make_unique<TDibFontManager>(); // frees the one before
    // Manager still holds the address of the freed registry; dropping it leaves TearDown nothing
    // to delete twice.
    Manager.release();
    EXPECT_EQ(DibFontManager, next.get());
    next.reset();
    EXPECT_EQ(DibFontManager, nullptr);
}

TEST_F(DibFontManagerTest, NothingRegisteredGivesNoFont)
{
    EXPECT_EQ(Manager->CreateFont("Arial", 12, false, false), nullptr);
    QStringList list;
    Manager->GetFontList(list);
    EXPECT_TRUE(list.isEmpty());
}

TEST_F(DibFontManagerTest, SizesFallBackToTheLargestBelowOrTheSmallest)
{
    // The entries are out of order and 12 comes twice, plain and bold. Sizes lists 12 once,
    // ascending and padded to four digits, so that text order equals number order.
    Register("a.dfp", PackageBytes("Fam", {{18}, {12}, {12, true}}));
    ASSERT_EQ(Manager->PackageCount(), 1);
    EXPECT_EQ(Manager->Package(0)->Sizes, "0012,0018,");
    EXPECT_EQ(Manager->Package(0)->Fontnames, "Fam;");
    struct TCase {
        int Size;
        bool Bold;
        QString Font;
    };
    // The largest size not above the request wins: 16 gives 12, 24 gives 18. Below the smallest,
    // as for 10 or -5, the smallest is taken. Size is settled before style, so a bold 18 yields
    // the plain 18 and does not step down to the bold 12.
    const TCase cases[] = {
        {12, false, "Fam 12"}, {16, false, "Fam 12"}, {10, false, "Fam 12"}, {24, false, "Fam 18"},
        {18, false, "Fam 18"}, {0, false, "Fam 12"},  {-5, false, "Fam 12"}, {INT32_MAX, false, "Fam 18"},
        {13, true, "Fam 12 b"}, {18, true, "Fam 18"}, // no bold 18: the size's first entry
    };
    for (const TCase& c : cases) {
        TDibFont* f = Manager->CreateFont("Fam", c.Size, c.Bold, false);
        EXPECT_EQ(Identity(f), c.Font) << c.Size;
        Manager->DeleteFont(f);
    }
}

TEST_F(DibFontManagerTest, StylesPreferTheRequestedOne)
{
    Register("a.dfp", PackageBytes("Fam", {{14, true, true}, {14}, {18, true}, {12}, {14, false, true}}));
    EXPECT_EQ(Manager->Package(0)->Sizes, "0012,0014,0018,");
    struct TCase {
        int Size;
        bool Bold, Italic;
        QString Font;
    };
    // Bold 14 without italic has no entry. The plain 14 is expected although "14 bi" stands
    // earlier in the package, so file order does not decide. Sizes 18 and 12 have one entry, which
    // serves whatever style is requested.
    const TCase cases[] = {
        {14, true, true, "Fam 14 bi"}, {14, false, true, "Fam 14 i"}, {14, true, false, "Fam 14"},
        {14, false, false, "Fam 14"},  {18, false, false, "Fam 18 b"}, {12, true, true, "Fam 12"},
    };
    for (const TCase& c : cases) {
        TDibFont* f = Manager->CreateFont("fam", c.Size, c.Bold, c.Italic);
        EXPECT_EQ(Identity(f), c.Font);
        Manager->DeleteFont(f);
    }
}

TEST_F(DibFontManagerTest, FamilyNamesMatchAsTheListHasThem)
{
    struct TCase {
        const char* Names;
        const char* Asked;
        bool Match;
    };
    // The results are those of looking for the requested name plus ";" anywhere in the list,
    // ignoring case: "rial;" is found in "Arial;" and "Arial;" in "Times Arial;", but "Times;" and
    // "Ari;" are not found.
    const TCase cases[] = {
        {"Arial;Tahoma", "Arial", true}, {"Arial;Tahoma", "TAHOMA", true}, {"Arial;Tahoma", "Ari", false},
        {"Times Arial", "Arial", true},   {"Times Arial", "Times", false},  {"  Arial  ", "Arial", true},
        {"Arial", "rial", true},          {"Arial", "Arial;", false},       {"Việt", "VIỆT", true},
    };
    for (const TCase& c : cases) {
        TDibFontPackageFileItem p(QString::fromUtf8(c.Names).trimmed() + ";");
        EXPECT_EQ(p.Matchname(QString::fromUtf8(c.Asked)), c.Match) << c.Names << " / " << c.Asked;
    }
}

TEST_F(DibFontManagerTest, UnknownFamiliesFallBackToArial)
{
    Register("fam.dfp", PackageBytes("Fam", {{12}}));
    EXPECT_EQ(Manager->CreateFont("Nothing", 12, false, false), nullptr);
    Register("arial.dfp", PackageBytes("Arial;Helvetica", {{10}, {20}}));
    struct TCase {
        const char* Name;
        int Size;
        QString Font;
    };
    // The size rule applies within the fallback too: 12 gives Arial 10. A known family stays with
    // its own package even when the size is far off, so Fam at 30 gives 12 and not Arial 20.
    const TCase cases[] = {{"Nothing", 12, "Arial 10"}, {"Helvetica", 25, "Arial 20"}, {"Fam", 30, "Fam 12"}};
    for (const TCase& c : cases) {
        TDibFont* f = Manager->CreateFont(c.Name, c.Size, false, false);
        EXPECT_EQ(Identity(f), c.Font);
        Manager->DeleteFont(f);
    }
}

TEST_F(DibFontManagerTest, SharedFontsCountTheirUsers)
{
    Register("a.dfp", PackageBytes("Fam", {{12}, {14}}));
    TDibFont* a = Manager->CreateFont("Fam", 12, false, false);
    TDibFont* b = Manager->CreateFont("Fam", 12, false, false);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    ASSERT_EQ(Manager->LoadedCount(), 1);
    EXPECT_EQ(Manager->Loaded(0)->UsedCount, 2);
    EXPECT_TRUE(a->FontInfo.dfiInfoIsValid);
    // The info carries the requested family; the font's own name is "Fam 12".
    EXPECT_EQ(a->FontInfo.dfiName, "Fam");
    EXPECT_EQ(a->FontInfo.dfiSize, 12);

    TDibFont* other = Manager->CreateFont("Fam", 14, false, false);
    EXPECT_NE(other, a);
    EXPECT_EQ(Manager->LoadedCount(), 2);

    // a and b are one object, so the colour is shared. Giving back one use resets it to 0 even
    // though the other user remains.
    a->SetFontColor(0x0000FF);
    Manager->DeleteFont(a);
    EXPECT_EQ(Manager->LoadedCount(), 2);
    EXPECT_EQ(Manager->FindLoaded(a)->UsedCount, 1);
    EXPECT_EQ(a->FontColor(), 0u); // cleaned for its next user

    // A font that the registry did not create is left alone; this one lives on the stack and must
    // not be deleted.
    TDibFont foreign;
    Manager->DeleteFont(&foreign);
    Manager->DeleteFont(nullptr);
    EXPECT_EQ(Manager->LoadedCount(), 2);

    // The last user is gone, so a and b now dangle, and a serves below as a bare address to look
    // up.
    Manager->DeleteFont(b);
    EXPECT_EQ(Manager->LoadedCount(), 1);
    EXPECT_EQ(Manager->FindLoaded(a), nullptr);
    TDibFont* again = Manager->CreateFont("Fam", 12, false, false);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(Manager->FindLoaded(again)->UsedCount, 1);
    EXPECT_EQ(Manager->LoadedCount(), 2);
}

TEST_F(DibFontManagerTest, FontsThatFailToLoadAreNotHandedOut)
{
    TTestFontSpec s;
    const QByteArray whole = FontFileBytes(s);
    const QByteArray cut = whole.left(whole.size() - 1);
    const QByteArray old = OldFontBytes(1, s, 0);
    // The font short of its last byte is stored last, so no bytes of another font follow to fill
    // the gap. The sound 14 in the same package must still load.
    Register("bad.dfp", PackageBytes("Bad", {{14}, {12, false, false, old}, {10, false, false, cut}}));
    EXPECT_EQ(Manager->CreateFont("Bad", 10, false, false), nullptr);
    EXPECT_EQ(Manager->CreateFont("Bad", 12, false, false), nullptr);
    EXPECT_EQ(Manager->LoadedCount(), 0);
    EXPECT_EQ(Identity(Manager->CreateFont("Bad", 14, false, false)), "Bad 14");

    // An entry at position 0 names a whole font file, here the package itself: no font.
    QByteArray zero = PackageBytes("Zero", {{12}});
    // The position field lies 8 bytes into the first directory entry, after the size (2), the two
    // styles (1 each) and 4 bytes that are not read.
    zero.replace(266 + 8, 4, QByteArray(4, '\0'));
    Register("zero.dfp", zero);
    EXPECT_EQ(Manager->CreateFont("Zero", 12, false, false), nullptr);
}

TEST_F(DibFontManagerTest, AutoRegistrationListsFamiliesAndSizes)
{
    QDir(Dir.path()).mkdir("fonts");
    Put("fonts/a.dfp", PackageBytes("Arial; Helvetica", {{18}, {12}}));
    Put("fonts/b.dfp", PackageBytes("Times", {{9}, {24, true}}));
    Put("fonts/c.txt", PackageBytes("Ignored", {{9}}));
    // 270 bytes hold the 266-byte header but just 4 of the 16 bytes of the directory entry, so the
    // package is not registered.
    Put("fonts/d.dfp", PackageBytes("Short", {{9}}).left(270));
    Put("fonts/e.dfp", QByteArray("KPFD not a package"));
    Manager->AutoRegisterPackages(Dir.path() + "\\fonts");
    EXPECT_EQ(Manager->FontPath(), Dir.path() + "/fonts/");
    EXPECT_EQ(Manager->PackageCount(), 2);

    QStringList names, sizes;
    Manager->GetFontList(names);
    EXPECT_EQ(names, QStringList({"Arial", "Helvetica", "Times"}));
    Manager->GetSizeListOfFont("helvetica", sizes);
    EXPECT_EQ(sizes, QStringList({"12", "18"}));
    EXPECT_EQ(Identity(Manager->CreateFont("Times", 30, true, false)), "Times 24 b");
    // Entries are kept relative to the folder.
    EXPECT_EQ(Manager->FindEntry("Times", 9, false, false)->FontFile, "b.dfp");

    Manager->AutoRegisterPackages(QString()); // nothing else happens
    EXPECT_EQ(Manager->PackageCount(), 2);
    // The folder does not exist. The former packages go all the same, and with them the loaded
    // Times font that was not given back.
    Manager->AutoRegisterPackages(Dir.filePath("empty"));
    EXPECT_EQ(Manager->PackageCount(), 0);
    EXPECT_EQ(Manager->LoadedCount(), 0);
}

// Any truncation of a package registers either nothing or whole directories, and a font that is
// cut short is never handed out.
TEST_F(DibFontManagerTest, TruncatedPackagesAreHarmless)
{
    const QByteArray bytes = PackageBytes("Fam", {{12}, {14, true}});
    // Single-byte steps up to 400 cross the ends of the header (266) and of the two directory
    // entries (298); after that coarser steps do.
    for (int len = 0; len <= bytes.size(); len += (len < 400 ? 1 : 97)) {
        Renew();
        Register("p.dfp", bytes.left(len));
        EXPECT_EQ(Manager->PackageCount(), len >= 266 + 32 ? 1 : 0) << len;
        TDibFont* f = Manager->CreateFont("Fam", 14, true, false);
        if (f) {
            EXPECT_NE(f->FontBitmap(), nullptr);
        }
        // The direct loader needs the first font complete: it starts at 298 and ends after the
        // length of an identical font built here.
        EXPECT_EQ(LoadDibFontFromPackage(Dir.filePath("p.dfp"), 12, false, false) != nullptr, len >= 266 + 32 + EntryFont("Fam", {12}).size());
    }
}

TEST_F(DibFontManagerTest, FontsStraightFromAPackage)
{
    const QString pkg = Put("p.dfp", PackageBytes("Fam", {{18, true}, {12}, {14, true, true}, {14}}));
    struct TCase {
        const char* Spec;
        QString Font;
    };
    // Digits form the size, "b" and "i" may stand anywhere in either case, and "x" has no effect.
    // There is no fallback as in the registry: 99 gives nothing. Twenty digits must not wrap round
    // to a size that exists.
    const TCase cases[] = {
        {"14bi", "Fam 14 bi"}, {"", "Fam 12"}, {" 18 B ", "Fam 18 b"}, {"12x", "Fam 12"}, {"ib14", "Fam 14 bi"},
        {"99", "nil"},         {"i", "nil"},   {"1" "4", "Fam 14"},    {"99999999999999999999", "nil"},
    };
    for (const TCase& c : cases) EXPECT_EQ(Identity(CreateDibFontFromPackage(pkg, c.Spec).get()), c.Font) << c.Spec;

    QByteArray badTag = PackageBytes("Fam", {{12}});
    badTag[2] = 'X';
    QByteArray badSize = PackageBytes("Fam", {{12}});
    badSize[1] = 0; // 10 instead of 266
    const QString files[] = {Dir.filePath("missing.dfp"), Put("short.dfp", QByteArray(265, 'x')), Put("tag.dfp", badTag),
                             Put("size.dfp", badSize)};
    for (const QString& f : files) EXPECT_EQ(LoadDibFontFromPackage(f, 12, false, false), nullptr) << f.toStdString();
    // The direct loader lets the error of an old-form font through, where the registry's
    // CreateFont returns nullptr for one.
    EXPECT_THROW(LoadDibFontFromPackage(Put("old.dfp", PackageBytes("Old", {{12, false, false, OldFontBytes(1, {}, 0)}})),
                                        12, false, false),
                 EDibFontError);
}

TEST_F(DibFontManagerTest, ContainersHoldWholePackages)
{
    const QString a = Put("a.dfp", PackageBytes("Arial", {{12}, {16}}));
    const QString b = Put("b.dfp", PackageBytes("Times", {{10, true}}));
    const QString c = Dir.filePath("fonts.cpfd");
    ASSERT_TRUE(TDibFontManager::CreateContainer(c, {a, b}));
    QFile f(c);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_EQ(bytes.left(4), "CPFD");
    EXPECT_EQ(bytes.size(), 6 + 24 + QFileInfo(a).size() + QFileInfo(b).size());

    Manager->RegisterFromContainer(c);
    ASSERT_EQ(Manager->PackageCount(), 2);
    EXPECT_EQ(Identity(Manager->CreateFont("Arial", 16, false, false)), "Arial 16");
    EXPECT_EQ(Identity(Manager->CreateFont("Times", 10, true, false)), "Times 10 b");
    EXPECT_EQ(Manager->FindEntry("Times", 10, true, false)->FontFile, QFileInfo(c).absoluteFilePath());

    EXPECT_FALSE(TDibFontManager::CreateContainer(Dir.filePath("x.cpfd"), {a, Dir.filePath("missing.dfp")}));
    EXPECT_FALSE(TDibFontManager::CreateContainer(Dir.filePath("no/such/dir/x.cpfd"), {a}));
    EXPECT_FALSE(TDibFontManager::CreateContainerFromPath(QString(), Dir.filePath("y.cpfd")));
    // The target lies in the folder being collected and has the extension of a package, so it must
    // not take itself in.
    ASSERT_TRUE(TDibFontManager::CreateContainerFromPath(Dir.path(), Dir.filePath("all.dfp")));
    Renew();
    Manager->RegisterFromContainer(Dir.filePath("all.dfp"));
    EXPECT_EQ(Manager->PackageCount(), 2); // a.dfp and b.dfp, not the container itself
    Manager->RegisterFromContainer(Dir.filePath("missing.cpfd"));
    EXPECT_EQ(Manager->PackageCount(), 2);

    // Cut containers register the packages that are whole and never fail loudly.
    for (int len = 0; len < bytes.size(); len += 7) {
        const QString cut = Put("cut.cpfd", bytes.left(len));
        Renew();
        Manager->RegisterFromContainer(cut);
        EXPECT_LE(Manager->PackageCount(), 2);
        // When a cut leaves just the first package, Times falls back to Arial, so the bitmap is
        // checked and not the name.
        if (TDibFont* font = Manager->CreateFont("Times", 10, true, false)) {
            EXPECT_NE(font->FontBitmap(), nullptr);
        }
    }
}

TEST_F(DibFontManagerTest, CachesOfLoadedFonts)
{
    TCanvasModeGuard plain(false);
    Register("a.dfp", PackageBytes("Fam", {{12}}));
    TDibFont* f = Manager->CreateFont("Fam", 12, false, false);
    ASSERT_NE(f, nullptr);
    f->SetFontColor(0x0000FF);
    // This copy keeps the pixels alive: SaveCaches takes the font's bitmap away, and the reloaded
    // one is compared with it.
    const QImage strip = *f->FontBitmap();
    QTemporaryDir cache;
    Manager->SaveCaches(cache.path());
    EXPECT_EQ(f->FontBitmap(), nullptr);
    Manager->ReloadCaches(cache.path());
    ASSERT_NE(f->FontBitmap(), nullptr);
    EXPECT_EQ(*f->FontBitmap(), strip);
    Manager->ClearCaches();
    EXPECT_EQ(f->FontBitmap(), nullptr);

    // A cleared font comes back from its package.
    TDFManFontItem* item = Manager->FindLoaded(f);
    QFile pkg(Dir.filePath("a.dfp"));
    ASSERT_TRUE(pkg.open(QIODevice::ReadOnly));
    EXPECT_TRUE(item->Reload(pkg));
    EXPECT_NE(f->FontBitmap(), nullptr);
}

} // namespace
} // namespace pimoli
