// Bitmap fonts: font packages, their container and the shared-font registry.
#include "core/DibFont.h"

#include "core/Stream.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSaveFile>
#include <algorithm>
#include <limits>

namespace pimoli {

// Lists the fonts of bitmap font packages and hands out shared, loaded copies of them. Registering
// reads a package's directory and no glyphs: each font becomes an entry owned by FFontList, and
// the package items hold plain pointers to those entries. CreateFont picks an entry by name, size
// and style, loads its font on first use into FObjList and shares it from then on, until
// DeleteFont takes back the last use. A container is a run of whole packages behind a table of
// their positions. The functions at the end read one package directly and leave the registry
// alone.
TDibFontManager* DibFontManager = nullptr;

namespace {

// The program's registry lives from start to end.
struct TDibFontModule {
    // The result of new is not lost: the constructor stores the object in DibFontManager, which is
    // defined above and so is already null here.
    TDibFontModule() { new TDibFontManager; }
    // Deletes whichever manager is current at exit, which may be a later one than the one made
    // here.
    ~TDibFontModule() { delete DibFontManager; }
} DibFontModule;

QString NormalizedPath(const QString& Name)
{
    QString s = Name;
    s.replace(u'\\', u'/');
    return s;
}

// An empty path would come out as "/", the root folder, so the callers return on an empty path
// before they get here.
QString WithDelimiter(const QString& Path)
{
    QString s = NormalizedPath(Path);
    if (!s.endsWith(u'/')) s += u'/';
    return s;
}

// One font in a package's directory. Position counts from the package's first byte, not the
// file's, so a package inside a container needs its own start added.
struct TPackageEntry {
    uint16_t Size;
    bool Bold;
    bool Italic;
    uint32_t Position;
    uint32_t Length;
};

// Reads a package's header and directory at f's current position, End being where the bytes
// that belong to it stop; false for a short file, a wrong header or a cut directory.
bool ReadPackageDirectory(QIODevice& f, qint64 End, QString& Names, std::vector<TPackageEntry>& Entries)
{
    const qint64 start = f.pos();
    if (End - start < DibFontPackageHeaderSize) return false;
    const QByteArray head = f.read(DibFontPackageHeaderSize);
    if (head.size() != DibFontPackageHeaderSize) return false;
    TByteReader r(head);
    if (r.Get<uint16_t>() != DibFontPackageHeaderSize) return false;
    if (r.ReadBytes(4) != "KPFD") return false;
    // The names fill up to 255 bytes from byte 6, behind the 2-byte header size and the 4-byte
    // mark; the font count is at byte 264.
    Names = AnsiBufferToString(reinterpret_cast<const uint8_t*>(head.constData()) + 6, 255);
    r.Seek(264);
    const uint16_t count = r.Get<uint16_t>();
    const qint64 dirSize = qint64(count) * DibFontPackageEntrySize;
    // Measured against End and not the file's size, so that a package inside a container cannot
    // take the bytes of the next one for its directory.
    if (End - start - DibFontPackageHeaderSize < dirSize) return false;
    const QByteArray dir = f.read(dirSize);
    if (dir.size() != dirSize) return false;
    TByteReader d(dir);
    Entries.clear();
    Entries.reserve(count);
    for (int i = 0; i < count; ++i) {
        TPackageEntry e;
        e.Size = d.Get<uint16_t>();
        e.Bold = d.Get<uint8_t>() != 0;
        e.Italic = d.Get<uint8_t>() != 0;
        d.Skip(4);
        e.Position = d.Get<uint32_t>();
        e.Length = d.Get<uint32_t>();
        Entries.push_back(e);
    }
    return d.Ok();
}

// Sizes up to 9999 get equal width, 12 becoming "0012,", so a search for one size in the Sizes
// string cannot hit part of another.
QString SizeKey(int ASize) { return IntToStrZeroPad(ASize, 4) + ","; }

} // namespace

// ---- packages --------------------------------------------------------------------------------------

TDibFontPackageFileItem::TDibFontPackageFileItem(const QString& AFontnames) : Fontnames(AFontnames) {}

// Sorts the entries by size, then regular before bold, then upright before italic, and collects
// each size once: fonts of 8, 8 bold and 12 give "0008,0012,". FindFont takes the first four
// digits as the smallest size, so this has to run after the last entry is added.
void TDibFontPackageFileItem::BuildSizeList()
{
    auto key = [](const TDibFontAttributes* a) {
        return IntToStrZeroPad(a->FontSize, 4) + "," + (a->FontBold ? "1" : "0") + "," + (a->FontItalic ? "1" : "0");
    };
    std::stable_sort(Items.begin(), Items.end(), [&](const TDibFontAttributes* a, const TDibFontAttributes* b) {
        return key(a).compare(key(b), Qt::CaseInsensitive) < 0;
    });
    Sizes.clear();
    int last = -1;
    for (const TDibFontAttributes* a : Items) {
        // Equal sizes are neighbours after the sort, so comparing with the previous one is enough.
        // The start value -1 cannot equal a size, as sizes are read as unsigned 16-bit numbers.
        if (a->FontSize == last) continue;
        last = a->FontSize;
        Sizes += SizeKey(a->FontSize);
    }
}

// Compares without regard to case. The semicolon added to the name has to meet the one that ends a
// listed name, so "Ari" does not match "Arial;".
bool TDibFontPackageFileItem::Matchname(const QString& AName) const
{
    const QLocale locale;
    return locale.toLower(Fontnames).contains(locale.toLower(AName) + ";");
}

// Takes the nearest size at or below the wanted one, or the smallest there is. With 8, 10 and 14,
// asking for 12 steps down to 10, 20 gives 14 and 5 gives 8. Null comes back just for a package
// without fonts.
TDibFontAttributes* TDibFontPackageFileItem::FindFont(int ASize, bool ABold, bool AItalic) const
{
    if (Sizes.isEmpty()) return nullptr;
    const int smallest = Sizes.left(4).toInt();
    int largest = smallest;
    for (const TDibFontAttributes* a : Items) largest = std::max(largest, a->FontSize);
    // Stepping down from above the largest size ends at the largest size anyway.
    ASize = std::min(ASize, largest);
    while (!Sizes.contains(SizeKey(ASize)) && ASize > smallest) --ASize;
    if (ASize < smallest) ASize = smallest;
    TDibFontAttributes* anyStyle = nullptr;
    for (TDibFontAttributes* a : Items) {
        if (a->FontSize != ASize) continue;
        if (a->FontBold == ABold && a->FontItalic == AItalic) return a;
        // The first entry of the size in sort order stands in when the wanted style is missing, so
        // a regular font is preferred to a bold one.
        if (!anyStyle) anyStyle = a;
    }
    return anyStyle;
}

void TDibFontPackageFileItem::SetFontListTo(QStringList& AList) const
{
    // The list ends with a semicolon, so the split yields an empty last piece, which is dropped
    // below.
    for (const QString& name : Fontnames.split(u';')) {
        const QString t = name.trimmed();
        if (!t.isEmpty()) AList.append(t);
    }
}

void TDibFontPackageFileItem::SetFontSizeListTo(QStringList& AList) const
{
    // Going through a number strips the padding: "0012" is listed as "12".
    for (const QString& size : Sizes.split(u',', Qt::SkipEmptyParts)) AList.append(QString::number(size.toInt()));
}

// ---- loaded fonts ----------------------------------------------------------------------------------

TDFManFontItem::TDFManFontItem(const QString& AFullFilename)
    : FontFile(QFileInfo(NormalizedPath(AFullFilename)).fileName()), FontObj(std::make_unique<TDibFont>())
{
    // A constructor cannot return failure, so the result is kept for Loaded(), which CreateFont
    // tests before it registers the item.
    FLoaded = FontObj->LoadFromFile(AFullFilename);
}

// The stream must already stand at the font's first byte, as nothing here seeks; APos is kept for
// Reload. Size holds the low 16 bits of ASize, so 70000 is kept as 4464, but neither loading nor
// Reload reads by it.
TDFManFontItem::TDFManFontItem(QIODevice& f, const QString& APackageFile, uint32_t APos, uint32_t ASize)
    : FontFile(APackageFile), FontObj(std::make_unique<TDibFont>()), Position(APos), Size(ASize & 0xFFFF)
{
    FLoaded = FontObj->LoadFromStream(f);
}

TDFManFontItem::~TDFManFontItem() = default;

void TDFManFontItem::Clear() { FontObj->ClearCaches(); }

// Seeks by itself, so the stream may stand anywhere, but it must be the file the font came from.
// The data goes into the same TDibFont object, so pointers that CreateFont handed out stay good.
bool TDFManFontItem::Reload(QIODevice& f)
{
    if (!f.seek(Position)) return false;
    return FontObj->ReloadFromStream(f);
}

void TDFManFontItem::SaveCache(const QString& APath) { FontObj->SaveCaches(APath); }
void TDFManFontItem::ReloadCache(const QString& APath) { FontObj->LoadCaches(APath); }

// ---- the registry ------------------------------------------------------------------------------------

TDibFontManager::TDibFontManager()
{
    // A new manager replaces the current one, and the fonts that one had loaded are destroyed with
    // it. The delete has to come first, because the old destructor sets the global pointer to
    // null.
    delete DibFontManager;
    DibFontManager = this;
}

TDibFontManager::~TDibFontManager()
{
    DropAll();
    if (DibFontManager == this) DibFontManager = nullptr;
}

// Destroys the loaded fonts whatever their use counts, so pointers from CreateFont are dead
// afterwards. The three lists go together because packages point at entries and entries at loaded
// fonts.
void TDibFontManager::DropAll()
{
    FFontList.clear();
    FObjList.clear();
    FPackageList.clear();
}

// An index outside the list gives null.
TDibFontPackageFileItem* TDibFontManager::Package(int Index) const
{
    return Index >= 0 && Index < PackageCount() ? FPackageList[size_t(Index)].get() : nullptr;
}

TDFManFontItem* TDibFontManager::Loaded(int Index) const
{
    return Index >= 0 && Index < LoadedCount() ? FObjList[size_t(Index)].get() : nullptr;
}

// Searches by address, so a font that this registry did not load gives null; DeleteFont relies on
// that to ignore it.
TDFManFontItem* TDibFontManager::FindLoaded(const TDibFont* AFont) const
{
    if (!AFont) return nullptr;
    for (const auto& o : FObjList)
        if (o->FontObj.get() == AFont) return o.get();
    return nullptr;
}

// Registered names are relative to FontPath; a container is registered by its full name.
QString TDibFontManager::FullName(const QString& AFontFile) const
{
    const QString name = NormalizedPath(AFontFile);
    return QDir::isAbsolutePath(name) ? name : FFontPath + name;
}

void TDibFontManager::AutoRegisterPackages(const QString& APath)
{
    UpdateDibFontGpuCanvas();
    FFontPath = APath;
    // An empty path leaves the registered fonts as they are. Any other path replaces them all,
    // containers' fonts included, and destroys the loaded ones.
    if (APath.isEmpty()) return;
    DropAll();
    FFontPath = WithDelimiter(APath);
    // The sort by name fixes the order of registration, which decides the font: FindEntry uses the
    // first package whose name matches.
    const QStringList files = QDir(FFontPath).entryList({QStringLiteral("*.dfp")}, QDir::Files, QDir::Name);
    for (const QString& file : files) RegisterFontPackage(file);
}

// Registers the package that lies between APos and AEnd of f. BaseName is what the entries keep
// for opening the file again later, through FullName. A package with a bad header or directory is
// passed over silently.
void TDibFontManager::RegisterPackageAt(QIODevice& f, qint64 APos, qint64 AEnd, const QString& BaseName)
{
    if (APos < 0 || !f.seek(APos)) return;
    QString names;
    std::vector<TPackageEntry> entries;
    if (!ReadPackageDirectory(f, AEnd, names, entries)) return;
    // Matchname needs a semicolon after every name, the last one included.
    auto package = std::make_unique<TDibFontPackageFileItem>(names.trimmed() + ";");
    for (const TPackageEntry& e : entries) {
        const qint64 pos = APos + e.Position;
        // The entry keeps its position in 32 bits, so a font that starts beyond 4 GB is left out
        // rather than registered at a wrong place.
        if (pos > std::numeric_limits<uint32_t>::max()) continue;
        auto attr = std::make_unique<TDibFontAttributes>();
        attr->FontFile = BaseName;
        attr->FontSize = e.Size;
        attr->FontBold = e.Bold;
        attr->FontItalic = e.Italic;
        attr->FilePosition = uint32_t(pos);
        attr->FileSize = e.Length;
        package->AddItem(attr.get());
        // Moving the owner into the list does not move the entry itself, so the pointer the
        // package has just been given stays good.
        FFontList.push_back(std::move(attr));
    }
    package->BuildSizeList();
    FPackageList.push_back(std::move(package));
}

void TDibFontManager::RegisterFontPackage(const QString& AFilename)
{
    const QString full = FullName(AFilename);
    if (!QFile::exists(full)) return;
    QFile f(full);
    if (!f.open(QIODevice::ReadOnly)) return;
    RegisterPackageAt(f, 0, f.size(), AFilename);
}

// Adds the container's packages to those already registered. The file holds 4 mark bytes, a 16-bit
// count, then for each package a 64-bit position and a 32-bit size.
void TDibFontManager::RegisterFromContainer(const QString& AFilename)
{
    const QString name = NormalizedPath(AFilename);
    if (!QFile::exists(name)) return;
    UpdateDibFontGpuCanvas();
    QFile f(name);
    if (!f.open(QIODevice::ReadOnly)) return;
    // Stored as an absolute name so that FullName does not put the font path before it when a font
    // is loaded.
    const QString fullName = QFileInfo(name).absoluteFilePath();
    const qint64 fileSize = f.size();
    const QByteArray head = f.read(6);
    if (head.size() != 6) return;
    TByteReader h(head);
    h.Skip(4); // "CPFD", not tested
    const uint16_t count = h.Get<uint16_t>();
    const QByteArray dir = f.read(qint64(count) * DibFontContainerRecordSize);
    if (dir.size() != qsizetype(count) * DibFontContainerRecordSize) return;
    TByteReader r(dir);
    for (int i = 0; i < count; ++i) {
        const int64_t pos = r.Get<int64_t>();
        const uint32_t size = r.Get<uint32_t>();
        // Drops just this record; the others are still registered. A position within the file also
        // keeps the sum below from overflowing.
        if (pos < 0 || pos > fileSize) continue;
        RegisterPackageAt(f, pos, std::min<qint64>(fileSize, pos + qint64(size)), fullName);
    }
}

// Writes the header table first and the packages behind it in list order. The count has 16 bits
// and each size 32, so longer lists and larger files are refused.
bool TDibFontManager::CreateContainer(const QString& AFilename, const QStringList& AFileList)
{
    if (AFileList.size() > std::numeric_limits<uint16_t>::max()) return false;
    std::vector<qint64> sizes;
    for (const QString& file : AFileList) {
        const QFileInfo info(NormalizedPath(file));
        if (!info.isFile() || info.size() > std::numeric_limits<uint32_t>::max()) return false;
        sizes.push_back(info.size());
    }
    // QSaveFile replaces the target at commit(), so a return before that leaves an existing file
    // as it was.
    QSaveFile out(NormalizedPath(AFilename));
    if (!out.open(QIODevice::WriteOnly)) return false;
    QByteArray head;
    TByteWriter w(head);
    w.Write("CPFD", 4);
    w.Put<uint16_t>(uint16_t(AFileList.size()));
    // The first package follows the table. Two files of 100 and 50 bytes have 12-byte records, so
    // they start at 6 + 24 = 30 and at 130.
    int64_t pos = 6 + int64_t(DibFontContainerRecordSize) * AFileList.size();
    for (qint64 size : sizes) {
        w.Put<int64_t>(pos);
        w.Put<uint32_t>(uint32_t(size));
        pos += size;
    }
    if (out.write(head) != head.size()) return false;
    constexpr qint64 Block = 1 << 20;
    for (int i = 0; i < AFileList.size(); ++i) {
        QFile in(NormalizedPath(AFileList[i]));
        if (!in.open(QIODevice::ReadOnly)) return false;
        // Copies exactly the size written in the table. A file that has shrunk since then fails
        // the whole container, and one that has grown is cut, so the positions stay true.
        qint64 left = sizes[size_t(i)];
        while (left > 0) {
            const QByteArray block = in.read(std::min(left, Block));
            if (block.isEmpty() || out.write(block) != block.size()) return false;
            left -= block.size();
        }
    }
    return out.commit();
}

bool TDibFontManager::CreateContainerFromPath(const QString& APath, const QString& AFilename)
{
    if (APath.isEmpty()) return false;
    const QString path = WithDelimiter(APath);
    const QString target = QFileInfo(NormalizedPath(AFilename)).absoluteFilePath();
    QStringList files;
    for (const QString& file : QDir(path).entryList({QStringLiteral("*.dfp")}, QDir::Files, QDir::Name)) {
        const QString full = path + file;
        // The container may be written into the folder it is made from; an older copy of it must
        // not be packed into itself. A folder without packages gives a container with a count of
        // 0.
        if (QFileInfo(full).absoluteFilePath() != target) files.append(full);
    }
    return CreateContainer(AFilename, files);
}

// Uses the first package that matches the name, even if a later one has a closer size. If no
// package matches, or the match has no fonts, the first one that matches Arial serves instead.
TDibFontAttributes* TDibFontManager::FindEntry(const QString& AName, int ASize, bool ABold, bool AItalic) const
{
    for (const auto& p : FPackageList) {
        if (!p->Matchname(AName)) continue;
        if (TDibFontAttributes* a = p->FindFont(ASize, ABold, AItalic)) return a;
        break;
    }
    for (const auto& p : FPackageList)
        if (p->Matchname(QStringLiteral("Arial"))) return p->FindFont(ASize, ABold, AItalic);
    return nullptr;
}

// The registry owns the returned font. Callers give it back with DeleteFont, once for each
// successful call, and must not delete it themselves.
TDibFont* TDibFontManager::CreateFont(const QString& AName, int ASize, bool ABold, bool AItalic)
{
    TDibFontAttributes* entry = FindEntry(AName, ASize, ABold, AItalic);
    if (!entry) return nullptr;
    TDFManFontItem* item = entry->FontObj;
    if (!item) {
        // Another entry may have loaded the same font of the same file already.
        for (const auto& o : FObjList)
            if (o->FontFile.compare(entry->FontFile, Qt::CaseInsensitive) == 0 && o->Position == entry->FilePosition) {
                // This happens when one package is registered twice: its entries differ but name
                // the same file and position. Both then share one loaded font, and the pointer
                // kept in the entry spares the next search.
                item = o.get();
                entry->FontObj = item;
                break;
            }
    }
    if (item) {
        ++item->UsedCount;
    } else {
        // Fonts that cannot be loaded (missing, damaged or of a rejected old form) are not handed out.
        std::unique_ptr<TDFManFontItem> loaded;
        try {
            // A font inside a package starts behind the package's header, so position 0 means that
            // the whole file is one font.
            if (entry->FilePosition != 0) {
                QFile f(FullName(entry->FontFile));
                if (!f.open(QIODevice::ReadOnly) || !f.seek(entry->FilePosition)) return nullptr;
                loaded = std::make_unique<TDFManFontItem>(f, entry->FontFile, entry->FilePosition, entry->FileSize);
            } else {
                const QString full = FullName(entry->FontFile);
                if (!QFile::exists(full)) return nullptr;
                loaded = std::make_unique<TDFManFontItem>(full);
            }
        } catch (const EDibFontError&) {
            return nullptr;
        }
        // The item is dropped before it reaches the list and the entry's pointer stays null, so
        // the next request tries the file again.
        if (!loaded->Loaded()) return nullptr;
        item = loaded.get();
        FObjList.push_back(std::move(loaded));
        entry->FontObj = item;
    }

    TDibFont::TDibFontInfo& info = item->FontObj->FontInfo;
    // Records what was asked for, not what was found: a request for 12 that got the size 10 font
    // says 12. A shared font carries the values of its latest request.
    info.dfiName = AName.left(255);
    info.dfiSize = ASize;
    info.dfiBold = ABold;
    info.dfiItalic = AItalic;
    info.dfiInfoIsValid = true;
    return item->FontObj.get();
}

// Null and fonts from elsewhere are ignored. While other users remain, the font is kept and just
// cleaned.
void TDibFontManager::DeleteFont(TDibFont* AFont)
{
    TDFManFontItem* item = FindLoaded(AFont);
    if (!item) return;
    if (--item->UsedCount > 0) {
        AFont->Clean();
        return;
    }
    // Several entries may point to this item, so all are cleared before it is destroyed; otherwise
    // CreateFont would hand out a dead font.
    for (auto& e : FFontList)
        if (e->FontObj == item) e->FontObj = nullptr;
    FObjList.erase(std::find_if(FObjList.begin(), FObjList.end(), [&](const auto& o) { return o.get() == item; }));
}

void TDibFontManager::GetFontList(QStringList& List) const
{
    for (const auto& p : FPackageList) p->SetFontListTo(List);
}

// Appends the sizes of each matching package, where FindEntry stops at the first, so a size may be
// listed twice.
void TDibFontManager::GetSizeListOfFont(const QString& AFontname, QStringList& List) const
{
    for (const auto& p : FPackageList)
        if (p->Matchname(AFontname)) p->SetFontSizeListTo(List);
}

void TDibFontManager::ClearCaches()
{
    for (const auto& o : FObjList) o->Clear();
}

void TDibFontManager::SaveCaches(const QString& APath)
{
    for (const auto& o : FObjList) o->SaveCache(APath);
}

void TDibFontManager::ReloadCaches(const QString& APath)
{
    for (const auto& o : FObjList) o->ReloadCache(APath);
}

// ---- fonts straight from a package -----------------------------------------------------------------

std::unique_ptr<TDibFont> LoadDibFontFromPackage(const QString& PackageFile, int ASize, bool ABold, bool AItalic)
{
    const QString name = NormalizedPath(PackageFile);
    if (!QFile::exists(name)) return nullptr;
    QFile f(name);
    if (!f.open(QIODevice::ReadOnly)) return nullptr;
    QString names;
    std::vector<TPackageEntry> entries;
    if (!ReadPackageDirectory(f, f.size(), names, entries)) return nullptr;
    for (const TPackageEntry& e : entries) {
        // Size 0 accepts the first font of the wanted style. Otherwise size and style must both
        // match exactly; there is no nearest size as in FindFont.
        if ((ASize != 0 && e.Size != ASize) || e.Bold != ABold || e.Italic != AItalic) continue;
        // The package starts at the file's first byte here, so the position needs nothing added.
        if (!f.seek(e.Position)) return nullptr;
        auto font = std::make_unique<TDibFont>();
        if (!font->LoadFromStream(f)) return nullptr;
        return font;
    }
    return nullptr;
}

std::unique_ptr<TDibFont> CreateDibFontFromPackage(const QString& PackageFile, const QString& Spec)
{
    const QString s = QLocale().toUpper(Spec.trimmed());
    const bool bold = s.contains(u'B');
    const bool italic = s.contains(u'I');
    int64_t size = 0;
    // The limit is applied after each digit, so a long run of digits stops at INT32_MAX and cannot
    // overflow the 64-bit value.
    for (QChar ch : s)
        if (ch >= u'0' && ch <= u'9') size = std::min<int64_t>(size * 10 + (ch.unicode() - u'0'), INT32_MAX);
    return LoadDibFontFromPackage(PackageFile, int(size), bold, italic);
}

} // namespace pimoli
