// pimoli-seedmaker: writes the fuzz targets' seed corpora with the project's own writers, one
// folder per target under the given corpus folder (`make fuzz-seeds`). Every folder it fills is
// emptied first, so the committed seeds are exactly what this program makes; all but the Ogg
// sound (libsndfile gives each stream a random serial number) come out the same on every run.
#include "canvas/EQFence.h"
#include "canvas/EQFraction.h"
#include "canvas/EQOperator.h"
#include "canvas/EQRoot.h"
#include "canvas/EQScript.h"
#include "canvas/EQSymbol.h"
#include "canvas/EQText.h"
#include "canvas/Equation.h"
#include "core/DibFont.h"
#include "core/DibProcs.h"
#include "core/Stream.h"
#include "core/VietCodes.h"
#include "core/XQDibObj.h"
#include "document/model/FEClipboard.h"
#include "exercises/models/ExerComplex.h"
#include "exercises/models/ExerFilling.h"
#include "exercises/models/ExerPicMatcher.h"
#include "exercises/models/ExerQuestions.h"
#include "document/model/FEDocFile.h"
#include "document/model/FEFonts.h"
#include "document/model/FELinks.h"
#include "document/model/FEObjDrawing.h"
#include "document/model/FEObjSound.h"
#include "document/model/FEObjText.h"
#include "document/model/FEObjects.h"
#include "document/model/FEMarkup.h"
#include "document/model/FEMarks.h"
#include "document/model/FEParas.h"
#include "document/model/FETypes.h"
#include "exercises/objects/ArrangerObj.h"
#include "exercises/objects/Holder.h"
#include "exercises/objects/Listbox.h"
#include "objects/widgets/DataTable.h"
#include "scene/DibEntry.h"
#include "scene/SoundEntry.h"
#include "scene/ObjBase.h"
#include "scene/ObjManager.h"
#include "scene/Scene.h"
#include "scene/SceneKinds.h"
#include "scripting/Macros.h"
#include "scripting/ScriptPaths.h"

#include "EventsPlay.h"
#include "ScenePlay.h"

// Fixtures the test suites already build with the same writers.
#include "core/DibFontTest.h"
#include "exercises/models/QuestionFixture.h"
#include "exercises/models/SentenceFixture.h"
#include "exercises/models/Tracker.h"
#include "platform/SoundFixtures.h"
#include "kinds/KindList.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QtEndian>
#include <cstdio>
#include <cstring>
#include <zlib.h>

using namespace pimoli;

namespace {

QDir Root;
bool Failed = false;

void Folder(const char* Name)
{
    QDir d(Root.filePath(QString::fromLatin1(Name)));
    if (d.exists()) d.removeRecursively();
    Root.mkpath(QString::fromLatin1(Name));
}

void Seed(const char* Target, const char* Name, const QByteArray& Bytes)
{
    QFile f(Root.filePath(QStringLiteral("%1/%2").arg(QLatin1String(Target), QLatin1String(Name))));
    if (Bytes.isEmpty() || !f.open(QIODevice::WriteOnly) || f.write(Bytes) != Bytes.size()) {
        std::fprintf(stderr, "seedmaker: could not make %s/%s\n", Target, Name);
        Failed = true;
    }
}

template <class F> QByteArray Written(F&& Write)
{
    QByteArray bytes;
    QBuffer b(&bytes);
    b.open(QIODevice::WriteOnly);
    Write(b);
    return bytes;
}

using fuzz::Pattern;
using fuzz::Picture;

void DexSeeds()
{
    Folder("dex");
    Seed("dex", "png_frames.dex", Picture(6, 4, 2)->SaveDexToBytes(100));
    Seed("dex", "jpeg_alpha.dex", Picture(5, 3)->SaveDexToBytes(80));
    auto named = Picture(8, 2);
    named->SetFrameDimension(4, 2);
    named->AddFrameInfo(QPoint(0, 0), QPoint(1, 0), QSize(3, 2), QSize(4, 2), QStringLiteral("a"));
    named->AddFrameInfo(QPoint(4, 0), QPoint(0, 0), QSize(4, 2), QSize(4, 2), QStringLiteral("walk 2"));
    Seed("dex", "named_frames.dex", named->SaveDexToBytes(100));
}

// Tracker buffers: a vertical picture with regions (one a narration range), a horizontal one
// at scale 2 over a background, and the older form with 37-byte records.
void TrackerSeeds()
{
    Folder("tracker");
    TTrackerModel v(QRectF(0, 0, 32, 32));
    v.SetImage(Picture(8, 40).get());
    v.AddItem({1, 2, 6, 9}, QStringLiteral("Mèo"));
    v.AddItem({0, 20, 8, 30}, QStringLiteral("3:100-900"));
    v.AddItem({2, 2, 4, 4}, QString());
    Seed("tracker", "vertical.bin", v.GetDataBuffer(nullptr, 100));

    TTrackerModel h(QRectF(0, 0, 16, 8));
    h.SetScrollOrient(TTrackerOrientation::dtoHorizontal);
    h.SetImage(Picture(40, 8).get());
    h.SetBitmapScale(2);
    QTemporaryDir dir;
    const QString bk = dir.filePath(QStringLiteral("bk.png"));
    Pattern(24, 4).save(bk);
    h.LoadBackgroundFromFile(bk);
    h.AddItem({0, 0, 5, 4}, QStringLiteral("Thủ đô là#Hà Nội#.=ha noi|2"));
    Seed("tracker", "horizontal.bin", h.GetDataBuffer(nullptr, 90));

    QByteArray old;
    TByteWriter w(old);
    w.Put<uint32_t>(TTrackerModel::OldMagic);
    w.Fill(0, 8);
    w.Put<uint16_t>(2);
    w.Write(Picture(6, 6)->SaveDexToBytes(100));
    for (const char* name : {"A", "B"}) {
        for (int32_t c : {0, 0, 3, 3}) w.Put<int32_t>(c);
        w.Write(QByteArray(name).leftJustified(21, '\0'));
    }
    Seed("tracker", "old.bin", old);
}

void FrameSeeds()
{
    Folder("frames");
    TDexFrameList list;
    list.SetWidth(16);
    list.SetHeight(8);
    list.AddFrameInfo(QPoint(0, 0), QPoint(0, 0), QSize(16, 8), QSize(16, 8), QString());
    list.AddFrameInfo(QPoint(16, 0), QPoint(2, 1), QSize(10, 6), QSize(16, 8), QStringLiteral("b"));
    list.AddFrameInfo(QPoint(32, 0), QPoint(-1, 3), QSize(5, 5), QSize(16, 8), QStringLiteral("jump 3"));
    QByteArray bytes;
    TByteWriter w(bytes);
    list.SaveToBuffer(w);
    Seed("frames", "three.bin", bytes);
    TDexFrameList empty;
    QByteArray none;
    TByteWriter we(none);
    empty.SaveToBuffer(we);
    Seed("frames", "empty.bin", none);
}

void SentenceSeeds()
{
    Folder("sentences");
    Seed("sentences", "empty.bin", Written([](QBuffer& b) { test::MakeSentenceList({})->SaveToStream(b); }));
    const auto three = test::MakeSentenceList({{0, 1500, 0, 12}, {1600, 3200, 13, 20, false}, {200, 900, 2, 4}});
    Seed("sentences", "three.bin", Written([&](QBuffer& b) { three->SaveToStream(b); }));
}

void QuestionSeeds()
{
    Folder("questions");
    Seed("questions", "empty.zqq", test::MakeQuestionList({})->SaveToBuffer());
    Seed("questions", "two.zqq",
         test::MakeQuestionList({{QStringLiteral("What is it?"), {QStringLiteral("It's a cat"), QStringLiteral("a cat")}, 4, 5},
                                 {QString(), {QString()}}})->SaveToBuffer());
    Seed("questions", "picture.zqq",
         test::MakeQuestionList({{QString::fromUtf8("Con gì đây?"), {QString::fromUtf8("Con mèo")}, 1, 2, 8}})->SaveToBuffer());
}

void TiledSeeds()
{
    Folder("tiled");
    for (bool vertical : {false, true}) {
        TLargeImage img(4);
        img.SplitFromBitmap(vertical ? Pattern(3, 10) : Pattern(10, 3));
        QByteArray bytes;
        TByteWriter w(bytes);
        img.SaveToBuffer(w, 100);
        Seed("tiled", vertical ? "rows.bin" : "columns.bin", bytes);
    }
}

// Resource package: header, then the resources in order (layout in core/DibProcs.h).
QByteArray Package(uint32_t Id, const std::vector<std::pair<QByteArray, uint8_t>>& Resources)
{
    QByteArray out;
    TByteWriter w(out);
    w.Put<uint32_t>(Id);
    w.Put<uint16_t>(uint16_t(sizeof(TResourceFileHeader)));
    w.Put<uint32_t>(0); // file size, patched below
    w.Put<uint16_t>(uint16_t(Resources.size()));
    uint32_t pos = sizeof(TResourceFileHeader);
    for (int n = 0; n < MaxResources; ++n) {
        const bool used = n < int(Resources.size());
        const uint32_t size = used ? uint32_t(Resources[size_t(n)].first.size()) : 0;
        w.Put<uint32_t>(used ? pos : 0);
        w.Put<uint32_t>(size);
        w.Put<uint8_t>(used ? Resources[size_t(n)].second : 0);
        pos += size;
    }
    for (const auto& r : Resources) w.Write(r.first);
    qToLittleEndian<uint32_t>(uint32_t(out.size()), out.data() + 6);
    return out;
}

QByteArray DataResource(const QByteArray& Name, const QByteArray& Data)
{
    return Name.leftJustified(ResourceNameSize, '\0', true) + Data;
}

void ResourceSeeds()
{
    Folder("resource");
    QByteArray picture = Picture(4, 4)->SaveDexToBytes(100);
    TByteWriter w(picture);
    w.Put<uint8_t>(0);
    for (int32_t inset : {1, 1, 2, 2}) w.Put<int32_t>(inset);
    Seed("resource", "current.kqz",
         Package(ResourceFileID, {{picture, 0}, {DataResource("notes", "some data"), 2}}));
    Seed("resource", "old.kqz",
         Package(ResourceFileOldID, {{Picture(3, 2)->SaveDexToBytes(100), 1}, {DataResource("x", "1"), 2}}));
}

test::TTestFontSpec SmallFont(const QString& Name, uint32_t Size)
{
    test::TTestFontSpec s;
    s.Name = Name;
    s.PointSize = Size;
    s.Width = [](int g) { return g % 3 + 1; };
    s.Height = 4;
    s.Baseline = 3;
    return s;
}

void FontSeeds()
{
    Folder("dibfont");
    Seed("dibfont", "plain.dfu", test::FontFileBytes(SmallFont(QStringLiteral("Plain"), 12)));
    test::TTestFontSpec decorated = SmallFont(QStringLiteral("Deco"), 14);
    decorated.Outline = decorated.Shadow = decorated.ColorStrip = true;
    Seed("dibfont", "decorated.dfu", test::FontFileBytes(decorated));
    Seed("dibfont", "old_unicode.dfu", test::OldFontBytes(3, SmallFont(QStringLiteral("Old"), 10), dfcReadable));
}

// Font package: header, directory, then the fonts (layout in core/DibFont.h); each entry is a
// size, bold and italic with its font's bytes.
using TPackageEntry = std::pair<std::tuple<uint16_t, bool, bool>, QByteArray>;
QByteArray FontPackageOf(const QByteArray& Names, const std::vector<TPackageEntry>& Entries)
{
    QByteArray out;
    TByteWriter w(out);
    w.Put<uint16_t>(DibFontPackageHeaderSize);
    w.Write("KPFD", 4);
    w.Write(Names.leftJustified(256, '\0', true));
    w.Put<uint16_t>(0);
    w.Put<uint16_t>(uint16_t(Entries.size()));
    uint32_t pos = DibFontPackageHeaderSize + DibFontPackageEntrySize * uint32_t(Entries.size());
    for (const auto& [style, font] : Entries) {
        w.Put<uint16_t>(std::get<0>(style));
        w.Put<uint8_t>(std::get<1>(style));
        w.Put<uint8_t>(std::get<2>(style));
        w.Put<uint32_t>(0);
        w.Put<uint32_t>(pos);
        w.Put<uint32_t>(uint32_t(font.size()));
        pos += uint32_t(font.size());
    }
    for (const auto& e : Entries) w.Write(e.second);
    return out;
}

// A package of small fonts, one for each size and style.
QByteArray FontPackage(const QByteArray& Names, const std::vector<std::tuple<uint16_t, bool, bool>>& Entries)
{
    std::vector<TPackageEntry> fonts;
    for (const auto& [size, bold, italic] : Entries)
        fonts.push_back({{size, bold, italic},
                         test::FontFileBytes(SmallFont(QStringLiteral("Fam %1%2%3").arg(size).arg(bold ? "b" : "").arg(italic ? "i" : ""), size))});
    return FontPackageOf(Names, fonts);
}

void FontPackageSeeds()
{
    Folder("fontpackage");
    const QByteArray one = FontPackage("Fam;Other", {{12, false, false}, {14, true, false}});
    Seed("fontpackage", "two_sizes.dfp", one);
    Seed("fontpackage", "styles.dfp", FontPackage("Fam", {{10, false, true}, {10, true, true}}));
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("a.dfp"));
    QFile f(a);
    if (f.open(QIODevice::WriteOnly)) f.write(one);
    f.close();
    const QString container = dir.filePath(QStringLiteral("all.cpfd"));
    QByteArray bytes;
    if (TDibFontManager::CreateContainer(container, {a})) {
        QFile c(container);
        if (c.open(QIODevice::ReadOnly)) bytes = c.readAll();
    }
    Seed("fontpackage", "container.cpfd", bytes);
}

