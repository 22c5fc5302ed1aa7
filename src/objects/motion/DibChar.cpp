// Animated characters: reading and writing character files, and the gesture player.
#include "objects/motion/DibChar.h"

#include "core/Stream.h"
#include "core/XQContext.h"
#include "core/XQDibObj.h"

#include <QBuffer>
#include <QFile>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>

namespace pimoli {

namespace {

// Only meaningful on a seekable device; CheckFile refuses sequential ones before any of the bounds
// checks below rely on this.
qint64 Remaining(const QIODevice& f) { return f.size() - f.pos(); }

QString ReadNameField(const uint8_t* Field) { return AnsiBufferToString(Field, CharNameSize); }

bool ReadName(QIODevice& f, QString& Name)
{
    uint8_t field[CharNameSize];
    if (!ReadBytes(f, field, sizeof field)) return false;
    Name = ReadNameField(field);
    return true;
}

bool WriteName(QIODevice& f, const QString& Name)
{
    char field[CharNameSize];
    StringToAnsiField(Name, field);
    return WriteBytes(f, field, sizeof field);
}

bool WriteRecordHead(QIODevice& f, uint8_t Style, const QString& Prev, const QString& Next)
{
    return WriteLE<uint8_t>(f, Style) && WriteName(f, Prev) && WriteName(f, Next);
}

bool WriteFrameRecord(QIODevice& f, uint32_t During, int32_t Dx, int32_t Dy, const TDibObject* Picture)
{
    if (!WriteLE(f, During) || !WriteLE(f, Dx) || !WriteLE(f, Dy)) return false;
    return !Picture || Picture->SaveDibExToStream(f, 100) > 0;
}

// The range is tested before seeking because a seek past the end can succeed on a file, and the
// overrun would only show up at a later read.
bool Skip(QIODevice& f, qint64 n) { return n >= 0 && n <= Remaining(f) && f.seek(f.pos() + n); }

// Moves past one DEX image the way TDibObject::LoadFromStream reads it, without decoding it.
bool SkipDex(QIODevice& f)
{
    TDexHeader h{};
    if (!ReadBytes(f, &h, sizeof h)) return false;
    // The two 16-bit header parts are joined into one 32-bit value, Reserved as the high half, so
    // one comparison covers both.
    const uint32_t first = qFromLittleEndian(h.Magic) | (uint32_t(qFromLittleEndian(h.Reserved)) << 16);
    h.ImageSize = qFromLittleEndian(h.ImageSize);
    h.AlphaSize = qFromLittleEndian(h.AlphaSize);
    if (first != DexMagic || h.HeaderSize != DexHeaderSize || h.ImageSize == 0) return false;
    // Both lengths are widened to 64 bits before the addition, so two large 32-bit values cannot
    // wrap round to a small skip that would pass the bounds test.
    if (!Skip(f, qint64(h.ImageSize) + qint64(h.AlphaSize))) return false;
    if (!h.HasFrames) return true;
    // Peeking leaves the position at the start of this block, so LoadFromStream can read the same
    // header again when it turns out to be a frame list.
    const QByteArray peek = f.peek(DexFrameListHeaderSize);
    if (peek.size() < DexFrameListHeaderSize) return false;
    TByteReader p(peek);
    const uint32_t magic = p.Get<uint32_t>();
    p.Skip(8);
    // A block with another magic or size is stepped over by its fixed length, with no entries read
    // after it.
    if (magic != DexFrameListMagic || p.Get<uint16_t>() != DexFrameListHeaderSize) return Skip(f, DexFrameListHeaderSize);
    TDexFrameList frames;
    return frames.LoadFromStream(f) > 0;
}

// Walks one gesture record at Address and checks that every part of it lies inside the file.
bool CheckGestureRecord(QIODevice& f, uint32_t Address, uint32_t Version)
{
    if (!f.seek(Address) || !Skip(f, 1 + 2 * CharNameSize)) return false;
    if (Version >= CharVersion3 && !SkipDex(f)) return false;
    uint16_t count = 0;
    if (!ReadLE(f, count)) return false;
    // A cheap lower bound before the loop: 1000 frames need at least 12000 bytes. Old-layout
    // pictures come on top and are checked one by one below.
    if (qint64(count) * CharFrameHeadSize > Remaining(f)) return false;
    for (int i = 0; i < count; ++i) {
        if (!Skip(f, CharFrameHeadSize)) return false;
        if (Version < CharVersion3 && !SkipDex(f)) return false;
    }
    uint32_t extra = 0;
    return ReadLE(f, extra) && Skip(f, extra);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Frames

TFrameObj::~TFrameObj()
{
    // In the 3.0 layout FDib points at the strip held by the gesture's FImage, shared by its
    // frames, so deleting it here would free it once per frame.
    if (FOldVersion) delete FDib;
}

// With FDuring 3, three ticks return true, true, false: the third is the frame's last. The count
// then stays at 3, and ResetFrames clears it when a gesture loops or plays back. With FDuring 0
// the first tick already returns false.
bool TFrameObj::Action()
{
    ++FCount;
    const bool showing = uint32_t(FCount) < FDuring;
    if (uint32_t(FCount) > FDuring) FCount = 0;
    return showing;
}

// In the 3.0 layout the record ends after its 12 bytes, and FDib keeps the strip that
// TGesture::Load set beforehand. In the old layout a picture follows and this frame becomes its
// owner.
bool TFrameObj::Load(QIODevice& f)
{
    if (!ReadLE(f, FDuring) || !ReadLE(f, FDx) || !ReadLE(f, FDy)) return false;
    if (!FOldVersion) return true;
    // Held by a smart pointer until the read succeeds, so a failed read frees the new picture and
    // leaves FDib as it was.
    auto dib = std::make_unique<TDibObject>(true);
    if (!dib->LoadFromStream(f)) return false;
    if (FOldVersion) delete FDib;
    FDib = dib.release();
    return true;
}

bool TFrameObj::Write(QIODevice& f) const { return WriteFrameRecord(f, FDuring, FDx, FDy, FDib); }

void TFrameObj::Draw(TXQDibContext* ADib, QPointF Pt, QSizeF Scale, float Angle, QPointF CenterPos, QPointF Flip,
                     int Opacity) const
{
    if (!FDib || !ADib) return;
    // Clamped before the narrowing cast, because a negative value such as -1 would turn into
    // 65535.
    const uint16_t op = uint16_t(std::clamp(Opacity, 0, 100));
    if (FOldVersion)
        ADib->DrawScaleRotate(FDib, float(Pt.x()), float(Pt.y()), Scale.width(), Scale.height(), Angle, Flip,
                              CenterPos, op);
    else
        ADib->DrawFrameScaleRotate(FDib, FIndex - 1, float(Pt.x()), float(Pt.y()), float(Scale.width()),
                                   float(Scale.height()), Angle, CenterPos, op, Flip);
}

void TFrameObj::DrawEx(float X, float Y, TXQDibContext* ADib, float ox, float oy, float w, float h, float fx,
                       float fy, int Opacity) const
{
    if (!FDib || !ADib) return;
    const uint16_t op = uint16_t(std::clamp(Opacity, 0, 100));
    if (FOldVersion)
        ADib->DrawDib(FDib, QPointF(X, Y), QPointF(ox, oy), QSizeF(w, h), QPointF(fx, fy), op);
    else
        ADib->DrawFrame(FDib, QPointF(X, Y), FIndex - 1, QPointF(fx, fy), op);
}

// X and Y are relative to the frame's picture. For a strip, PosInFrame first maps them to the
// place of this frame in the sheet, and a point it rejects counts as fully transparent. FIndex
// starts at 1 while the frame list starts at 0.
uint8_t TFrameObj::AlphaAt(int X, int Y) const
{
    if (!FDib) return 0;
    if (FOldVersion) return uint8_t(FDib->AlphaAt(X, Y));
    QPoint p;
    if (!FDib->PosInFrame(QPoint(X, Y), FIndex - 1, 0, false, 1, 1, p)) return 0;
    return uint8_t(FDib->AlphaAt(p.x(), p.y()));
}

// ---------------------------------------------------------------------------------------------
// Index entries

bool TGestureItem::ReadFromStream(QIODevice& f)
{
    uint8_t entry[CharIndexEntrySize];
    if (!ReadBytes(f, entry, sizeof entry)) return false;
    TByteReader r(entry, sizeof entry);
    giName = ReadNameField(entry);
    r.Skip(CharNameSize);
    giAddress = r.Get<uint32_t>();
    giEnableReturn = r.Get<uint8_t>() != 0;
    return true;
}

// Moves the device to the gesture record, so it must not be mixed into the sequential reading of
// index entries; CheckFile reads the whole index first and then calls this.
bool TGestureItem::PreloadInfo(QIODevice& f)
{
    uint8_t style = 0;
    return f.seek(giAddress) && ReadLE(f, style) && ReadName(f, PrevGes) && ReadName(f, NextGes);
}

bool TGestureItem::SaveToStream(QIODevice& f) const
{
    return WriteName(f, giName) && WriteLE(f, giAddress) && WriteLE<uint8_t>(f, giEnableReturn ? 1 : 0);
}

// ---------------------------------------------------------------------------------------------
// Gestures

TGesture::TGesture(TDibCharacter* AParent) : FParent(AParent) {}

TGesture::~TGesture() = default;

bool TGesture::Load(QIODevice& f, uint32_t AVersion)
{
    // FCurrent and FDrawing point into FFrames, so they are cleared along with it and a failed
    // load leaves no dangling pointer behind.
    FFrames.clear();
    FCurrent = FDrawing = nullptr;
    FImage.reset();
    if (!ReadLE(f, FStyle) || !ReadName(f, FPrevGes) || !ReadName(f, FNextGes)) return false;
    // The strip comes before the frame count in the record, and it must exist before the loop
    // because each frame borrows a pointer to it.
    if (AVersion >= CharVersion3) {
        FImage = std::make_unique<TDibObject>(true);
        if (!FImage->LoadFromStream(f)) return false;
    }
    uint16_t count = 0;
    // Testing the count against the bytes left keeps a false count from driving the reservation
    // and the loop.
    if (!ReadLE(f, count) || qint64(count) * CharFrameHeadSize > Remaining(f)) return false;
    FFrames.reserve(count);
    for (int i = 0; i < count; ++i) {
        auto frame = std::make_unique<TFrameObj>();
        frame->FOldVersion = AVersion < CharVersion3;
        // Set before Load, which leaves FDib alone in the 3.0 layout.
        if (!frame->FOldVersion) frame->FDib = FImage.get();
        frame->FIndex = i + 1;
        if (!frame->Load(f)) {
            FFrames.clear();
            return false;
        }
        FFrames.push_back(std::move(frame));
    }
    uint32_t extra = 0;
    // The extra bytes are not used, but a length running past the end still refuses the gesture,
    // and the frames already read are dropped.
    if (!ReadLE(f, extra) || !Skip(f, extra)) {
        FFrames.clear();
        return false;
    }
    return true;
}

bool TGesture::Write(QIODevice& f) const
{
    if (!WriteRecordHead(f, FStyle, FPrevGes, FNextGes) || !WriteLE(f, uint16_t(FFrames.size()))) return false;
    for (const auto& frame : FFrames)
        if (!frame->Write(f)) return false;
    return true;
}

// Only rewinds to the first frame; direction, flags and frame counts stay as they are. FDrawing is
// set too, so there is something to draw before the first tick. Without frames both pointers are
// null and Action returns false at once.
void TGesture::Start()
{
    FCurrentIndex = 0;
    FCurrent = FDrawing = Frame(0);
}

// Goes further than Start: a permanent gesture that was last played backwards or told to stop must
// run forwards again when it is reused.
void TGesture::Reset()
{
    FCurrentIndex = 0;
    FOrientation = 1;
    FMustStop = FReturning = false;
    FDx = FDy = 0;
    FEnableReposition = true;
    FCurrent = FDrawing = Frame(0);
}

void TGesture::ResetFrames()
{
    for (auto& frame : FFrames) frame->FCount = 0;
    FEnableReposition = true;
}

// A gesture that has run out has a null FCurrent and an index outside the list, so playing back
// needs a new starting point. One interrupted halfway keeps its place and goes back from there.
void TGesture::FromLastWhenEnded()
{
    ResetFrames();
    if (!FCurrent) {
        FCurrentIndex = FrameCount() - 1;
        FCurrent = Frame(FCurrentIndex);
    }
}

void TGesture::Return()
{
    FromLastWhenEnded();
    FOrientation = -1;
    // FMustStop keeps Action from restarting a looping gesture once the index drops below 0.
    // FReturning tells Step not to report the end and DoAction not to return a second time.
    FMustStop = true;
    FReturning = true;
}

// Runs back to the first frame within one call. Afterwards FCurrent is null, so the gesture counts
// as ended, while FDrawing stays on frame 0. FDx and FDy are left as they were.
void TGesture::FastReturn()
{
    FromLastWhenEnded();
    while (FCurrent) {
        FDrawing = FCurrent;
        FCurrent->Action();
        --FCurrentIndex;
        FCurrent = Frame(FCurrentIndex);
    }
}

bool TGesture::Action()
{
    if (!FCurrent) return false;
    // FDrawing is the frame shown for this tick, FCurrent the one to be timed next. When the last
    // frame runs out FCurrent becomes null, but FDrawing still gives Draw a picture.
    FDrawing = FCurrent;
    FDx = FDy = 0;
    // The frame's Action runs first, so its count advances in either mode. With FMinimumSpeed set,
    // the gesture moves on at every tick whatever the display time.
    if (FCurrent->Action() && !FParent->FMinimumSpeed) return true;
    // The offset is set only on the tick that finishes a frame, and Step applies it at the start
    // of the next tick. An offset of 10 at scale 0.5 moves the character by 5, or by -5 when
    // playing backwards.
    FDx = float(FCurrent->FDx * FParent->FScale.width());
    FDy = float(FCurrent->FDy * FParent->FScale.height());
    if (FOrientation < 1) {
        FDx = -FDx;
        FDy = -FDy;
    }
    FCurrentIndex += FOrientation;
    FCurrent = Frame(FCurrentIndex);
    // Only styles 1 and 2 restart. Ping-pong begins again on the frame where it turned, so three
    // frames run as 0 1 2 2 1 0 0 1; a loop runs as 0 1 2 0 1 2. Counts are cleared so each frame
    // gets its full time again.
    if (!FCurrent && (FStyle == 1 || FStyle == 2) && !FMustStop && !FFrames.empty()) {
        ResetFrames();
        if (FStyle == 1) {
            FOrientation = -FOrientation;
            FCurrentIndex = FOrientation > 0 ? 0 : FrameCount() - 1;
        } else {
            FCurrentIndex = 0;
        }
        FCurrent = Frame(FCurrentIndex);
    }
    // The handler receives the 1-based number of the frame that comes next, not of the one in
    // FDrawing.
    if (FCurrent && FParent->OnCharAction) FParent->OnCharAction(FParent, FCurrent->FIndex);
    return FCurrent != nullptr;
}

void TGesture::Draw(TXQDibContext* ADib, QPointF Pt, QSizeF Scale, float Angle, QPointF CenterPos, QPointF Flip,
                    int Opacity) const
{
    if (FDrawing) FDrawing->Draw(ADib, Pt, Scale, Angle, CenterPos, Flip, Opacity);
}

void TGesture::DrawEx(float X, float Y, TXQDibContext* ADib, float ox, float oy, float w, float h, float fx, float fy,
                      int Opacity) const
{
    if (FDrawing) FDrawing->DrawEx(X, Y, ADib, ox, oy, w, h, fx, fy, Opacity);
}

uint8_t TGesture::AlphaAt(int X, int Y) const { return FDrawing ? FDrawing->AlphaAt(X, Y) : 0; }

// ---------------------------------------------------------------------------------------------
// Whole files

bool WriteCharacterFile(QIODevice& f, const QString& AName, QSize ADimension,
                        const std::vector<TCharGestureSource>& AGestures, uint32_t AVersion)
{
    if (AVersion != CharVersion1 && AVersion != CharVersion2 && AVersion != CharVersion3) return false;
    if (AGestures.size() > 0xFFFF) return false;
    // The records first, so that the index can name where each one went.
    QByteArray records;
    QBuffer rec(&records);
    rec.open(QIODevice::WriteOnly);
    // Addresses count from the start of the file, so f should stand at position 0. With two
    // gestures the index ends at 54 + 42 = 96, which is the address of the first record.
    const uint32_t base = CharHeaderSize + CharIndexEntrySize * uint32_t(AGestures.size());
    std::vector<uint32_t> addresses;
    for (const TCharGestureSource& g : AGestures) {
        addresses.push_back(base + uint32_t(rec.pos()));
        if (!WriteRecordHead(rec, g.Style, g.PrevGes, g.NextGes)) return false;
        const bool strip = AVersion >= CharVersion3;
        // A save result of 0 is taken as failure. Nothing has gone to f at this point, so a
        // missing or unwritable picture leaves the target untouched.
        if (strip && (!g.Strip || g.Strip->SaveDibExToStream(rec, 100) == 0)) return false;
        if (g.Frames.size() > 0xFFFF || !WriteLE(rec, uint16_t(g.Frames.size()))) return false;
        for (const TCharFrameSource& fr : g.Frames) {
            if (!strip && !fr.Picture) return false;
            if (!WriteFrameRecord(rec, fr.During, fr.Dx, fr.Dy, strip ? nullptr : fr.Picture)) return false;
        }
        if (!WriteLE(rec, g.ExtraLength)) return false;
        if (g.ExtraLength && !WriteBytes(rec, QByteArray(qsizetype(g.ExtraLength), '\0').constData(), g.ExtraLength))
            return false;
    }
    TCharFileHeader h{};
    StringToAnsiField(QString::fromLatin1(CharIdentifier), h.cfhIdentifier);
    StringToAnsiField(AName, h.cfhName);
    QByteArray head;
    TByteWriter w(head);
    w.Write(h.cfhIdentifier, sizeof h.cfhIdentifier);
    w.Put<uint32_t>(AVersion);
    w.Write(h.cfhName, sizeof h.cfhName);
    // Must equal the real length of the file, since CheckFile compares it with the size of the
    // device.
    w.Put<uint32_t>(base + uint32_t(records.size()));
    w.Put<int32_t>(ADimension.width());
    w.Put<int32_t>(ADimension.height());
    w.Put<uint32_t>(CharHeaderSize);
    w.Put<uint16_t>(uint16_t(AGestures.size()));
    if (!WriteBytes(f, head.constData(), head.size())) return false;
    for (size_t i = 0; i < AGestures.size(); ++i) {
        TGestureItem item;
        item.giName = AGestures[i].Name;
        item.giAddress = addresses[i];
        item.giEnableReturn = AGestures[i].EnableReturn;
        if (!item.SaveToStream(f)) return false;
    }
    return WriteBytes(f, records.constData(), records.size());
}

QByteArray CharacterFileBytes(const QString& AName, QSize ADimension, const std::vector<TCharGestureSource>& AGestures,
                              uint32_t AVersion)
{
    QByteArray bytes;
    QBuffer out(&bytes);
    out.open(QIODevice::WriteOnly);
    // An empty array is the sign of failure; a valid file has at least its header.
    if (!WriteCharacterFile(out, AName, ADimension, AGestures, AVersion)) return {};
    return bytes;
}

// ---------------------------------------------------------------------------------------------
// The player

TDibCharacter::~TDibCharacter()
{
    // Must come first: it reads the Permanent flag through FGesture, which may point into
    // FResGesture or FPermanentGestures, freed below.
    FreeCurrentGesture();
    FCommands.clear();
    FResGesture.reset();
    FPermanentGestures.clear();
    FGestures.clear();
}

// The handler may start, replace or end gestures, so callers have to look at FGesture again after
// this returns.
void TDibCharacter::Notify(int Code)
{
    if (OnNotify) OnNotify(this, Code);
}

bool TDibCharacter::LoadFromFile(const QString& Filename)
{
    auto file = std::make_unique<QFile>(Filename);
    if (!file->open(QIODevice::ReadOnly)) {
        // A file that cannot be opened also unloads the previous character, the same result as a
        // file refused by LoadFromDevice.
        FActive = false;
        FStream.reset();
        ClearGestures();
        FHeader = TCharFileHeader{};
        return false;
    }
    return LoadFromDevice(std::move(file));
}

bool TDibCharacter::LoadFromDevice(std::unique_ptr<QIODevice> Device)
{
    FActive = false;
    FStream = std::move(Device);
    ClearGestures();
    FCommands.clear();
    FCurCommand.clear();
    FCurCommandIdx = 0;
    if (!CheckFile()) {
        // Nothing of a refused file is kept, its gesture count included.
        ClearGestures();
        FHeader = TCharFileHeader{};
        return false;
    }
    // Loaded before the first Step, which ticks the rest gesture because nothing is playing yet. A
    // file without a rest pose is still accepted; there is just nothing to draw until a gesture
    // starts.
    LoadRestGesture();
    Step();
    FActive = true;
    return true;
}

// Gestures are read later by address, so the device must be able to seek. The full check here also
// lets the rest of the class treat an index entry as pointing to a well-formed record.
bool TDibCharacter::CheckFile()
{
    if (!FStream || !FStream->isReadable() || FStream->isSequential() || !FStream->seek(0)) return false;
    uint8_t head[CharHeaderSize];
    if (!ReadBytes(*FStream, head, sizeof head)) return false;
    TByteReader r(head, sizeof head);
    r.Read(FHeader.cfhIdentifier, sizeof FHeader.cfhIdentifier);
    FHeader.cfhVersion = r.Get<uint32_t>();
    r.Read(FHeader.cfhName, sizeof FHeader.cfhName);
    FHeader.cfhFilesize = r.Get<uint32_t>();
    FHeader.cfhDimensionCx = r.Get<int32_t>();
    FHeader.cfhDimensionCy = r.Get<int32_t>();
    FHeader.cfhOffset = r.Get<uint32_t>();
    FHeader.cfhGesCount = r.Get<uint16_t>();
    if (AnsiBufferToString(FHeader.cfhIdentifier) != QLatin1String(CharIdentifier)) return false;
    const uint32_t v = FHeader.cfhVersion;
    if (v != CharVersion1 && v != CharVersion2 && v != CharVersion3) return false;
    if (FStream->size() != qint64(FHeader.cfhFilesize)) return false;
    const qint64 size = FStream->size();
    // Tested before any entry is created: three gestures need 54 + 63 = 117 bytes.
    if (CharHeaderSize + qint64(FHeader.cfhGesCount) * CharIndexEntrySize > size) return false;
    for (int i = 0; i < FHeader.cfhGesCount; ++i) {
        auto item = std::make_unique<TGestureItem>();
        if (!item->ReadFromStream(*FStream)) return false;
        FGestures.push_back(std::move(item));
    }
    // Several index entries may share one record. Each entry needs the names from it, but the
    // costly walk through the pictures is done once per address.
    std::set<uint32_t> checked;
    for (auto& item : FGestures) {
        if (!item->PreloadInfo(*FStream)) return false;
        if (checked.insert(item->giAddress).second && !CheckGestureRecord(*FStream, item->giAddress, v))
            return false;
    }
    return true;
}

// Gestures are read from the device on demand, so after Close this returns null and only the rest
// pose and permanent gestures can still start. Whether a gesture can return comes from its index
// entry, not from its record.
std::unique_ptr<TGesture> TDibCharacter::ReadGesture(const TGestureItem* Item)
{
    if (!FStream || !FStream->isOpen() || !FStream->seek(Item->giAddress)) return nullptr;
    auto g = std::make_unique<TGesture>(this);
    if (!g->Load(*FStream, FHeader.cfhVersion)) return nullptr;
    g->FCanReturn = Item->giEnableReturn;
    g->GestureName = Item->giName;
    return g;
}

int TDibCharacter::IndexOfGesture(const QString& Name) const
{
    for (size_t i = 0; i < FGestures.size(); ++i)
        if (FGestures[i]->giName.compare(Name, Qt::CaseInsensitive) == 0) return int(i);
    return -1;
}

void TDibCharacter::FreeCurrentGesture()
{
    // Gestures marked Permanent belong to FResGesture or FPermanentGestures; any other is owned by
    // this raw pointer alone.
    if (FGesture && !FGesture->Permanent) delete FGesture;
    FGesture = nullptr;
    ++FGeneration;
}

// Finds the gesture in memory or reads it, and makes it the current command. The result belongs to
// the caller only when its Permanent flag is false. The rest pose is always the shared
// FResGesture, which is null if the file has none.
TGesture* TDibCharacter::AcquireGesture(TGestureItem* Item, int Index)
{
    if (Item->giName.compare(QLatin1String(RestPoseName), Qt::CaseInsensitive) == 0) {
        if (FResGesture) FResGesture->FMustStop = false;
        FCurCommand = QLatin1String(RestPoseName);
        FCurCommandIdx = 0;
        return FResGesture.get();
    }
    TGesture* g = nullptr;
    for (auto& p : FPermanentGestures)
        if (p->GestureName.compare(Item->giName, Qt::CaseInsensitive) == 0) {
            g = p.get();
            g->Reset();
            break;
        }
    if (!g) g = ReadGesture(Item).release();
    if (!g) return nullptr;
    FCurCommand = Item->giName;
    FCurCommandIdx = Index;
    return g;
}

// When the wanted gesture names a lead-in that is not the current command, the lead-in is started
// instead. With C led in by B, asking for C starts B; C is not queued here and needs a later
// start, such as through B's FNextGes.
bool TDibCharacter::StartGesture(const QString& Name)
{
    FActive = false;
    int idx = IndexOfGesture(Name);
    // Lead-ins are followed until one is the current command; a chain that comes back to an entry
    // already passed starts the entry it came back from.
    std::vector<bool> passed(FGestures.size(), false);
    for (;;) {
        if (idx < 0 || idx >= FHeader.cfhGesCount || idx >= int(FGestures.size())) return false;
        const TGestureItem* item = FGestures[size_t(idx)].get();
        if (item->PrevGes.isEmpty() || item->PrevGes == FCurCommand) break;
        passed[size_t(idx)] = true;
        const int prev = IndexOfGesture(item->PrevGes);
        // If A is led in by B and B by A, a start of A marks A, moves to B, finds A already passed
        // and starts B. Without the marks the loop would not end.
        if (prev >= 0 && passed[size_t(prev)]) break;
        idx = prev;
    }
    TGesture* g = AcquireGesture(FGestures[size_t(idx)].get(), idx);
    if (!g) return false;
    // The old gesture is freed only after the new one has been obtained, so a failed read leaves
    // it in place. The two can be the same object when a rest or permanent gesture is started
    // again.
    if (g != FGesture) FreeCurrentGesture();
    FGesture = g;
    // Counted even when the same object restarts, so that Step can tell a restart from no change.
    ++FGeneration;
    g->Start();
    FActive = true;
    return true;
}

bool TDibCharacter::ReturnToGesture(const QString& Name)
{
    FActive = false;
    const int idx = IndexOfGesture(Name);
    TGesture* g = idx >= 0 ? AcquireGesture(FGestures[size_t(idx)].get(), idx) : nullptr;
    if (!g) {
        FActive = true;
        return false;
    }
    if (g != FGesture) FreeCurrentGesture();
    FGesture = g;
    ++FGeneration;
    // A gesture just read has no FCurrent yet, so Return begins on its last frame and plays it
    // backwards.
    g->Return();
    FActive = true;
    return true;
}

// A gesture without a lead-in plays itself back. One with a lead-in is replaced at once by that
// lead-in running backwards, and FCurCommand becomes the lead-in's name.
bool TDibCharacter::ReturnCurrent()
{
    FCurCommand.clear();
    FCurCommandIdx = 0;
    if (!FGesture) return false;
    if (FGesture->FPrevGes.isEmpty()) {
        FGesture->Return();
        return true;
    }
    // Copied because ReturnToGesture can delete the gesture that holds the string.
    const QString prev = FGesture->FPrevGes;
    return ReturnToGesture(prev);
}

// Rest poses waiting in front of other commands are dropped: RestPose, RestPose, Wave starts Wave
// straight away, while a lone RestPose is played.
void TDibCharacter::PlayNextCommand()
{
    while (FCommands.size() > 1 && FCommands.first().compare(QLatin1String(RestPoseName), Qt::CaseInsensitive) == 0)
        FCommands.removeFirst();
    if (FCommands.isEmpty()) return;
    const QString name = FCommands.takeFirst();
    StartGesture(name);
}

// FBoundary is a single x limit for both directions. At x 95 with the limit at 100, a dx of 10 is
// refused and the position stays at 95, y included. A limit behind the walk stops it at the first
// step. A true result means the playing gesture may have changed or gone.
bool TDibCharacter::MoveBy(float dx, float dy)
{
    if ((dx > 0 && FPos.x() + dx > FBoundary) || (dx < 0 && FPos.x() + dx < FBoundary)) {
        Play(QLatin1String(RestPoseName), false);
        Notify(CharNotifyBoundary);
        return true;
    }
    FPos += QPointF(dx, dy);
    return false;
}

bool TDibCharacter::Step()
{
    if (!FGesture) {
        if (FResGesture) FResGesture->Action();
        return true;
    }
    // Applies the offset left by the previous tick. After a stop at the boundary, whichever
    // gesture now plays no longer moves the character until Reset or ResetFrames allows it again.
    // FGesture is tested once more because MoveBy can replace or free it.
    if (FGesture->FEnableReposition && MoveBy(FGesture->FDx, FGesture->FDy) && FGesture)
        FGesture->FEnableReposition = false;
    Notify(CharNotifyStep);
    if (!FGesture) return false;
    if (FGesture->Action()) return true;
    if (!FGesture->FReturning) {
        // A count is compared rather than the pointer, since a restarted permanent gesture keeps
        // its address and a new one could be given the address of the old.
        const unsigned generation = FGeneration;
        Notify(CharNotifyEnded);
        // A gesture the handler started (or a rest it asked for) stands; the ended one is gone.
        if (generation != FGeneration) return FGesture != nullptr;
    }
    // A waiting command goes first: the true result keeps DoAction from returning the ended
    // gesture or following its FNextGes.
    if (!FCommands.isEmpty()) {
        PlayNextCommand();
        return true;
    }
    return false;
}

void TDibCharacter::DoAction()
{
    if (!FActive) return;
    FJustAction = Step();
    // The gesture has run out. If it may return and has not done so yet, ReturnCurrent sets it or
    // its lead-in playing backwards; otherwise it is freed and the next one is chained.
    if (!FJustAction && FGesture) {
        // A gesture whose lead-in cannot be played back ends as one that cannot return.
        if (FGesture->FReturning || !FGesture->FCanReturn || !ReturnCurrent()) {
            // Must be read before the gesture is freed. A chained name in the gesture replaces a
            // NextGesture set from outside.
            if (!FGesture->FNextGes.isEmpty()) NextGesture = FGesture->FNextGes;
            FreeCurrentGesture();
            if (!NextGesture.isEmpty()) {
                const QString next = NextGesture;
                Play(next, false);
                NextGesture.clear();
            }
        }
    }
    if (!FGesture) {
        // While idle the current command is the rest pose, so Play with the name of the gesture
        // that just ended is not ignored as already playing.
        FCurCommand = QLatin1String(RestPoseName);
        FCurCommandIdx = 0;
        if (FResGesture) FResGesture->FMustStop = false;
    }
}

// With Wait the command joins the queue and starts at once only if nothing plays. Without it the
// queue is emptied, and a gesture that can return plays back first, with the command queued behind
// it; one that cannot is replaced immediately.
void TDibCharacter::Play(const QString& Command, bool Wait)
{
    if (Command.compare(FCurCommand, Qt::CaseInsensitive) == 0) return;
    if (Wait) {
        FCommands.append(Command);
        if (!FGesture) PlayNextCommand();
        return;
    }
    FCommands.clear();
    if (FGesture) {
        // Ends a looping gesture at its next turn even when ReturnCurrent fails below, so the
        // queued command still gets its turn.
        FGesture->FMustStop = true;
        if (FGesture->FCanReturn && FReturnable) {
            ReturnCurrent();
            FCommands.append(Command);
        } else {
            StartGesture(Command);
        }
    } else {
        StartGesture(Command);
    }
}

// Skips the playing back and leaves the queue as it is, but StartGesture still puts a lead-in
// first.
void TDibCharacter::ForcePlay(const QString& Command)
{
    if (Command.compare(FCurCommand, Qt::CaseInsensitive) != 0) StartGesture(Command);
}

void TDibCharacter::Return()
{
    if (FGesture) {
        if (FGesture->FCanReturn) {
            ReturnCurrent();
        } else {
            // A gesture that cannot play back is dropped on the spot, and the rest pose is read
            // anew to begin at its first frame.
            FreeCurrentGesture();
            LoadRestGesture();
        }
    }
    FCurCommand.clear();
    FCurCommandIdx = 0;
}

// If the rest pose is missing or cannot be read, the one already in memory stays.
void TDibCharacter::LoadRestGesture()
{
    const int idx = IndexOfGesture(QLatin1String(RestPoseName));
    if (idx < 0) return;
    std::unique_ptr<TGesture> g = ReadGesture(FGestures[size_t(idx)].get());
    if (!g) return;
    g->FCanReturn = true;
    g->GestureName = QLatin1String(RestPoseName);
    // Marks the gesture as owned by FResGesture, so FreeCurrentGesture does not delete it when it
    // is played as a command.
    g->Permanent = true;
    g->Start();
    // FGesture may be the old rest pose, which the assignment below deletes, so it is detached
    // first.
    if (FGesture == FResGesture.get()) FGesture = nullptr;
    FResGesture = std::move(g);
    FCurCommand = QLatin1String(RestPoseName);
    FCurCommandIdx = 0;
}

void TDibCharacter::ClearGestures()
{
    FreeCurrentGesture();
    FResGesture.reset();
    FGestures.clear();
    FPermanentGestures.clear();
}

void TDibCharacter::CreatePermanetGestures(const QString& ANames)
{
    // The playing gesture outlives the list it came from: it becomes an ordinary gesture, freed
    // when it is replaced.
    for (auto& p : FPermanentGestures)
        if (p.get() == FGesture) {
            // The released entry stays in the list as a null pointer until the clear that follows.
            p.release()->Permanent = false;
        }
    FPermanentGestures.clear();
    if (ANames.trimmed().isEmpty()) return;
    // Names already held and gestures that cannot be read are passed over silently, so the list
    // may end up shorter than the request.
    auto add = [this](int idx) {
        const TGestureItem* item = FGestures[size_t(idx)].get();
        for (auto& p : FPermanentGestures)
            if (p->GestureName.compare(item->giName, Qt::CaseInsensitive) == 0) return;
        std::unique_ptr<TGesture> g = ReadGesture(item);
        if (!g) return;
        g->Permanent = true;
        FPermanentGestures.push_back(std::move(g));
    };
    for (const QString& part : ANames.split(QLatin1Char(','))) {
        const int idx = IndexOfGesture(part.trimmed());
        if (idx < 0) continue;
        add(idx);
        // Lead-in and chained gestures are loaded too, one level deep, so moving into and out of a
        // named gesture needs no reading from the device. Their own related gestures are not
        // followed.
        for (const QString& related : {FGestures[size_t(idx)]->PrevGes, FGestures[size_t(idx)]->NextGes}) {
            if (related.isEmpty()) continue;
            const int r = IndexOfGesture(related);
            if (r >= 0) add(r);
        }
    }
}

TGestureItem* TDibCharacter::GetGestureInfo(int i) const
{
    return i >= 0 && i < int(FGestures.size()) ? FGestures[size_t(i)].get() : nullptr;
}

QString TDibCharacter::GetGestureName(int Index) const
{
    const TGestureItem* item = GetGestureInfo(Index);
    return item ? item->giName : QString();
}

// Read from the device each time, because the index keeps only names and addresses. A bad index or
// a closed device gives 0, the same value as a gesture that plays once.
int TDibCharacter::GetGestureStyle(int Index) const
{
    const TGestureItem* item = GetGestureInfo(Index);
    uint8_t style = 0;
    if (!item || !FStream || !FStream->isOpen() || !FStream->seek(item->giAddress) || !ReadLE(*FStream, style))
        return 0;
    return style;
}

bool TDibCharacter::IsRepeating() const { return FGesture && (FGesture->FStyle == 1 || FGesture->FStyle == 2); }

// What is in memory goes on playing; a gesture that still has to be read can no longer start.
void TDibCharacter::Close()
{
    if (FStream) FStream->close();
}

void TDibCharacter::WalkTo(int X, int Y, float StepX, float StepY)
{
    FWalkTo = QPoint(X, Y);
    FStepX = StepX;
    FStepY = StepY;
}

void TDibCharacter::StopWalking() { FStepX = FStepY = 0; }

int TDibCharacter::Width() const { return RoundInt(FHeader.cfhDimensionCx * FScale.width()); }
int TDibCharacter::Height() const { return RoundInt(FHeader.cfhDimensionCy * FScale.height()); }

void TDibCharacter::SetScaleX(float Value)
{
    if (Value == FScale.width()) return;
    // Kept between 0.01 and 5, so 0 becomes 0.01 and 7 becomes 5. The height copies the clamped
    // value, not the raw one.
    FScale.setWidth(std::clamp(Value, 0.01f, 5.0f));
    if (FProportional) FScale.setHeight(FScale.width());
}

void TDibCharacter::SetScaleY(float Value)
{
    if (Value == FScale.height()) return;
    FScale.setHeight(std::clamp(Value, 0.01f, 5.0f));
    if (FProportional) FScale.setWidth(FScale.height());
}

void TDibCharacter::SetProportional(bool Value)
{
    FProportional = Value;
    // Turning this on takes the width as the common scale, and a different height is lost.
    if (Value) FScale.setHeight(FScale.width());
}

void TDibCharacter::Draw(float X, float Y, TXQDibContext* ADib)
{
    if (TGesture* g = CurrentGesture()) g->Draw(ADib, QPointF(X, Y), FScale, FAngle, FCenterPos, FFlip, Opacity);
}

void TDibCharacter::DrawOn(TXQDibContext* ADib) { Draw(float(FPos.x()), float(FPos.y()), ADib); }

// Uses the caller's geometry and opacity; the character's own position, scale, angle, flip and
// Opacity play no part.
void TDibCharacter::DrawExOn(float X, float Y, TXQDibContext* ADib, float ox, float oy, float w, float h, float fx,
                             float fy, int AOpacity)
{
    if (TGesture* g = CurrentGesture()) g->DrawEx(X, Y, ADib, ox, oy, w, h, fx, fy, AOpacity);
}

// The point is passed on as it is, with no position, scale, angle or flip taken off, so the caller
// must convert screen coordinates first.
uint8_t TDibCharacter::AlphaAt(int X, int Y) const
{
    const TGesture* g = CurrentGesture();
    return g ? g->AlphaAt(X, Y) : 0;
}

} // namespace pimoli
