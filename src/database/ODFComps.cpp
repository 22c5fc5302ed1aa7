// Database component and the memo readers by field name.
#include "database/ODFComps.h"

#include "core/PathAlias.h"
#include "core/WorkLimits.h"
#include "core/XQDibObj.h"
#include "database/ODFProcs.h"
#include <QFileInfo>

namespace pimoli {

namespace {

// Memo styles read here.
enum : uint8_t { msText = 1, msFmtText = 2, msBitmap = 3, msData = 4, msJPEG = 5, msUnicode = 7, msDEX = 9,
                 msCFText = 10, msPNG = 12 };

// The gate for the memo readers here: nil for no file, a file in a state other than 0, an unknown
// name or a field that is not a memo.
const TStructItem* MemoFieldOf(const TODFFile* ODF, const QString& AName)
{
    const TStructItem* f = ODF && ODF->State() == 0 ? ODF->GetStructOfName(AName) : nullptr;
    return f && f->FieldType() == ftMemo ? f : nullptr;
}

QString EightBitText(const QByteArray& Data)
{
    // Each byte up to the first NUL is the character of the same code; memos have no length cap.
    const qsizetype n = Data.indexOf('\0');
    // Bytes 41 42 00 43 read as "AB"; without a NUL the whole block is the text.
    return QString::fromLatin1(Data.constData(), n < 0 ? Data.size() : n);
}

QString WideText(const QByteArray& Data)
{
    const auto* p = reinterpret_cast<const char16_t*>(Data.constData());
    // An odd last byte is dropped: 7 bytes hold 3 characters. The loop below tests the count
    // before it reads, so a block without a closing zero is not overrun.
    const qsizetype units = Data.size() / 2;
    qsizetype n = 0;
    while (n < units && p[n]) ++n;
    return QString(reinterpret_cast<const QChar*>(p), n);
}

// True means the current record may be read, not that the move took place. With 10 records, N 0 or
// 11 stays put and answers true, while a refused move to 5 answers false.
bool GoRecord(TODFObj* ODF, int N)
{
    if (!ODF || !ODF->Active() || !ODF->ODF()) return false;
    TODFFile* file = ODF->ODF();
    // A position beyond the records leaves the current one; a refused write-back reads nothing.
    return N < 1 || file->Go(uint32_t(N)) || uint32_t(N) > file->Reccount();
}

} // namespace

TODFObj::TODFObj(QObject* AOwner) : QObject(AOwner) {}

TODFObj::~TODFObj() = default;

QString TODFObj::Stored(const QString& Name) const
{
    // With an alias set, data\pics\a.odf is kept as a.odf, since the alias supplies the folder.
    // Backslashes are turned first because QFileInfo splits at them only on Windows.
    return FAlias && !Name.isEmpty() ? QFileInfo(QString(Name).replace(QChar('\\'), QChar('/'))).fileName() : Name;
}

QString TODFObj::FullPath(const QString& Name) const
{
    return FAlias ? FAlias->GetFullPath(Name) : Name;
}

void TODFObj::Close()
{
    // Names and modes stay, so SetActive(true) can open the same file again.
    FODF.reset();
    FActive = false;
}

// The file holds copies of the handlers, so this runs after each change of a handler and for each
// new file.
void TODFObj::CopyEvents()
{
    if (!FODF) return;
    FODF->OnStringIndex = FOnStringIndex;
    FODF->OnNumberIndex = FOnNumberIndex;
    FODF->OnStrComp = FOnStrComp;
    FODF->OnStrNearComp = FOnStrNearComp;
}

void TODFObj::Open()
{
    // The old file goes first: while still open it could stand in the way of an exclusive open of
    // the same name.
    FODF.reset();
    uint16_t mode = FMode == TODFOpenMode::omReadWrite ? 2 : 0;
    switch (FShare) {
    case TODFShareMode::osExclusive: mode |= fmShareExclusive; break;
    case TODFShareMode::osDenyWrite: mode |= fmShareDenyWrite; break;
    case TODFShareMode::osDenyNone: mode |= fmShareDenyNone; break;
    default: break; // compat and deny-read share with everybody
    }
    const QString path = FullPath(FFilename);
    // A missing file ends here, before a TODFFile is made for it.
    if (!QFileInfo::exists(path)) {
        FActive = false;
        return;
    }
    auto file = std::make_unique<TODFFile>(path, mode);
    // A file that did not open well stays in the local pointer and is freed on return, so FODF
    // holds only one whose state is 0.
    if (file->State() == 0) FODF = std::move(file);
    if (FODF) {
        // An archived file turns the component's own mode to read, and the mode stays so for later
        // opens.
        if (FODF->Archived()) FMode = TODFOpenMode::omRead;
        if (!FIdxFile.isEmpty()) FODF->SetIndex(FullPath(FIdxFile), FIndexInMemory);
        CopyEvents();
    }
    FActive = FODF != nullptr;
}

void TODFObj::SetFilename(const QString& Value)
{
    if (Value == FFilename) return;
    // An inactive component only remembers the name. An active one opens the new file at once, and
    // an empty name closes it.
    FFilename = Stored(Value);
    if (FFilename.isEmpty()) Close();
    else if (FActive) Open();
}

bool TODFObj::SetIndexFilename(const QString& Value)
{
    if (Value == FIdxFile) return true;
    const QString name = Stored(Value);
    // The file is asked before the name is stored, so a refusal changes nothing here. Without an
    // open file, the name waits for the next Open.
    if (FODF && !name.isEmpty() && !FODF->SetIndex(FullPath(name), FIndexInMemory)) return false;
    FIdxFile = name;
    return true;
}

void TODFObj::SetActive(bool Value)
{
    if (Value == FActive) return;
    // Activating without a file name closes instead, so Active stays false.
    if (Value && !FFilename.isEmpty()) Open();
    else Close();
}

void TODFObj::SetOpenMode(TODFOpenMode Value)
{
    if (Value == FMode) return;
    FMode = Value;
    // Open may set the mode back to read for an archived file, so OpenMode can differ from Value
    // afterwards.
    if (FActive) Open();
}

void TODFObj::SetShareMode(TODFShareMode Value)
{
    if (Value == FShare) return;
    FShare = Value;
    if (FActive) Open();
}

void TODFObj::SetAlias(TPathAlias* Value)
{
    if (Value == FAlias.data()) return;
    FAlias = Value;
    // Taking the alias away leaves the open file and the stored names alone; only later opens use
    // the name without a folder.
    if (!Value) return;
    FFilename = Stored(FFilename);
    // The same name may lie in another folder under the new alias.
    if (FActive) Open();
}

void TODFObj::SetODF(std::unique_ptr<TODFFile> Value)
{
    // Were the pointer not released, Value would free the file on return while FODF still held it.
    if (Value.get() == FODF.get()) {
        (void)Value.release(); // already ours
        return;
    }
    FODF = std::move(Value);
    // A file in another state is still owned and can be reached through ODF(), but the component
    // counts as inactive.
    FActive = FODF && FODF->State() == 0;
    CopyEvents();
}

namespace {

// Data decoded by the image codecs; nil when it does not decode.
std::unique_ptr<QImage> DecodedBitmap(const QByteArray& Data)
{
    if (Data.isEmpty()) return nullptr;
    auto image = std::make_unique<QImage>();
    // The format is found from the bytes themselves, not from the memo's style.
    if (!image->loadFromData(Data) || image->isNull()) return nullptr;
    return image;
}

} // namespace

std::unique_ptr<QImage> ReadMemoBitmap(const TODFFile* ODF, const QString& AName)
{
    // The style is not asked for here: a memo in any format the codecs know gives a picture,
    // unlike ReadMemoDib.
    return MemoFieldOf(ODF, AName) ? DecodedBitmap(ODF->ReadFromMemo(AName)) : nullptr;
}

std::unique_ptr<TDibObject> ReadMemoDib(const TODFFile* ODF, const QString& AName)
{
    const TStructItem* f = MemoFieldOf(ODF, AName);
    if (!f) return nullptr;
    const uint8_t style = f->fm().mfStyle;
    // Checked before the memo is read, so a text or data memo costs no read.
    if (style != msBitmap && style != msJPEG && style != msPNG && style != msDEX) return nullptr;
    const QByteArray data = ODF->ReadFromMemo(AName);
    if (data.isEmpty()) return nullptr;
    // With its alpha plane, as the pictures of a scene's library are kept.
    auto dib = std::make_unique<TDibObject>(true);
    bool ok = false;
    if (style == msBitmap) {
        ok = dib->AssignDib(reinterpret_cast<const uint8_t*>(data.constData()), size_t(data.size()));
    } else if (style == msDEX) {
        ok = dib->LoadFromBytes(data);
    } else if (std::unique_ptr<QImage> image = DecodedBitmap(data)) {
        // The dib takes the image over; release() keeps it from being freed here as well.
        dib->AssignBitmap(image.release(), true);
        ok = true;
    }
    // Data that does not decode is no picture.
    return ok && !dib->IsEmpty() ? std::move(dib) : nullptr;
}

QString ReadMemoText(const TODFFile* ODF, const QString& AName)
{
    const TStructItem* f = MemoFieldOf(ODF, AName);
    if (!f) return {};
    const uint8_t style = f->fm().mfStyle;
    // Other styles give an empty text, the same answer as a missing field or an empty memo.
    if (style != msText && style != msUnicode) return {};
    const QByteArray data = ODF->ReadFromMemo(AName);
    return style == msText ? EightBitText(data) : WideText(data);
}

QString ReadRecordMemoText(TODFObj* ODF, int N, const QString& AName)
{
    // The move comes first, as the memo read below is that of the current record. The file stays
    // on that record afterwards.
    if (!GoRecord(ODF, N) || !MemoFieldOf(ODF->ODF(), AName)) return {};
    return EightBitText(ODF->ODF()->ReadFromMemo(AName));
}

QString ReadRecordMemoWideText(TODFObj* ODF, int N, const QString& AName)
{
    if (!GoRecord(ODF, N) || !MemoFieldOf(ODF->ODF(), AName)) return {};
    return WideText(ODF->ODF()->ReadFromMemo(AName));
}

TMemoDocument ReadMemoDocument(TODFObj* ODF, int Num, const QString& AName, QByteArray& Data)
{
    // Data is left untouched here, and the caller's view keeps what it shows.
    if (!GoRecord(ODF, Num)) return TMemoDocument::mdUnchanged;
    const TStructItem* f = MemoFieldOf(ODF->ODF(), AName);
    // Read after the move, so size and style are those of record Num. The empty value stands in
    // when there is no such field.
    const TMemoField m = f ? f->fm() : TMemoField{};
    if (!f || m.mfSize == 0 || (m.mfStyle != msFmtText && m.mfStyle != msData && m.mfStyle != msCFText))
        return TMemoDocument::mdClear;
    Data = ODF->ODF()->ReadFromMemo(AName);
    if (Data.isEmpty()) return TMemoDocument::mdClear;
    // Formatted text is used as stored; the other two styles are packed. The limit bounds how far
    // a damaged or hostile block can grow.
    if (m.mfStyle != msFmtText) Data = ZDecompressWithin(Data.constData(), Data.size(), MaxPackedRecordSize);
    // A view reads the block's length from the block itself: one that did not inflate is no document.
    return Data.isEmpty() ? TMemoDocument::mdClear : TMemoDocument::mdShow;
}

} // namespace pimoli