// ---- inflate bombs: small streams that inflate far past what their headers need --------------

// Head followed by Zeros zero bytes as one zlib stream, written without holding the zeros.
QByteArray PackedWithZeros(const QByteArray& Head, qint64 Zeros)
{
    z_stream zs{};
    if (deflateInit(&zs, Z_BEST_COMPRESSION) != Z_OK) return {};
    static const QByteArray zeros(1 << 20, '\0');
    QByteArray out;
    char chunk[1 << 16];
    auto pump = [&](const char* Data, qsizetype Size, int Flush) {
        zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(Data));
        zs.avail_in = uInt(Size);
        do {
            zs.next_out = reinterpret_cast<Bytef*>(chunk);
            zs.avail_out = sizeof(chunk);
            deflate(&zs, Flush);
            out.append(chunk, qsizetype(sizeof(chunk) - zs.avail_out));
        } while (zs.avail_out == 0);
    };
    pump(Head.constData(), Head.size(), Z_NO_FLUSH);
    for (; Zeros > 0; Zeros -= zeros.size()) pump(zeros.constData(), qsizetype(std::min<qint64>(Zeros, zeros.size())), Z_NO_FLUSH);
    pump(nullptr, 0, Z_FINISH);
    deflateEnd(&zs);
    return out;
}

// The info header of a headerless bottom-up DIB without a colour table.
QByteArray DibInfoHeader(int32_t W, int32_t H, uint16_t Bits)
{
    QByteArray b;
    TByteWriter w(b);
    w.Put<uint32_t>(40);
    w.Put<int32_t>(W);
    w.Put<int32_t>(H);
    w.Put<uint16_t>(1);
    w.Put<uint16_t>(Bits);
    w.Put<uint32_t>(0);
    w.Put<uint32_t>(uint32_t(DibRowStride(int64_t(W) * Bits) * H));
    for (int i = 0; i < 4; ++i) w.Put<uint32_t>(0);
    return b;
}

// A version 2.0 DEX picture: packed bitmap, packed alpha plane (may be empty), no frames.
QByteArray OldPackedDex(const QByteArray& Picture, const QByteArray& Alpha)
{
    QByteArray b;
    TByteWriter w(b);
    w.Put<uint16_t>(0xDE0A);
    w.Put<uint16_t>(0);
    w.Put<uint32_t>(0x00020000u);
    w.Put<uint32_t>(0); // width, depth: not read in this version
    w.Put<uint16_t>(0);
    w.Put<uint32_t>(uint32_t(Picture.size()));
    w.Put<uint32_t>(uint32_t(Alpha.size()));
    w.Put<uint8_t>(24);
    w.Put<uint8_t>(0);
    w.Write(Picture);
    w.Write(Alpha);
    return b;
}

// Old packed pictures: a 1 x 1 bitmap or plane followed by 64 MB of zeros, and a 4096 x 2048
// black bitmap whose 24 MB the header does need.
void DexBombSeeds()
{
    const QByteArray pixel = DibInfoHeader(1, 1, 24) + QByteArray(4, '\x7f');
    QByteArray plane = DibInfoHeader(1, 1, 8); // 0 colours used: a grey table of 256
    for (int i = 0; i < 256; ++i) plane += QByteArray(3, char(i)) + '\0';
    plane += QByteArray(4, '\x40');
    Seed("dex", "bomb_bitmap.dex", OldPackedDex(PackedWithZeros(pixel, 64 << 20), {}));
    Seed("dex", "bomb_plane.dex", OldPackedDex(PackedWithZeros(pixel, 0), PackedWithZeros(plane, 64 << 20)));
    Seed("dex", "bitmap_4096x2048.dex", OldPackedDex(PackedWithZeros(DibInfoHeader(4096, 2048, 24), 4096 * 2048 * 3), {}));
}

// Font bytes with the mask strip stored as W0 x H0 replaced by one stored as W x H whose packed
// coverage is Coverage zero bytes.
QByteArray WithStrip(const QByteArray& Font, int32_t W0, int32_t H0, int32_t W, int32_t H, qint64 Coverage)
{
    QByteArray size(8, '\0');
    qToLittleEndian<int32_t>(W0, size.data());
    qToLittleEndian<int32_t>(H0, size.data() + 4);
    const qsizetype at = Font.indexOf(size);
    if (at < 4) return {};
    const uint32_t packed = qFromLittleEndian<uint32_t>(Font.constData() + at - 4);
    const QByteArray coverage = PackedWithZeros({}, Coverage);
    QByteArray strip(12, '\0');
    qToLittleEndian<uint32_t>(uint32_t(coverage.size()), strip.data());
    qToLittleEndian<int32_t>(W, strip.data() + 4);
    qToLittleEndian<int32_t>(H, strip.data() + 8);
    return Font.left(at - 4) + strip + coverage + Font.mid(at + 8 + qsizetype(packed));
}

// Bitmap fonts of height 16: a strip of 16384 x 8192 (128 MB of coverage in a 128 KB stream), a
// strip of its stored size whose coverage inflates to 64 MB, and the widest and tallest strip
// its glyphs address (the 16-bit left reach, a glyph one band down).
QByteArray HugeStripFont()
{
    test::TTestFontSpec shape = SmallFont(QStringLiteral("Huge"), 12);
    shape.Height = 16;
    shape.Baseline = 12;
    const int w = test::StripWidth(shape);
    return WithStrip(test::FontFileBytes(shape), w, 16, 16384, 8192, qint64(16384) * 8192);
}

