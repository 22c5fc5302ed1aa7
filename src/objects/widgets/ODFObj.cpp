// The database object: opening and closing its file, field access by name, property text and
// script properties.
#include "objects/widgets/ODFObj.h"

#include "core/GeneralTypes.h"
#include "database/ODFComps.h"
#include "database/ODFFile.h"
#include "scene/Scene.h"
#include "scene/Types.h"
#include "scripting/Macros.h"
#include "scripting/ScriptPaths.h"

#include <QDir>
#include <QFileInfo>
#include <cmath>

namespace pimoli {

namespace {

// These ids select the cases in SetValue and GetValue and fill the list in GetPropsToList.
// pnReccount has no case in SetValue, so writing it goes to the base class.
enum : uint16_t {
    pnRecno = 150,
    pnReccount = 151,
    pnODFPath = 152,
    pnFilename = 153,
    pnIndexPath = 154,
    pnIndexFilename = 155,
    pnReadOnly = 174,
    pnDeleted = 185,
};

// Backslashes become slashes first because QFileInfo does not split on them on every platform:
// "data\old\items.dat" gives "items.dat". A name that ends in a separator gives an empty result,
// which Locate then rejects.
QString BareName(QString Name)
{
    Name.replace(u'\\', u'/');
    return QFileInfo(Name).fileName();
}

} // namespace

TXQObjODF::TXQObjODF()
{
    FID = -1;
    FActive = false;
    FStyle = ODFStyle;
}

// Defined here and not in the header, where TODFObj is only declared: the unique_ptr needs the
// complete type to delete it.
TXQObjODF::~TXQObjODF() = default;

std::unique_ptr<TXQObjBase> TXQObjODF::NewInstance() const { return std::make_unique<TXQObjODF>(); }

// Copies the file names and the read mode, but never the open component. FActive is cleared last,
// after the base copy, so that it agrees with the empty FODF.
void TXQObjODF::CopyFrom(const TXQObjBase* AObj)
{
    TXQObjBase::CopyFrom(AObj);
    FStyle = ODFStyle;
    if (const auto* src = dynamic_cast<const TXQObjODF*>(AObj); src && src != this) {
        FODFPath = src->FODFPath;
        FFilename = src->FFilename;
        FIndexPath = src->FIndexPath;
        FIndexFilename = src->FIndexFilename;
        FReadOnly = src->FReadOnly;
    }
    // A copy starts closed.
    FODF.reset();
    FActive = false;
}

bool TXQObjODF::ReadFromStream(QIODevice& f, uint32_t Version)
{
    const bool ok = TXQObjBase::ReadFromStream(f, Version);
    FID = -1;
    FStyle = ODFStyle;
    return ok;
}

// ---------------------------------------------------------------------------------------------
// Opening and closing

void TXQObjODF::SetActive(bool Value)
{
    // Setting the same state again keeps the open file and its current record. To open a changed
    // file name, the object must be turned off and then on.
    if (Value == FActive) return;
    // The base call comes before Open, because Open sets FActive back to false when the file does
    // not open. In the other order that result could be overwritten.
    TXQObjBase::SetActive(Value);
    if (Value)
        Open();
    else
        FODF.reset();
}

QString TXQObjODF::Locate(const QString& Folder, const QString& AName) const
{
    if (AName.isEmpty()) return {};
    const QString dataPath = FParent ? FParent->DataPath : QString();
    QString folder = Folder;
    folder.replace(u'\\', u'/');
    // The given folder, then the scene folder, then the data folder; each name is checked where
    // it is then opened.
    const QString scenePath = FParent ? FParent->ScenePath : QString();
    // Folder "db" and name "a.dat" give "db/a.dat", taken relative to the data folder. With an
    // empty folder the bare name is looked up in the data folder at once, so that place then comes
    // before the scene folder.
    QString file = ResolveScriptFile(folder.isEmpty() ? AName : QDir(folder).filePath(AName), dataPath);
    if (file.isEmpty() && !scenePath.isEmpty()) file = ResolveScriptFile(AName, scenePath);
    if (file.isEmpty() && !dataPath.isEmpty()) file = ResolveScriptFile(AName, dataPath);
    return file;
}

// Mode and file names are set before the component is activated. The single Active test at the end
// covers a file that was not found, a memo path outside the folders and a failed opening.
void TXQObjODF::Open()
{
    FODF = std::make_unique<TODFObj>();
    // FReadOnly reaches the component only here, so changing it while the file is open has no
    // effect until the next opening.
    FODF->SetOpenMode(FReadOnly ? TODFOpenMode::omRead : TODFOpenMode::omReadWrite);
    // The memo file beside the data file is read by name as well: it must lie inside too.
    const QString file = Locate(FODFPath, BareName(FFilename));
    if (!file.isEmpty() && InsideScriptFolders(MemoPathOf(file))) {
        FODF->SetFilename(file);
        // A missing index leaves the database without one.
        FODF->SetIndexFilename(FIndexFilename.isEmpty() ? QString() : Locate(FIndexPath, BareName(FIndexFilename)));
        FODF->SetActive(true);
    }
    if (!FODF->Active()) {
        // A missing or unreadable file leaves the object inactive, without a message.
        FODF.reset();
        FActive = false;
    }
}

// Unlike DatabaseActive, which returns the plain FActive flag, this asks the component itself. The
// two differ when the flag is set but nothing was opened.
bool TXQObjODF::ComponentOpen() const { return FODF && FODF->Active() && FODF->ODF(); }

// Null while closed, and the callers here test for that. Fetch the pointer anew for each use:
// SetActive(false) and CopyFrom destroy the component it came from.
TODFFile* TXQObjODF::DatabaseFile() const { return ComponentOpen() ? FODF->ODF() : nullptr; }

// The structure comes from the open file, so the object must be active. An empty resolved path
// means the place was refused, and nothing is created.
bool TXQObjODF::CreateNewODF(const QString& AFilename)
{
    TODFFile* file = DatabaseFile();
    if (!file || AFilename.isEmpty()) return false;
    const QString path = ResolveScriptPath(AFilename, FParent ? FParent->DataPath : QString());
    return !path.isEmpty() && file->CopyStructureTo(path);
}

bool TXQObjODF::AppendBlank()
{
    TODFFile* file = DatabaseFile();
    return file && file->AppendBlank();
}

// ---------------------------------------------------------------------------------------------
// Fields

void TXQObjODF::LogLine(const QString& Text) { LogMacroLine(FParent, Text); }

// The returned kind tells which output holds the result, and 0 means there is none. Both outputs
// are cleared first, so a failed read leaves 0 and an empty text. A closed database is silent,
// while an unknown field name is logged.
uint8_t TXQObjODF::GetField(const QString& AName, double& Value, QString& SValue)
{
    Value = 0;
    SValue.clear();
    const TODFFile* file = DatabaseFile();
    if (!file) return 0;
    const TStructItem* field = file->GetStructOfName(AName);
    if (!field) {
        LogLine(QStringLiteral("Field not found: ") + AName);
        return 0;
    }
    switch (field->FieldType()) {
    case ftString: SValue = QString::fromLatin1(file->GetFs(AName)); return vkString;
    case ftChar: SValue = QString(QChar(char16_t(file->GetFc(AName)))); return vkString;
    case ftByte: Value = file->GetFb(AName); return vkNumber;
    case ftWord: Value = file->GetFw(AName); return vkNumber;
    case ftSmallint: Value = file->GetFi(AName); return vkNumber;
    case ftLongint: Value = file->GetFl(AName); return vkNumber;
    case ftReal: Value = file->GetFr(AName); return vkNumber;
    case ftLogical: Value = file->GetFlog(AName) ? 1 : 0; return vkBoolean;
    // A memo yields its size as a number, not its contents.
    case ftMemo: Value = file->GetFm(AName).mfSize; return vkNumber;
    case ftExtended: Value = file->GetFe(AName); return vkNumber;
    case ftUnicode: SValue = file->GetFu(AName); return vkString;
    default: return 0; // dates and unknown types have no reader
    }
}

// The type of the field, not the caller, decides which argument counts: string, char and Unicode
// fields take SValue and ignore Value, the other writable types do the reverse.
void TXQObjODF::SetField(const QString& AName, double Value, const QString& SValue)
{
    TODFFile* file = DatabaseFile();
    if (!file) return;
    const TStructItem* field = file->GetStructOfName(AName);
    if (!field) {
        LogLine(QStringLiteral("Field not found: ") + AName);
        return;
    }
    // Scripts write whole numbers (halves to even) to every numeric field; the real and extended
    // fields take them beyond the integer range too.
    const double rounded = std::isnan(Value) ? 0 : std::nearbyint(Value);
    const int whole = RoundInt(rounded);
    switch (field->FieldType()) {
    case ftString: {
        // One byte longer than the limit passed below and zeroed, so that QByteArray, which reads
        // up to the first zero byte, finds an end even for a text of full length.
        uint8_t buffer[256] = {};
        StringToAnsiBuffer(SValue, buffer, 255);
        file->SetFs(AName, QByteArray(reinterpret_cast<const char*>(buffer)));
        break;
    }
    // An empty text writes 0; otherwise the low eight bits of the first UTF-16 unit are stored, so
    // "é" (233) stays 233.
    case ftChar: file->SetFc(AName, SValue.isEmpty() ? 0 : uint8_t(SValue[0].unicode() & 0xFF)); break;
    // The narrowing casts keep the low bits and do not clamp: 300 is stored as 44 in a byte field,
    // and -1 as 65535 in a word field.
    case ftByte: file->SetFb(AName, uint8_t(whole)); break;
    case ftWord: file->SetFw(AName, uint16_t(whole)); break;
    case ftSmallint: file->SetFi(AName, int16_t(whole)); break;
    case ftLongint: file->SetFl(AName, int32_t(whole)); break;
    case ftReal: file->SetFr(AName, rounded); break;
    case ftExtended: file->SetFe(AName, rounded); break;
    // Tested after rounding, so 0.4 writes false and 0.6 writes true.
    case ftLogical: file->SetFlog(AName, whole != 0); break;
    case ftUnicode: file->SetFu(AName, SValue); break;
    default: break; // dates and memos have no writer
    }
}

// ---------------------------------------------------------------------------------------------
// Property text and script properties

QString TXQObjODF::GetPropText()
{
    // The keys must match those compared in SetPropText, or a saved setting would not be read
    // back.
    QString out = TXQObjBase::GetPropText();
    AddPropLine(out, "Path", FODFPath);
    AddPropLine(out, "Filename", FFilename);
    AddPropLine(out, "IdxPath", FIndexPath);
    AddPropLine(out, "IdxFile", FIndexFilename);
    AddPropLine(out, "ReadOnly", PropBoolToText(FReadOnly));
    return out;
}

// Only stores the settings; an open file stays as it is until the next activation. Unknown keys go
// to the base class.
void TXQObjODF::SetPropText(const QString& Key, const QString& Value)
{
    if (Key == u"Path")
        FODFPath = Value;
    else if (Key == u"Filename")
        FFilename = Value;
    else if (Key == u"IdxPath")
        FIndexPath = Value;
    else if (Key == u"IdxFile")
        FIndexFilename = Value;
    else if (Key == u"ReadOnly")
        FReadOnly = PropTextToBool(Value);
    else
        TXQObjBase::SetPropText(Key, Value);
}

void TXQObjODF::SetValue(uint16_t pn, double IValue, const QString& SValue, TObject* ObjValue)
{
    TODFFile* file = DatabaseFile();
    switch (pn) {
    case pnRecno:
        // Negative numbers are raised to 0 before the unsigned cast; -3 would otherwise turn into
        // record 4294967293.
        if (file) file->Go(uint32_t(std::max(0, RoundInt(IValue))));
        break;
    case pnODFPath: FODFPath = SValue; break;
    case pnFilename: FFilename = SValue; break;
    case pnIndexPath: FIndexPath = SValue; break;
    case pnIndexFilename: FIndexFilename = SValue; break;
    case pnReadOnly: FReadOnly = IValue != 0; break;
    case pnDeleted:
        if (file) file->SetDeleted(IValue != 0);
        break;
    default: TXQObjBase::SetValue(pn, IValue, SValue, ObjValue); break;
    }
}

// Record properties read as 0 while closed. Unlike GetField, the cases here set just one output
// and leave the other as the caller passed it.
uint8_t TXQObjODF::GetValue(uint16_t pn, double& Value, QString& SValue, TObject*& retObj)
{
    const TODFFile* file = DatabaseFile();
    switch (pn) {
    case pnRecno: Value = file ? file->RecNo() : 0; return vkNumber;
    case pnReccount: Value = file ? file->Reccount() : 0; return vkNumber;
    case pnODFPath: SValue = FODFPath; return vkString;
    case pnFilename: SValue = FFilename; return vkString;
    case pnIndexPath: SValue = FIndexPath; return vkString;
    case pnIndexFilename: SValue = FIndexFilename; return vkString;
    case pnReadOnly: Value = FReadOnly ? 1 : 0; return vkNumber;
    case pnDeleted: Value = file && file->Deleted() ? 1 : 0; return vkNumber;
    default: return TXQObjBase::GetValue(pn, Value, SValue, retObj);
    }
}

void TXQObjODF::GetPropsToList(TPropertyList& List)
{
    TXQObjBase::GetPropsToList(List);
    // A new property needs an entry here besides its cases in GetValue and SetValue.
    for (const int id : {pnRecno, pnReccount, pnODFPath, pnFilename, pnIndexPath, pnIndexFilename, pnDeleted, pnReadOnly})
        AddPropertyToList(List, id);
}

void RegisterODFObject()
{
    // Ties the style number to this class; the constructor, CopyFrom and ReadFromStream put the
    // same number into FStyle.
    RegisterSceneObjectKind(TXQObjODF::ODFStyle, SceneObjectKindOf<TXQObjODF>("TXQObjODF", false));
}

} // namespace pimoli