void FontBombSeeds()
{
    Seed("dibfont", "huge_strip.dfu", HugeStripFont());
    test::TTestFontSpec shape = SmallFont(QStringLiteral("Bomb"), 12);
    shape.Height = 16;
    const int w = test::StripWidth(shape);
    Seed("dibfont", "bomb_strip.dfu", WithStrip(test::FontFileBytes(shape), w, 16, w, 16, 64 << 20));
    auto widest = test::MakeFont(shape);
    widest->Header().dfTable[40].Top = 16;
    int wide = 0;
    for (const auto& g : widest->Header().dfTable) wide = std::max(wide, int(g.Width));
    auto strip = std::make_unique<QImage>(0xFFFF + wide, 32, QImage::Format_ARGB32_Premultiplied);
    strip->fill(0);
    widest->SetFontImage(std::move(strip));
    Seed("dibfont", "widest_strip.dfu", test::SaveFontBytes(*widest));
}

// A font package of a plain font and the font with the huge strip.
void FontPackageBombSeeds()
{
    Seed("fontpackage", "huge_strip.dfp",
         FontPackageOf("Fam", {{{12, false, false}, test::FontFileBytes(SmallFont(QStringLiteral("Fam 12"), 12))},
                               {{16, false, false}, HugeStripFont()}}));
}

// Tiled large images: six 4096 x 2048 one-colour JPEG tiles (half as much again as the whole-image
// bound, within a megabyte), and an old packed 1 x 1 tile whose bitmap inflates to 64 MB before a
// good one.
void TiledBombSeeds()
{
    QImage tile(4096, 2048, QImage::Format_ARGB32_Premultiplied);
    tile.fill(qRgba(10, 20, 30, 255));
    TLargeImage one(4096);
    one.SplitFromBitmap(tile);
    QByteArray single;
    TByteWriter sw(single);
    one.SaveToBuffer(sw, 80); // JPEG tiles: the cheapest to decode
    const QByteArray good = single.mid(10); // the tile after the image's head
    auto tiled = [](int32_t W, int32_t H, const std::vector<QByteArray>& Tiles) {
        QByteArray b;
        TByteWriter w(b);
        w.Put<int32_t>(W);
        w.Put<int32_t>(H);
        w.Put<uint16_t>(uint16_t(Tiles.size()));
        for (const QByteArray& t : Tiles) w.Write(t);
        return b;
    };
    Seed("tiled", "whole_past_bound.bin", tiled(4096 * 6, 2048, std::vector<QByteArray>(6, good)));
    QByteArray bomb = OldPackedDex(PackedWithZeros(DibInfoHeader(1, 1, 24) + QByteArray(4, '\0'), 64 << 20), {});
    TByteWriter bw(bomb);
    for (int32_t v : {0, 0, 1, 1}) bw.Put<int32_t>(v); // its region
    Seed("tiled", "bomb_tile.bin", tiled(4096 + 1, 2048, {bomb, good}));
}

using fuzz::EveryKind;

void ObjectSeeds()
{
    Folder("object");
    TXQScene scene;
    for (auto& obj : EveryKind()) {
        QByteArray record = Written([&](QBuffer& b) { obj->Write(b); });
        const uint8_t style = record.size() > 2 ? uint8_t(record[2]) : 0;
        const TSceneObjectKind* kind = FindSceneObjectKind(style);
        const QByteArray name = QStringLiteral("%1_%2.rec").arg(style, 3, 10, QChar(u'0')).arg(QLatin1String(kind ? kind->ClassName : "unknown")).toLatin1();
        Seed("object", name.constData(), QByteArray(1, '\x01') + record + obj->GetPropText().toLatin1());
    }
    // A data table with rows, escaped cells and a blank line, for its table text reader.
    TXQObjDataTable table;
    table.SetPropText(QStringLiteral("Data"),
                      QStringLiteral("\\1=0:N\\2=1:W\x1B\\1=2.5\\2=a\x01^b\x01_c\x1B \x1B\\2=x\\1=7\x1B"));
    const QByteArray record = Written([&](QBuffer& b) { table.Write(b); });
    Seed("object", "043_TXQObjDataTable_rows.rec", QByteArray(1, '\x01') + record);
    // A list box with items (a separator and an empty one among them) in columns.
    TXQObjListBox list;
    list.SetSize(200, 120);
    list.SetText(QStringLiteral("mèo\r\n---\r\n\r\n~Bcá\r\nchó"));
    list.SetPropText(QStringLiteral("ColWidth"), QStringLiteral("60"));
    const QByteArray items = Written([&](QBuffer& b) { list.Write(b); });
    Seed("object", "039_TXQObjListBox_items.rec", QByteArray(1, '\x01') + items);
    // An arranger whose items stand out of their order, so its data text carries their targets.
    TXQObjArranger arranger;
    arranger.SetSize(200, 120);
    arranger.SetAutoShuffle(false);
    arranger.SetDataText(QStringLiteral("Ba\r\nMột\r\nHai\\3,1,2"));
    const QByteArray steps = Written([&](QBuffer& b) { arranger.Write(b); });
    Seed("object", "049_TXQObjArranger_items.rec", QByteArray(1, '\x01') + steps);
}

void BuildScene(TXQScene& s, bool EveryObjectKind)
{
    s.SetDibAttr(120, 80);
    s.SetViewSize(100, 60);
    s.AddDib(Picture(4, 3), QStringLiteral("pic"));
    s.AddDib(Picture(6, 2, 2), QStringLiteral("sheet"));
    s.AddSound(test::MakeWav(test::Pattern(40, 1), 8000, 1))->SoundName = QStringLiteral("beep");
    s.macroOnInit = ParseMacroText(QStringLiteral("Var $i Number\r\n$i := 1\r\nShow Obj"));
    TProcedureInfo* proc = s.AddProcedure(QStringLiteral("Sub Hello ($a Number)"));
    proc->piMacro = ParseMacroText(QStringLiteral("Hide Obj"));
    if (EveryObjectKind) {
        for (auto& obj : EveryKind()) s.AddObject(std::move(obj));
    } else {
        auto objs = EveryKind();
        if (!objs.empty()) {
            objs.front()->macroOnClick = ParseMacroText(QStringLiteral("If $i > 0\r\nHide THIS\r\nEndIf"));
            s.AddObject(std::move(objs.front()));
        }
    }
}

void SceneSeeds()
{
    Folder("scene");
    struct Kind {
        const char* name;
        bool every;
        uint32_t version;
    };
    for (const Kind& k : {Kind{"kinds.gmf", true, TXQScene::SceneVersion9},
                          Kind{"kinds_v8.gmf", true, TXQScene::SceneVersion8},
                          Kind{"small.gmf", false, TXQScene::SceneVersion9}}) {
        TXQScene s;
        BuildScene(s, k.every);
        Seed("scene", k.name, Written([&](QBuffer& b) { s.SaveToStream(b, k.version); }));
    }
}

void EntrySeeds()
{
    Folder("entries");
    TXQScene s;
    BuildScene(s, false);
    auto stored = std::make_unique<TDibEntry>();
    stored->StoredInFile = true;
    stored->Filename = QStringLiteral("elsewhere");
    s.AddDibEntry(std::move(stored));
    QByteArray pictures = Written([&](QBuffer& b) {
        for (const auto& e : s.DibEntries()) e->SaveToStream(b);
    });
    Seed("entries", "pictures.bin", pictures);
    QByteArray sounds = Written([&](QBuffer& b) {
        for (int i = 0; s.GetSoundEntry(i); ++i) s.GetSoundEntry(i)->SaveToStream(b);
    });
    Seed("entries", "sounds.bin", sounds);
}

void TextSeeds()
{
    Folder("macro");
    Seed("macro", "flow.txt",
         "Var $i Number\r\nWhile $i < 3\r\n$i := $i + 1\r\nIf $i = 2\r\nShow Ball\r\nElse\r\nHide Ball\r\nEndIf\r\nEndWhile");
    Seed("macro", "objects.txt",
         "Ball.XPos := Ball.XPos + 5\r\nPlaySound THIS \"beep\", 1\r\nRaiseEvent THIS 500, 2\r\nFor $k = 1 to 4\r\nLog $k\r\nEndFor");
    Seed("macro", "repeat.txt", "Repeat\r\n$a := $a & \"x\"\r\nUntil Len($a) > 3\r\nSub Test ($b Number)\r\nBreak");
    {
        auto list = ParseMacroText(QStringLiteral("Show A\r\nLog \"Ti\u1EBFng Vi\u1EC7t\""));
        QByteArray record;
        TByteWriter w(record);
        if (list) list->Write(w, 34);
        Seed("macro", "record.bin", record.mid(1)); // ReadMacroText starts after the event id
    }
    Folder("formula");
    Seed("formula", "arith.txt", "(1+2)*3-7%3+2^3");
    Seed("formula", "strings.txt", "LEN(\"abc\")+ASC(\"A\")&UPPER(\"x\")+CHR(65)");
    Seed("formula", "logic.txt", "(5>3+1)=1 AND NOT(2<1) OR ABS(0-3)>=SQRT(9)");
    Seed("formula", "scene.txt", "@ViewWidth+Ball.XPos+$v+FUNC1(2)+ANGLEOFLINE(0, 0, 10, 0)");
    Folder("entities");
    const QString viet = QStringLiteral("Ti\u1EBFng Vi\u1EC7t c\u00F3 d\u1EA5u \u20AC");
    Seed("entities", "encoded.txt", EncodeCharEntities(viet).toUtf8());
    Seed("entities", "ascii.txt", EncodeCharEntitiesAscii(viet).toUtf8());
    Seed("entities", "edges.txt", "&#65#&#&#x#&#999999999999#&#7843 &#");
}

// Authoring texts of the matching and table exercises, as authors type them.
void ExerciseTextSeeds()
{
    Folder("exertables");
    Seed("exertables", "matcher.txt",
         QStringLiteral("Con m\u00E8o\r\nCon ch\u00F3\\2,1\r\nk\u00EAu g\u00E2u g\u00E2u\r\nk\u00EAu meo meo").toUtf8());
    Seed("exertables", "table.txt",
         QStringLiteral("C\u00E2u\t\u0110\u00FAng\tSai\r\n10\\Tr\u1EDDi xanh\r\n01\\C\u00E1 bay\r\n\r\n\\x").toUtf8());
    QString wide = QStringLiteral("C\u00E2u");
    for (int i = 0; i < 55; ++i) wide += QStringLiteral("\t%1").arg(i);
    Seed("exertables", "wide.txt", (wide + QStringLiteral("\n") + QString(55, u'1') + QStringLiteral("\\~bd\u00E0i~")).toUtf8());
}

// Inflated exercise records of every kind the holder builds, by the holder's record writer.
void ExerRecordSeeds()
{
    Folder("exrecords");
    const auto text = [](const char* T) { return ExerRecordText(QString::fromUtf8(T)); };
    Seed("exrecords", "filling.bin", MakeExerRecord(1, 1, text("Con #m\xC3\xA8o# k\xC3\xAAu.")));
    Seed("exrecords", "choice.bin", MakeExerRecord(2, 0, text("Con g\xC3\xAC k\xC3\xAAu meo?\\2\\ch\xC3\xB3\r\nm\xC3\xA8o\\")));
    Seed("exrecords", "checker.bin", MakeExerRecord(3, 2, text("1\\Tr\xE1\xBB\x9Di xanh\r\n0\\C\xC3\xA1 bay")));
    Seed("exrecords", "arranger.bin", MakeExerRecord(4, 0, text("M\xE1\xBB\x99t\r\nHai\r\nBa")));
    Seed("exrecords", "connector.bin", MakeExerRecord(5, 0, text("M\xC3\xA8o\r\nCh\xC3\xB3\\2,1\r\ng\xC3\xA2u\r\nmeo")));
    Seed("exrecords", "table.bin", MakeExerRecord(6, 0, text("C\xC3\xA2u\tA\tB\r\n10\\x\r\n01\\y")));
    TExerComplexModel page(QRectF(0, 0, 24, 16));
    QImage paper(24, 16, QImage::Format_ARGB32_Premultiplied);
    paper.fill(QColor(255, 236, 179));
    auto tiles = std::make_unique<TLargeImage>(TExerComplexModel::TileLimit);
    tiles->SplitFromBitmap(paper);
    page.SetPicture(std::move(tiles));
    page.AddItem({1, 1, 10, 5}, QStringLiteral("m\u00E8o"), TExerComplexItemType::diTrack, 0);
    Seed("exrecords", "complex.bin", MakeExerRecord(7, (1u << 25) | (1u << 28) | 0xFF, page.GetDataBuffer(100, nullptr)));
    TTrackerModel tracker(QRectF(0, 0, 16, 16));
    tracker.SetImage(Picture(8, 20).get());
    tracker.AddItem({1, 2, 6, 9}, QStringLiteral("M\u00E8o"));
    Seed("exrecords", "tracker.bin", MakeExerRecord(8, 0xC0000000u, tracker.GetDataBuffer(nullptr, 100)));
    Seed("exrecords", "request.bin", MakeExerRecord(3, 0, text("1\\a"), QByteArray("KQZ document bytes"), 0, true));
    Seed("exrecords", "unknown.bin", MakeExerRecord(11, 0, text("x")));
}

// Files as scripts write them through their handles: lines, byte texts with escapes, a UTF-16
// text after its byte-order mark, and integers of every size.
void ScriptFileSeeds()
{
    Folder("scriptfile");
    QTemporaryDir dir;
    const QStringList before = ScriptRootFolders();
    SetScriptRootFolders({dir.path()});
    TXQObjectManager m;
    m.BaseFolder = [&dir] { return dir.path(); };
    const QString viet = QStringLiteral("Ti\u1EBFng Vi\u1EC7t c\u00F3 d\u1EA5u");
    auto made = [&](const char* Name, auto&& Write) {
        const int h = m.CreateFile(QString::fromLatin1(Name));
        Write(h);
        m.CloseFile(h);
        QFile f(dir.filePath(QString::fromLatin1(Name)));
        Seed("scriptfile", Name, f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray());
    };
    made("lines.txt", [&](int h) {
        m.FileWriteLn(h, viet);
        m.FileWriteLn(h, QStringLiteral("12"));
        m.FileWriteLn(h, QString());
        m.FileWriteLn(h, QStringLiteral("caf\u00E9"));
    });
    made("texts.bin", [&](int h) {
        m.FileWriteText(h, viet, 64);
        m.FileWriteText(h, QStringLiteral("&#65# &#"), 12);
        m.FileWriteValue(h, -2, 4);
    });
    made("utf16.txt", [&](int h) {
        m.FileWriteValue(h, 0xFEFF, 2);
        for (QChar c : viet + QStringLiteral("\r\nx")) m.FileWriteValue(h, c.unicode(), 2);
    });
    SetScriptRootFolders(before);
}

void SoundSeeds()
{
    Folder("sound");
    Seed("sound", "mono8k.wav", test::MakeWav(test::Pattern(64, 1), 8000, 1));
    Seed("sound", "stereo.wav", test::MakeWav(test::Sine(128, 2, 44100, 440, 0.5), 44100, 2));
    Seed("sound", "short.flac", test::Encode(test::Pattern(200, 1), 22050, 1, SF_FORMAT_FLAC | SF_FORMAT_PCM_16));
    Seed("sound", "short.ogg", test::Encode(test::Sine(400, 1, 22050, 300, 0.3), 22050, 1, SF_FORMAT_OGG | SF_FORMAT_VORBIS));
}

// Equations in the three forms: a row of every element kind with nested scripts, and an empty
// row; the buffer seeds behind their font record.
std::unique_ptr<TEquation> SeedEquation()
{
    auto eq = std::make_unique<TEquation>();
    auto text = [](const QString& s) { return std::make_unique<TEQSimpleExpression>(s); };
    eq->Add(text(QStringLiteral("x")));
    auto sup = std::make_unique<TEQSimpleSuperscript>(text(QStringLiteral("2")));
    sup->Add(std::make_unique<TEQSimpleSubscript>(text(QStringLiteral("n\u2211"))));
    eq->Add(std::move(sup));
    auto value = std::make_unique<TEQSimpleValue>();
    value->SetExpression(QStringLiteral("ab"));
    eq->Add(std::move(value));
    auto angle = std::make_unique<TEQSimpleAngle>();
    angle->SetExpression(QStringLiteral("ABC"));
    eq->Add(std::move(angle));
    auto alpha = std::make_unique<TEQSymbolChar>();
    alpha->SetCharCode(97);
    eq->Add(std::move(alpha));
    auto arrow = std::make_unique<TEQSpecialArrow>();
    arrow->SetStyle(3);
    eq->Add(std::move(arrow));
    eq->Add(std::make_unique<TEQSign>());
    eq->Add(std::make_unique<TEQFraction>(text(QStringLiteral("1")), text(QStringLiteral("2"))));
    eq->Add(std::make_unique<TEQSquareRoot>());
    eq->Add(std::make_unique<TEQFence>());
    eq->Add(std::make_unique<TEQTripleExpression>());
    eq->SetColor(0x0000FF);
    return eq;
}

void EquationSeeds()
{
    for (const char* target : {"eqstream", "eqbuffer", "eqtext"}) Folder(target);
    TEquation empty;
    auto mixed = SeedEquation();
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(14);
    for (const auto& seed : {std::pair{"mixed", mixed.get()}, std::pair{"empty", &empty}}) {
        const QByteArray base(seed.first);
        TEquation* eq = seed.second;
        Seed("eqstream", (base + ".bin").constData(), Written([&](QBuffer& b) { eq->Write(b); }));
        Seed("eqbuffer", (base + ".bin").constData(), eq->SaveToBuffer(font));
        QString text;
        int index = 0;
        eq->ExportTo(text, index);
        Seed("eqtext", (base + ".txt").constData(), text.toUtf8());
    }
}

// Formatted texts: every code, forced line ends, and inline equations, one of them unclosed.
void MarkupSeeds()
{
    Folder("markup");
    auto inlineEq = [](TEquation& eq) {
        QString text;
        int index = 0;
        eq.ExportTo(text, index);
        return text;
    };
    TEquation fraction;
    fraction.Add(std::make_unique<TEQFraction>(std::make_unique<TEQSimpleExpression>(QStringLiteral("1")),
                                               std::make_unique<TEQSimpleExpression>(QStringLiteral("2"))));
    const QString eq = inlineEq(fraction);
    Seed("markup", "codes.txt",
         QStringLiteral("a~Bb~B ~Ii~I ~Uu~U x~-2~- y~_i~0 ~CFF0000red~C000000 ~Mmark~M ~Nmark~N ~PJF ~Yabc~Y~~\tend")
             .toUtf8());
    Seed("markup", "lines.txt", QStringLiteral("one~/two~\\three\r\nfour - five \u2013 six/seven").toUtf8());
    Seed("markup", "equation.txt", (QStringLiteral("half ~E") + eq + QStringLiteral("~e and ~E") + eq.left(6)).toUtf8());
}

// Format tables of a document: u16 font count, u16 paragraph count, then the two tables as the
// document writer stores them.
QByteArray DocFormatBlock(const TEditorInfo& Info, int FontCount, int ParaCount, int Cut = 0)
{
    QByteArray out(4 + int(Info.eiFonts->Size() + Info.eiParas->Size()), '\0');
    qToLittleEndian<uint16_t>(uint16_t(FontCount), out.data());
    qToLittleEndian<uint16_t>(uint16_t(ParaCount), out.data() + 2);
    auto* p = reinterpret_cast<uint8_t*>(out.data());
    Info.eiParas->SaveTo(p, Info.eiFonts->SaveTo(p, 4));
    return out.left(out.size() - Cut);
}

void DocFormatSeeds()
{
    Folder("docformats");
    TEditorInfo plain(nullptr, QRectF(0, 0, 300, 200));
    Seed("docformats", "default.bin", DocFormatBlock(plain, 1, 1));

    TEditorInfo rich(nullptr, QRectF(0, 0, 300, 200));
    TCharFormat f = rich.GetDefaultCharFormat();
    f.ftScale = 100;
    f.ftAttr = 3;
    f.ftUnderline = 13;
    f.ftUnderlineColor = 0xFF;
    f.ftShadow = 2;
    f.ftShadColor = 0x808080;
    rich.eiFonts->AddFontFormat(&f);
    f.ftScript = 1;
    f.ftStrikethrough = 2;
    rich.eiFonts->AddFontFormat(&f);
    TParaFormat para = TParagraphItem::DefaultFormat();
    para.ptIndent = {-0.25, 1.0, 0.5};
    for (TBorderEdge* e : {&para.ptBorder.btLeft, &para.ptBorder.btTop, &para.ptBorder.btRight, &para.ptBorder.btBottom})
        *e = {0x21, 2.0, 0xFF0000};
    para.ptBullet.blPresent = 1;
    para.ptBullet.blSize = 14;
    para.ptTabs[2] = {1.25, 2, 1, 0};
    para.ptLineSpacing = 3 | (14u << 16);
    rich.eiParas->Add(TParagraphItem::InitFrom(para));
    para.ptBorder.btLeft.beStyle = 0x19;
    para.ptShading = 0x00FFFF;
    rich.eiParas->Add(TParagraphItem::InitFrom(para));
    Seed("docformats", "rich.bin", DocFormatBlock(rich, 3, 3));
    // Counts that claim more than the block holds, the last paragraph cut short.
    Seed("docformats", "short.bin", DocFormatBlock(rich, 3, 9, 100));
}

// Link blocks of documents (one hyperlink, a comment, a mixed table) and the stored marks.
void DocumentRangeSeeds()
{
    Folder("doclinks");
    THyperLinks links(nullptr);
    links.SetHyperLinkAt(3, 12, QStringLiteral("page2"), 7, {});
    Seed("doclinks", "one-link.bin", links.SaveToBytes());
    links.Clear();
    links.SetHyperLinkAt(0, 4, {}, -1, QStringLiteral("Ghi chú"));
    Seed("doclinks", "comment.bin", links.SaveToBytes());
    links.SetHyperLinkAt(20, 40, QStringLiteral("http://example.invalid/"), 2, {});
    links.SetHyperLinkAt(50, 51, {}, 3, QStringLiteral("x"));
    Seed("doclinks", "mixed.bin", links.SaveToBytes());
    Seed("doclinks", "text-form.txt", links.GetItems(1)->GetTextData().toUtf8());

    Folder("docmarks");
    TDocumentMarks marks;
    marks.SetMarkAt(9, 3);
    Seed("docmarks", "one.bin", marks.SaveToBytes());
    marks.SetMarkAt(20, 30);
    marks.SetMarkAt(100, 4000);
    Seed("docmarks", "three.bin", marks.SaveToBytes());
}

void DocumentObjectSeeds()
{
    Folder("docobjects");
    TEditorInfo info(nullptr, QRectF(0, 0, 400, 300));
    TEditorObjects& objects = *info.eiObjects;
    auto block = [&](const char* Name) {
        QByteArray b = objects.SaveToBytes();
        b.prepend(char(objects.Count()));
        Seed("docobjects", Name, b);
        objects.Clear();
    };
    TDrawingInfo shape;
    shape.diStyle = 2;
    shape.diFill = 1;
    objects.Add(std::make_unique<TDrawingObj>(&info, 1, TRect{50, 10, 20, 40}, &shape, nullptr));
    block("drawing.bin");
    const uint8_t sound[] = {'R', 'I', 'F', 'F', 0, 0, 0, 0};
    objects.Add(std::make_unique<TSoundObject>(&info, 1, nullptr, sound, uint32_t(sizeof sound)));
    objects.Add(std::make_unique<TSoundObject>(&info, 2, nullptr, nullptr, 0));
    block("sounds.bin");
    TTextInfo text;
    std::memset(&text, 0, sizeof text);
    text.tiFormat = info.GetDefaultCharFormat();
    text.tiFill = 1;
    text.tiFrame = 2;
    TObjectInfo box = ZeroObjectInfo();
    box.oiWidth = 120;
    box.oiHeight = 40;
    objects.Add(std::make_unique<TTextObject>(&info, 1, &box, &text, QStringLiteral("Xin chào")));
    objects.Add(std::make_unique<TDrawingObj>(&info, 2, TRect{0, 0, 30, 30}, &shape, nullptr));
    block("mixed.bin");
    TDrawingObj named(&info, 3, TRect{0, 0, 10, 10}, nullptr, nullptr);
    named.SetIDText(QStringLiteral("shape"));
    Seed("docobjects", "text-form.txt", named.GetTextData().toLatin1());
}

// Document blocks of each identifier, their markup texts and clipboard fragments, all from the
// document writers over documents built from markup.
void DocumentSeeds()
{
    Folder("document");
    Folder("docmarkup");
    Folder("docclip");
    auto doc = [](const QString& Markup, TEditorDocumentType Type) {
        auto info = std::make_unique<TEditorInfo>(nullptr, QRectF(0, 0, 400, 300));
        SetFormatText(*info->eiBuffers, Markup);
        info->eiEditorType = Type;
        return info;
    };
    auto empty = doc({}, TEditorDocumentType::dtNormal);
    Seed("document", "empty.bin", GetData(*empty));

    auto rich = doc(QStringLiteral("<f1>Bé<f129> đi</>học<\\><p1:1>x\t<j1><f0><e0:2>"), TEditorDocumentType::dtNormal);
    rich->eiObjects->Add(std::make_unique<TDrawingObj>(rich.get(), 1, TRect{0, 0, 10, 10}, nullptr, nullptr));
    TCharFormat bold = rich->GetDefaultCharFormat();
    bold.ftAttr = faBold;
    rich->eiFonts->AddFontFormat(&bold);
    TParaFormat indented = rich->GetDefaultParaFormat();
    indented.ptIndent.inLeft = 0.5;
    rich->eiParas->AddParaFormat(&indented);
    rich->eiLinks->SetHyperLinkAt(0, 2, QStringLiteral("trang>2"), 1, {});
    rich->eiLinks->SetHyperLinkAt(4, 6, {}, 2, QStringLiteral("Ghi chú"));
    Seed("document", "rich.bin", GetData(*rich));
    Seed("docmarkup", "rich.txt", GetFormatText(*rich->eiBuffers).toUtf8());
    Seed("docclip", "rich.bin", GetClipboardFragment(*rich, 1, rich->eiBuffers->TextLength() - 1));

    rich->eiEditorType = TEditorDocumentType::dtUseTemplate;
    Seed("document", "uses-template.bin", GetData(*rich));
    rich->eiEditorType = TEditorDocumentType::dtTemplate;
    Seed("document", "template.bin", GetData(*rich));

    auto plain = doc(QStringLiteral("<f0>Xin chào<p0:0>các bạn<e0:0>"), TEditorDocumentType::dtNormal);
    Seed("docmarkup", "plain.txt", GetMarkupText(*plain->eiBuffers).toUtf8());
    Seed("docclip", "plain.bin", GetClipboardFragment(*plain, 0, plain->eiBuffers->TextLength()));
}

// Documents for the view: forty paragraphs with a wrapping floated drawing and a floated text box,
// and a short plain one, each followed by the bytes that pick the view's size, mode and scroll
// steps (the last byte: width, height and mode; the four before it: steps, the last step first).
void DocViewSeeds()
{
    Folder("docview");
    auto doc = std::make_unique<TEditorInfo>(nullptr, QRectF(0, 0, 400, 300));
    QString markup = QStringLiteral("<f0>");
    for (int i = 0; i < 40; ++i) {
        markup += QStringLiteral("Dòng %1 của câu chuyện nhỏ, đủ dài để xuống dòng trong cột hẹp").arg(i);
        if (i == 3) markup += QStringLiteral("<j1>");
        if (i == 10) markup += QStringLiteral("<j2>");
        markup += QStringLiteral("<p0:0>");
    }
    SetFormatText(*doc->eiBuffers, markup + QStringLiteral("<e0:0>"));
    TEditorObjects& objects = *doc->eiObjects;
    TDrawingInfo shape;
    shape.diStyle = 2;
    shape.diFill = 1;
    auto drawing = std::make_unique<TDrawingObj>(doc.get(), 1, TRect{0, 0, 80, 60}, &shape, nullptr);
    drawing->MutableInfo().oiWrapText = 1;
    objects.Add(std::move(drawing));
    TTextInfo text;
    std::memset(&text, 0, sizeof text);
    text.tiFormat = doc->GetDefaultCharFormat();
    text.tiFrame = 1;
    TObjectInfo box = ZeroObjectInfo();
    box.oiWidth = 90;
    box.oiHeight = 50;
    box.oiLayout = 1;
    objects.Add(std::make_unique<TTextObject>(doc.get(), 2, &box, &text, QStringLiteral("Hộp chữ")));
    for (int k = 0; k < objects.Count(); ++k)
        objects.GetObject(k)->MutableInfo().oiAnchorAt = uint32_t(objects.GetObjectIndex(k));
    const QByteArray floats = GetData(*doc);
    // Shape byte: width index (bits 0-1), height index (2-3), mode (4-5: scroll, page, fixed
    // columns, columns), mode argument (6-7).
    auto steered = [](QByteArray Block, std::initializer_list<uint8_t> Steps, uint8_t Shape) {
        for (size_t i = Steps.size(); i-- > 0;) Block.append(char(Steps.begin()[i]));
        Block.append(char(Shape));
        return Block;
    };
    Seed("docview", "floats-scroll.bin", steered(floats, {0x83, 0x00, 0x06, 0x05}, 0x0A));
    Seed("docview", "floats-page.bin", steered(floats, {0x01, 0x05, 0x06, 0x00}, 0x1A));
    Seed("docview", "floats-fixed.bin", steered(floats, {0x83, 0x05, 0x06, 0x02}, 0x6B));
    Seed("docview", "floats-columns.bin", steered(floats, {0xC3, 0x04, 0x02, 0x01}, 0x7B));
    auto plain = std::make_unique<TEditorInfo>(nullptr, QRectF(0, 0, 400, 300));
    SetFormatText(*plain->eiBuffers, QStringLiteral("<f0>Xin chào<p0:0>các bạn<e0:0>"));
    Seed("docview", "plain-low.bin", steered(GetData(*plain), {0x04, 0x83, 0x00, 0x02}, 0x01));
    // The document loader's seeds as they are (written before these): their own last bytes steer.
    const QDir documents(Root.filePath(QStringLiteral("document")));
    for (const QString& name : documents.entryList(QDir::Files)) {
        QFile f(documents.filePath(name));
        if (f.open(QIODevice::ReadOnly))
            Seed("docview", QStringLiteral("document-%1").arg(name).toLatin1().constData(), f.readAll());
    }
}

// Complex pages: a small picture with one item of every kind, an empty page of two tiles, and the
// older signature.
void ComplexSeeds()
{
    Folder("complex");
    using T = TExerComplexItemType;
    const auto page = [](int W, int H) {
        auto m = std::make_unique<TExerComplexModel>(QRectF(0, 0, W, H));
        QImage img(W, H, QImage::Format_ARGB32_Premultiplied);
        img.fill(QColor(200, 120, 40));
        auto pic = std::make_unique<TLargeImage>(TExerComplexModel::TileLimit);
        pic->SplitFromBitmap(img);
        m->SetPicture(std::move(pic));
        return m;
    };
    auto all = page(24, 40);
    all->AddItem({1, 1, 10, 5}, QStringLiteral("mèo"), T::diTrack, 0);
    all->AddItem({1, 6, 10, 9}, QStringLiteral("a\\b"), T::diEdit, 1);
    all->AddItem({1, 10, 4, 13}, QStringLiteral("1#2"), T::diCheck, 0);
    all->AddItem({5, 10, 20, 13}, QStringLiteral("x\\`y"), T::diList, 0);
    all->AddItem({1, 14, 10, 17}, QStringLiteral("A"), T::diSpace, 0);
    all->AddItem({1, 18, 20, 24}, QStringLiteral("dòng"), T::diMulti, (20 << 16) | 1);
    all->AddItem({1, 25, 10, 27}, QStringLiteral("u"), T::diUnderline, 0);
    all->AddItem({1, 28, 5, 30}, QStringLiteral("k"), T::diLeftConnect, 0);
    all->AddItem({15, 28, 20, 30}, QStringLiteral("k"), T::diRightConnect, 0);
    // Header: no font name, size 14, regular, black, numbers shown from 1 in blue, 40 wide.
    all->AddItem({1, 31, 20, 39}, QStringLiteral("000014000$00000000001001$00800000040Hỏi?\\1\\Có\r\nKhông\\"),
                 T::diQA, 0);
    all->AddItem({1, 31, 20, 39}, QStringLiteral("n:100-200"), T::diTrack, 0);
    // Arranger header: no font name, 14 points, regular, numbers from 1, lines, then three steps.
    all->AddItem({1, 1, 23, 39},
                 QStringLiteral("000014000$00000000001001$000000FF001$00FF0000$0000FF00Một\r\nHai\r\nBa\\1,2,3"),
                 T::diArranger, 0);
    uint32_t size = 0;
    const QByteArray kinds = all->GetDataBuffer(100, &size);
    Seed("complex", "every_kind.kqz", kinds);
    QByteArray old = kinds;
    std::memcpy(old.data(), "LCKDF", 5);
    Seed("complex", "old_signature.kqz", old);
    auto tall = page(8, 1100);
    Seed("complex", "two_tiles.kqz", tall->GetDataBuffer(80, &size));
}

// Filling texts: the style byte, then the text (every mark, each check style, a repair text).
void FillingSeeds()
{
    Folder("filling");
    const auto text = [](uint8_t Style, const char* Text) { return QByteArray(1, char(Style)) + QByteArray(Text); };
    Seed("filling", "marks.txt",
         text(0, "`Bài 1`\r~1.~ Con #mèo\\miu# kêu [meo] (to) {nhỏ} _nghiêng_ |\tbiên.\r\n"));
    Seed("filling", "widest.txt", text(1, "#a# và #một con mèo rất to#"));
    Seed("filling", "repair.txt", text(2, "She go#goes# to school ##."));
    Seed("filling", "check.txt", text(3, "#X# #x# # #"));
    Seed("filling", "option.txt", text(4, "#1# #0# #0# #1#"));
    Seed("filling", "blank.txt", text(6, "Viết: #tự do#"));
}

// Picture-matching and question-set pages: a small page with places, a text and a picture button,
// its older signature, and a question page with two numbered buttons and two questions.
void PicMatchSeeds()
{
    Folder("picmatch");
    using T = TExerComplexItemType;
    QImage img(24, 40, QImage::Format_ARGB32_Premultiplied);
    img.fill(QColor(90, 160, 220));
    const auto pagePicture = [&img] {
        auto pic = std::make_unique<TLargeImage>(TExerPicMatchModel::PageTileLimit);
        pic->SplitFromBitmap(img);
        return pic;
    };
    TExerPicMatchModel match(QRectF(0, 0, 24, 40));
    match.SetPicture(pagePicture());
    match.AddItem({1, 1, 12, 12}, QStringLiteral("mèo"), T::diSpace, 0);
    match.AddItem({12, 1, 23, 12}, QStringLiteral("chó"), T::diSpace, 0);
    match.AddItem({1, 14, 20, 18}, QStringLiteral("a"), T::diEdit, 0);
    match.AddButton(nullptr, 2, 20, QStringLiteral("mèo"));
    QImage strip(16, 8, QImage::Format_ARGB32_Premultiplied);
    strip.fill(QColor(220, 60, 60));
    auto dib = std::make_unique<TDibObject>(true);
    dib->AssignBitmap(new QImage(strip), true);
    TExerPicMatchButton* pic = match.AddButton(nullptr, 12, 30, QStringLiteral("chó"));
    pic->SetOwnPicture(true);
    pic->SetPicture(dib.release());
    uint32_t size = 0;
    const QByteArray v3 = match.GetDataBuffer(100, &size);
    Seed("picmatch", "two_buttons.zqkpm", v3);
    TExerPicMatchModel textOnly(QRectF(0, 0, 24, 40));
    textOnly.SetPicture(pagePicture());
    textOnly.AddItem({1, 1, 12, 12}, QStringLiteral("gà"), T::diSpace, 0);
    textOnly.AddButton(nullptr, 2, 20, QStringLiteral("gà"));
    QByteArray old = textOnly.GetDataBuffer(100, &size);
    old.chop(12); // the older button form has no colours
    std::memcpy(old.data(), "LCKPM", 5);
    const uint32_t total = qToLittleEndian(uint32_t(old.size()));
    std::memcpy(old.data() + 6, &total, 4);
    Seed("picmatch", "old_form.lckpm", old);

    TExerQuestionerModel questions(QRectF(0, 0, 24, 40));
    questions.SetPicture(pagePicture());
    auto ques = std::make_unique<TDibObject>(true);
    ques->AssignBitmap(new QImage(strip), true);
    questions.SetQuestionDib(std::move(ques));
    const QByteArray list = test::MakeQuestionList({{QStringLiteral("Con gì?"), {QStringLiteral("cat")}, 1, 2},
                                                    {QStringLiteral("Mấy?"), {QStringLiteral("two"), QStringLiteral("2")}, 0, 0}})
                                ->SaveToBuffer();
    questions.SetQuestionBuffer(reinterpret_cast<const uint8_t*>(list.constData()), size_t(list.size()));
    questions.AddButton(1, 1, QStringLiteral("1"));
    questions.AddButton(10, 20, QStringLiteral("2"));
    questions.AddItem({1, 30, 20, 38}, QStringLiteral("x"), T::diTrack, 0);
    Seed("picmatch", "questions.zqkqe", questions.GetDataBuffer(100, &size));
}


// Version-check replies as the server sends them: each line break, a byte-order mark, names
// repeated and values out of range.
void VersionReplySeeds()
{
    Folder("versionreply");
    Seed("versionreply", "crlf.txt", "AppInfo=PIMOLI\r\nMajor=2\r\nMinor=5\r\n");
    Seed("versionreply", "lf_bom.txt", "\xEF\xBB\xBF" "AppInfo=PIMOLI\nMajor=3\nMinor=0");
    Seed("versionreply", "odd.txt", "\rMajor=4\rMajor=9\rAppInfo= PIMOLI\t\rMinor=70000\r=x\rMinor=-1\r");
}

// Authoring texts of the question-answer, checker and arranger exercises, behind the byte that
// picks the model (0, 1, 2).
void AuthoringSeeds()
{
    Folder("authoring");
    const auto text = [](char Model, const char* Text) { return QByteArray(1, Model) + QByteArray(Text); };
    Seed("authoring", "qa.txt", text(0, "Con g\xC3\xAC k\xC3\xAAu meo?\\2\\ch\xC3\xB3\r\nm\xC3\xA8o\r\ng\xC3\xA0\\\r\nQu\xE1\xBA\xA3 g\xC3\xAC \xC4\x91\xE1\xBB\x8F?\\1\\t\xC3\xA1o\nchu\xE1\xBB\x91i\\"));
    Seed("authoring", "qa_odd.txt", text(0, "Q\\x\\a\\P\\ 2\\b\\R\\9\r\n\\c\\Q\\2\\"));
    Seed("authoring", "checker.txt", text(1, "1\\Tr\xE1\xBB\x9Di xanh\r\n0\\C\xC3\xA1 bay\r\n\r\nkh\xC3\xB4ng d\xE1\xBA\xA5u"));
    Seed("authoring", "arranger.txt", text(2, "Ba\r\nM\xE1\xBB\x99t\r\nHai\\3,1,2"));
    Seed("authoring", "arranger_odd.txt", text(2, "A\r\nB\r\nC\r\nD\\4,4,0,9"));
}

// Scene-play action sequences (fuzz/ScenePlay.h): one that reaches each kept-reference fault
// directly, then general play.
void ScenePlaySeeds()
{
    Folder("sceneplay");
    using fuzz::KindObjectName;
    using fuzz::play::TScript;
    const QString distort = KindObjectName(7), linked = KindObjectName(1), kid = KindObjectName(29);
    const QString groupSkew = QLatin1String(fuzz::play::GroupSkew), boxSkew = QLatin1String(fuzz::play::BoxSkew);
    const auto seed = [](const char* Name, const TScript& Script) {
        if (!Script.Ok()) std::fprintf(stderr, "seedmaker: sceneplay/%s names what the play scene lacks\n", Name);
        Seed("sceneplay", Name, Script.Ok() ? Script.Bytes() : QByteArray());
    };
    // A hidden distortion whose linked object is deleted, shown again.
    seed("distort_link_deleted.bin", TScript().Frames(1).Command("Hide %1", distort).Command("Bury %1", linked)
                                         .Frames(2).Command("Show %1", distort).Frames(2));
    // The character's OnEnd loads two files while its player's step is running.
    seed("character_end_path.bin", TScript().Frames(1).Set(kid, "Pose", "\"Jump\"").Frames(4));
    // A skew inside the group, then inside the scroll box, hidden: its picture is freed, the
    // container draws it.
    seed("group_skew_hidden.bin", TScript().Frames(1).Command("Hide %1", groupSkew).Frames(2)
                                      .Command("Show %1", groupSkew).Frames(2));
    seed("box_skew_hidden.bin", TScript().Frames(1).Command("Hide %1", boxSkew).Frames(2)
                                    .Command("Show %1", boxSkew).Frames(2));
    // General play: taps and drags over the grid, keys, a sub scene, pictures let go, properties.
    seed("input.bin", TScript().Frames(1).Tap(10, 10).Tap(60, 40).Drag(20, 20, 200, 120, 6).Key(0).Key(4).Key(200)
                          .Tap(128, 128).Frames(3));
    seed("subscene.bin", TScript().Command("LoadSubScene \"Sub\"").Frames(2).Tap(20, 20).Frames(2)
                             .Command("ClearSubScene").Frames(1));
    seed("clean.bin", TScript().Frames(2).Clean().Frames(1).Command("Hide %1", linked).Clean()
                          .Command("Show %1", linked).Frames(2));
    seed("properties.bin", TScript().Set(linked, "XPos", "100").Set(distort, "Opacity", "-1")
                               .SetName(distort, "LinkWith", kid).Set(kid, "Path", "\"b.chr\"").Frames(3)
                               .Command("NewFrom %1", distort).Command("Bury %1", kid).Frames(2));
}

// Event sequences of the events target (fuzz/EventsPlay.h): one that reaches each fault of a
// routine holding what its event's script frees, then general play with busy event slots.
void EventsSeeds()
{
    Folder("events");
    using fuzz::KindObjectName;
    using fuzz::events::TScript;
    using L = TScript::TLine;
    const QString board = KindObjectName(0), block = KindObjectName(1), group = KindObjectName(36);
    const QString box = KindObjectName(57), order = KindObjectName(49), kid = KindObjectName(29);
    const QString doc = KindObjectName(46), pad = KindObjectName(61), wall = QLatin1String(fuzz::events::Wall);
    const QString player = KindObjectName(45);
    const QString groupKid = QLatin1String(fuzz::events::GroupKids[0]), boxKid = QLatin1String(fuzz::events::BoxKids[0]);
    const auto ev = [](const char* Name) { return TScript::Event(Name); };
    const auto seed = [](const char* Name, const TScript& Script) {
        if (!Script.Ok()) std::fprintf(stderr, "seedmaker: events/%s names what the events scene lacks\n", Name);
        Seed("events", Name, Script.Ok() ? Script.Bytes() : QByteArray());
    };
    // The background draws a hidden object whose OnShow takes the background's surface away or
    // resizes it; the same through a group's child.
    seed("background_show_surface.bin",
         TScript().Macros({{{block, ev("OnShow")}, {L{"%1.UseAsBitmap := 0", board}}}})
             .Frames(1).Line({"Hide %1", block}).Draw(board, block).Frames(1));
    seed("background_show_resize.bin",
         TScript().Macros({{{block, ev("OnShow")}, {L{"%1.Width := 300 - %1.Width", board}}},
                           {{block, ev("OnHide")}, {L{"%1.Height := %1.Height + %2", board, "44"}}}})
             .Frames(1).Line({"Hide %1", block}).Draw(board, block).Line({"Hide %1", block}).Draw(board, block).Frames(1));
    seed("group_show_surface.bin",
         TScript().Macros({{{groupKid, ev("OnShow")}, {L{"%1.UseAsBitmap := 0", board}}}})
             .Frames(1).Line({"Hide %1", groupKid}).Draw(board, group).Frames(1));
    // A scroll box item resizes its box while the box draws its items.
    seed("box_item_resize.bin",
         TScript().Macros({{{boxKid, ev("OnDraw")}, {L{"%1.Width := 300 - %1.Width", box}}},
                           {{boxKid, ev("OnBeforeDraw")}, {L{"%1.Height := %1.Height + %2", box, "7"}}}})
             .Frames(3));
    // The arranger scores when a row is placed: a row chosen, picked up and placed on row 2 ends
    // (or restarts) the arrangement while the placing runs; and a status on every tap.
    for (const auto& [name, command] : {std::pair{"arranger_done.bin", "If THIS.ItemIndex = %2\r\n%1.Status := 'Done'\r\nEndIf"},
                                        std::pair{"arranger_redo.bin", "If THIS.ItemIndex = %2\r\n%1.Status := 'Redo'\r\nEndIf"},
                                        std::pair{"arranger_answer.bin", "%1.Status := 'Answer'"},
                                        std::pair{"arranger_hint.bin", "%1.Status := 'Hint'"}})
        seed(name, TScript().Macros({{{order, ev("OnClick")}, {L{command, "THIS", "2"}}}})
                       .Frames(1).Tap(208, 19).Frames(1).Tap(208, 19).Frames(1).Tap(208, 94).Frames(2));
    // The walking character runs into the wall; the wall's and the character's collision
    // events load another character file.
    seed("character_collide_path.bin",
         TScript().Macros({{{wall, ev("OnCollide")}, {L{"%1.Path := %2", kid, "\"b.chr\""}}},
                           {{kid, ev("OnCollide")}, {L{"%1.Path := %2", "THIS", "\"b.chr\""}}}})
             .Frames(8).Frames(8).Collide(kid, wall).Frames(4));
    // The character's end loads another file, then waits for a frame.
    seed("character_end_processloop.bin",
         TScript().Macros({{{kid, ev("OnEnd")}, {L{"%1.Path := %2", "THIS", "\"b.chr\""}, L{"ProcessLoop"}}}})
             .Frames(1).Line({"%1.Pose := %2", kid, "\"Jump\""}).Frames(4).Frames(4));
    // The document's font macro loads another document, then switches to bitmap fonts, while
    // the fonts are rebuilt; and while the first document's font table is read (once a play).
    const char* once = "AppVar $n Number\r\n$n := $n + 1\r\nIf $n = %2\r\n%1.Data := 2\r\nEndIf";
    seed("document_fonts_rebuilt.bin",
         TScript().Macros({{{doc, TScript::Custom(3)}, {L{once, "THIS", "7"}, L{"%1.UseDibFont := 1 - %1.UseDibFont", "THIS"}}}})
             .Frames(1).Fonts().Frames(1).Fonts().Frames(1));
    seed("document_fonts_read.bin",
         TScript().Macros({{{doc, TScript::Custom(3)}, {L{once, "THIS", "1"}}}}).Frames(1).Line({"%1.Data := %2", doc, "1"}).Frames(2));
    // General play: every event busy, containers and the sub scene, keys held over a buried pad,
    // a rename, an application picture across the scene's Empty.
    seed("input.bin", TScript().Macros({{{block, ev("OnClick")}, {L{"Hide %1", "$c"}, L{"Show %1", "THIS"}}},
                                        {{groupKid, ev("OnClick")}, {L{"Bury %1", "$c"}}},
                                        {{order, ev("OnMouseDown")}, {L{"%1.ItemIndex := %2", "THIS", "1"}}}})
                          .Frames(1).Tap(10, 10).Tap(140, 150).Pick(1, 0).Drag(20, 20, 200, 120, 6).Key(0).Key(4)
                          .Frames(3));
    seed("pad_buried_held.bin", TScript().Frames(1).Hold(5, {"Bury %1", pad}).Frames(2));
    seed("rename.bin", TScript().Macros({{{block, ev("OnHide")}, {L{"%1.Name := %2", "THIS", "\"Renamed\""}}}})
                           .Frames(1).Line({"Hide %1", block}).Line({"%1.Name := %2", groupKid, "\"Renamed\""})
                           .Draw(board, block).Frames(2));
    // A macro that buries its own object, waits a frame and buries it again; a sound player
    // buried while it plays, whose stop macro (run as it is freed) buries it again.
    seed("bury_wait_rebury.bin", TScript().Macro({{block, ev("OnEnd")}, {L{"Bury %1"}, L{"ProcessLoop"}, L{"Bury %1"}}})
                                     .Frames(1).Line({"CallOnEnd %1", block}).Frames(3));
    seed("player_freed_playing.bin", TScript().Macros({{{player, TScript::Custom(2)}, {L{"Bury %1"}}}})
                                         .Frames(1).Line({"%1.Active := %2", player, "1"}).Frames(1)
                                         .Line({"Bury %1", player}).Frames(3));
    seed("subscene.bin", TScript().Macros({{{block, ev("OnShow")}, {L{"LoadSubScene \"Sub\""}, L{"ProcessLoop"}, L{"ClearSubScene"}}}})
                             .Line({"Hide %1", block}).Line({"Show %1", block}).Frames(2).Tap(20, 20).Frames(2));
    seed("clean_newfrom.bin", TScript().Macros({{{block, ev("OnEnd")}, {L{"NewFrom %1", "THIS"}, L{"Hide %1", "THIS"}}}})
                                  .Frames(2).Line({"CallOnEnd %1", block}).Clean().Frames(1).Line({"Bury %1", block})
                                  .Frames(2));
}

// The steps both play targets share (fuzz/ScenePlay.h): a rename that makes a parent ring, a
// picture kept across its scene's end, a key pad that goes while its key is held, one seed for
// each variant.
template <class TScript, class FSeed> void StepSeeds(const QString& A, const QString& B, FSeed&& Seed_)
{
    for (uint8_t v : {0, 1})
        Seed_(QStringLiteral("rename_ring_%1.bin").arg(v), TScript().Frames(1).Rename(A, B, v).Frames(2).Tap(10, 10).Frames(1));
    for (uint8_t v : {0, 1, 2})
        Seed_(QStringLiteral("picture_across_%1.bin").arg(v), TScript().Frames(1).KeepPicture(v).Frames(2));
    for (uint8_t v : {0, 1, 2, 3, 4, 5})
        Seed_(QStringLiteral("pad_leaves_%1.bin").arg(v), TScript().Frames(1).PadLeaves(v % 2, v).Frames(2).Key(0).Frames(1));
}

void ScenePlayStepSeeds()
{
    StepSeeds<fuzz::play::TScript>(fuzz::KindObjectName(1), fuzz::KindObjectName(29), [](const QString& Name, const fuzz::play::TScript& S) {
        if (!S.Ok()) std::fprintf(stderr, "seedmaker: sceneplay/%s names what the play scene lacks\n", qPrintable(Name));
        Seed("sceneplay", qPrintable(Name), S.Ok() ? S.Bytes() : QByteArray());
    });
}

void EventsStepSeeds()
{
    StepSeeds<fuzz::events::TScript>(fuzz::KindObjectName(1), fuzz::KindObjectName(29), [](const QString& Name, const fuzz::events::TScript& S) {
        if (!S.Ok()) std::fprintf(stderr, "seedmaker: events/%s names what the events scene lacks\n", qPrintable(Name));
        Seed("events", qPrintable(Name), S.Ok() ? S.Bytes() : QByteArray());
    });
}

// Step lists of the database operations target (fuzz_odfops.cpp decodes them): the first byte
// sizes the follower file, then each step is its kind byte and its arguments.
void OdfOpsSeeds()
{
    Folder("odfops");
    auto steps = [](const char* Name, std::initializer_list<int> Bytes) {
        QByteArray b;
        for (int v : Bytes) b.append(char(v));
        Seed("odfops", Name, b);
    };
    steps("append-edit.bin", {3, 0, 0, 4, 5, 0, 1, 2, 3, 4, 1, 5, 7, 0, 1, 6, 10, 0, 7, 34, 2, 4, 8, 1, 1, 13,
                              0, 0, 5, 2, 0, 0, 4, 3, 10, 11, 12, 0, 2, 1, 9, 1, 2, 2, 25, 2, 1});
    steps("memo.bin", {2, 0, 0, 10, 100, 0, 1, 5, 0, 10, 50, 0, 1, 6, 0, 0, 0, 10, 30, 0, 7, 1, 0, 2, 1, 12,
                       10, 0x20, 0x03, 3, 9, 0, 13});
    steps("memo-limit.bin", {1, 0, 0, 10, 100, 0, 1, 5, 0, 13, 10, 0xD0, 0x07, 1, 6, 0x80});
    steps("find-compact-findnext.bin", {2, 0, 0, 5, 1, 0, 1, 0, 0, 5, 2, 0, 1, 0, 0, 5, 1, 0, 1, 2, 1, 9, 1,
                                        17, 0, 1, 0, 20, 18});
    steps("relate-compact.bin", {3, 0, 0, 5, 2, 0, 1, 0, 0, 5, 4, 0, 1, 22, 1, 2, 1, 9, 1, 20, 2, 1});
    steps("follower-compact.bin", {4, 0, 0, 5, 2, 0, 1, 22, 1, 23, 0, 2, 1});
    steps("index-filter.bin", {2, 0, 0, 4, 2, 1, 0, 1, 0, 0, 4, 2, 0, 1, 1, 0, 0, 4, 1, 2, 1, 14, 0, 0, 2, 1,
                               16, 2, 3, 1, 2, 3, 17, 1, 0, 2, 1, 0, 19, 0, 3, 0, 1, 0, 24, 16, 1, 15, 1, 24,
                               15, 0, 25});
    steps("insert-remove.bin", {1, 1, 5, 9, 0, 1, 10, 40, 0, 1, 3, 0, 1, 0, 5, 8, 0, 1, 2, 2, 21, 20, 1, 0x80,
                                0, 0x85, 13});
    steps("replace.bin", {1, 0, 0, 5, 1, 0, 1, 0, 0, 5, 5, 0, 1, 8, 1, 1, 0, 0, 5, 9, 0, 1, 19, 3, 2, 4, 1, 0,
                          19, 1, 4, 0, 1, 0, 19, 8, 0, 0, 2, 2, 3, 17, 5, 10, 0, 17, 7, 1, 0, 17, 9, 0, 0, 8,
                          46, 53, 45, 30, 16, 6, 44, 9});
    steps("archive-memo.bin", {1, 0, 0, 10, 200, 0, 3, 1, 0, 0, 0, 10, 10, 0, 12, 2, 0, 24, 25, 24});
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: pimoli-seedmaker CORPUS_FOLDER\n");
        return 2;
    }
    Root = QDir(QString::fromLocal8Bit(argv[1]));
    Root.mkpath(QStringLiteral("."));
    RegisterSceneObjectKinds();
    DexSeeds();
    DexBombSeeds();
    FrameSeeds();
    SentenceSeeds();
    QuestionSeeds();
    ComplexSeeds();
    TrackerSeeds();
    FillingSeeds();
    PicMatchSeeds();
    TiledSeeds();
    TiledBombSeeds();
    ResourceSeeds();
    FontSeeds();
    FontBombSeeds();
    FontPackageSeeds();
    FontPackageBombSeeds();
    ObjectSeeds();
    SceneSeeds();
    EntrySeeds();
    TextSeeds();
    ExerciseTextSeeds();
    ExerRecordSeeds();
    ScriptFileSeeds();
    DocumentObjectSeeds();
    SoundSeeds();
    EquationSeeds();
    MarkupSeeds();
    DocFormatSeeds();
    DocumentRangeSeeds();
    DocumentSeeds();
    DocViewSeeds();
    ScenePlaySeeds();
    ScenePlayStepSeeds();
    EventsSeeds();
    EventsStepSeeds();
    VersionReplySeeds();
    AuthoringSeeds();
    OdfOpsSeeds();
    return Failed ? 1 : 0;
}
