// The script handle table.
#include "scene/ObjManager.h"

#include "core/XQDibObj.h"
#include "database/ODFFile.h"
#include "database/ODFComps.h"
#include "scripting/FormulaFunctions.h"
#include "scripting/Macros.h"
#include "scripting/ScriptPaths.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace pimoli {

namespace {

// Platform search attributes as scripts see them.
constexpr int faReadOnly = 0x01, faHidden = 0x02, faDirectory = 0x10, faArchive = 0x20;

double DateTimeDays(const QDateTime& Time)
{
    const QDateTime local = Time.toLocalTime();
    return DateToDays(local.date()) + local.time().msecsSinceStartOfDay() / 86400000.0;
}

int32_t RoundToInt32(double Value)
{
    // Halves to even, wrapped into 32 bits the way an integer store keeps its low bits.
    const int64_t v = FormulaRoundInt64(Value);
    return int32_t(uint32_t(uint64_t(v)));
}

// The files script handles hold, by file key: the number of shared holders, or -1 for a
// file held for writing, which no other handle opens.
struct TFileHolders {
    std::mutex Lock;
    QHash<QString, int> Count;

    bool MayOpen(const QString& Path, bool Exclusive) const
    {
        const int n = Count.value(Path, 0);
        return Exclusive ? n == 0 : n >= 0;
    }
};

// The key of the file itself, not of one of its names: device and inode where there are inodes, so
// a hard link or a rename while held reaches the same key; empty for no file.
QString FileKey(const QString& Path, const QFile* Opened = nullptr)
{
#ifdef Q_OS_UNIX
    struct stat st {};
    const int r = Opened ? ::fstat(Opened->handle(), &st) : ::stat(QFile::encodeName(Path).constData(), &st);
    if (r != 0) return QString();
    return QString::number(qulonglong(st.st_dev)) + u':' + QString::number(qulonglong(st.st_ino));
#else
    return QFileInfo(Path).canonicalFilePath();
#endif
}

TFileHolders& FileHolders()
{
    // Never freed: streams that outlive static destruction still let go of their files.
    static auto* holders = new TFileHolders;
    return *holders;
}

// Bytes from the position to the end: no read asks for more.
qint64 Remaining(const QFile& F) { return std::max<qint64>(F.size() - F.pos(), 0); }

// The line at the file's position: its text and the bytes it and its end take.
QString ReadLineAt(QFile& f, qint64& Consumed)
{
    enum class TCode { Utf8, Utf16LE, Utf16BE } code = TCode::Utf8;
    const qint64 start = f.pos();
    const QByteArray head = f.peek(3);
    qint64 skip = 0;
    if (head.startsWith("\xEF\xBB\xBF")) {
        skip = 3;
    } else if (head.startsWith("\xFF\xFE")) {
        code = TCode::Utf16LE;
        skip = 2;
    } else if (head.startsWith("\xFE\xFF")) {
        code = TCode::Utf16BE;
        skip = 2;
    }
    f.seek(start + skip);
    const int unit = code == TCode::Utf8 ? 1 : 2;
    auto unitAt = [code](const QByteArray& b, qsizetype i) -> uint16_t {
        const auto* p = reinterpret_cast<const uint8_t*>(b.constData()) + i;
        switch (code) {
        case TCode::Utf8: return p[0];
        case TCode::Utf16LE: return uint16_t(p[0] | (p[1] << 8));
        default: return uint16_t((p[0] << 8) | p[1]);
        }
    };

    QByteArray line;
    qint64 ending = 0;
    QByteArray pending;
    bool done = false;
    while (!done) {
        QByteArray chunk = f.read(4096);
        if (chunk.isEmpty()) break;
        pending += chunk;
        qsizetype i = 0;
        for (; i + unit <= pending.size(); i += unit) {
            const uint16_t c = unitAt(pending, i);
            if (c != 13 && c != 10) continue;
            line += pending.left(i);
            ending = unit;
            if (c == 13) {
                // A CR may be followed by LF in the next chunk.
                if (i + 2 * unit > pending.size()) {
                    const QByteArray more = f.read(unit);
                    pending += more;
                }
                if (i + 2 * unit <= pending.size() && unitAt(pending, i + unit) == 10) ending += unit;
            }
            done = true;
            break;
        }
        if (!done) {
            line += pending.left(i);
            pending.remove(0, i);
        }
    }
    if (!done) line += pending; // the end of the file ends the line; an odd last byte stays
    Consumed = skip + line.size() + ending;
    if (code == TCode::Utf8) return QString::fromUtf8(line);
    QString text;
    for (qsizetype i = 0; i + 1 < line.size(); i += 2) text += QChar(unitAt(line, i));
    return text;
}

// Writes all of Bytes; false when the file is not open for writing or took fewer.
bool WriteAll(QFile& F, const char* Bytes, qint64 Size)
{
    if (!F.isWritable()) return false;
    return Size == 0 || F.write(Bytes, Size) == Size;
}

} // namespace

std::unique_ptr<TXQData> TXQData::CreateWithSize(uint32_t ASize)
{
    return std::make_unique<TXQData>(QByteArray(qsizetype(ASize), '\0'));
}

// ---------------------------------------------------------------------------------------------
// Arrays

TArrayRec::TArrayRec(uint8_t AType, int ACount) : FType(AType), FCount(std::max(ACount, 0))
{
    // calloc: the block comes zeroed without being written, however large a script asks for.
    if (FCount > 0) FBuffer = std::calloc(size_t(FCount), AType == 0 ? 1 : sizeof(int32_t));
    if (!FBuffer) FCount = 0;
}

TArrayRec::~TArrayRec() { std::free(FBuffer); }

double TArrayRec::Get(int Index) const
{
    if (Index < 0 || Index >= FCount) return 0;
    if (FType == 0) return static_cast<const uint8_t*>(FBuffer)[Index];
    return static_cast<const int32_t*>(FBuffer)[Index];
}

void TArrayRec::Set(int Index, int Value)
{
    if (Index < 0 || Index >= FCount) return;
    if (FType == 0)
        static_cast<uint8_t*>(FBuffer)[Index] = uint8_t(Value);
    else
        static_cast<int32_t*>(FBuffer)[Index] = Value;
}

// ---------------------------------------------------------------------------------------------
// The table

int TXQObjectManager::IndexOfHandle(int ID) const
{
    if (ID <= 0) return -1;
    const auto it = std::find(FIDList.begin(), FIDList.end(), ID);
    return it == FIDList.end() ? -1 : int(it - FIDList.begin());
}

int TXQObjectManager::Add(std::unique_ptr<TObject> Obj)
{
    FList.push_back(std::move(Obj));
    int id = std::max(1, Count());
    while (IndexOfHandle(id) >= 0) ++id;
    FIDList.push_back(id);
    return id;
}

void TXQObjectManager::Delete(int Idx)
{
    if (Idx < 0 || Idx >= Count()) return;
    // Out of the table first: a destructor that reaches the table finds a consistent one.
    std::unique_ptr<TObject> obj = std::move(FList[size_t(Idx)]);
    FList.erase(FList.begin() + Idx);
    FIDList.erase(FIDList.begin() + Idx);
    // Variables (application ones outlive the scene) and macro slots forget it before it goes.
    TObject* const gone[] = {obj.get()};
    Forget(gone);
}

void TXQObjectManager::Free(int ID) { Delete(IndexOfHandle(ID)); }

void TXQObjectManager::Forget(std::span<TObject* const> Objs) const
{
    if (Objs.empty()) return;
    ForgetScriptObjects(Objs);
    if (OnFreeing) OnFreeing(Objs);
}

void TXQObjectManager::Clear()
{
    std::vector<std::unique_ptr<TObject>> objects;
    objects.swap(FList);
    FIDList.clear();
    std::vector<TObject*> gone;
    gone.reserve(objects.size());
    for (const auto& obj : objects) gone.push_back(obj.get());
    Forget(gone);
}

TObject* TXQObjectManager::GetObjects(int ID) const
{
    const int i = IndexOfHandle(ID);
    return i < 0 ? nullptr : FList[size_t(i)].get();
}

QString TXQObjectManager::ScriptPath(const QString& AName) const
{
    return ResolveScriptPath(AName, BaseFolder ? BaseFolder() : QString());
}

// ---------------------------------------------------------------------------------------------
// Files

TXQFileStream* TXQObjectManager::GetFile(int fileID) const
{
    auto* f = dynamic_cast<TXQFileStream*>(GetObjects(fileID));
    return f && f->File.isOpen() ? f : nullptr;
}

TXQFileStream::~TXQFileStream()
{
    if (FHeld.isEmpty()) return;
    TFileHolders& holders = FileHolders();
    const std::lock_guard lock(holders.Lock);
    int& n = holders.Count[FHeld];
    n = FExclusive ? 0 : n - 1;
    if (n <= 0) holders.Count.remove(FHeld);
}

int TXQObjectManager::OpenStream(const QString& Path, QIODevice::OpenMode Mode, bool Exclusive)
{
    if (Path.isEmpty() || QFileInfo(Path).isDir()) return 0;
    auto stream = std::make_unique<TXQFileStream>();
    {
        TFileHolders& holders = FileHolders();
        const std::lock_guard lock(holders.Lock);
        // Asked before opening too: a file another handle holds for writing is not emptied.
        const QString before = FileKey(Path);
        if (!before.isEmpty() && !holders.MayOpen(before, Exclusive)) return 0;
        // Unbuffered: what a script writes is in the file at once, for its other handles too.
        // Only a regular file opens: a named pipe would hold the frame until someone writes.
        if (!OpenScriptRegularFile(stream->File, Path, Mode | QIODevice::Unbuffered)) return 0;
        const QString held = FileKey(Path, &stream->File);
        if (held.isEmpty() || !holders.MayOpen(held, Exclusive)) return 0;
        int& n = holders.Count[held];
        n = Exclusive ? -1 : n + 1;
        stream->FHeld = held;
        stream->FExclusive = Exclusive;
    }
    return Add(std::move(stream));
}

int TXQObjectManager::CreateFile(const QString& filename)
{
    return OpenStream(ScriptPath(filename), QIODevice::ReadWrite | QIODevice::Truncate, false);
}

int TXQObjectManager::OpenFile(const QString& filename, bool WriteMode)
{
    const QIODevice::OpenMode mode = WriteMode ? QIODevice::ReadWrite : QIODevice::ReadOnly;
    return OpenStream(ScriptPath(filename), mode | QIODevice::ExistingOnly, WriteMode);
}

bool TXQObjectManager::CloseFile(int fileID)
{
    if (!dynamic_cast<TXQFileStream*>(GetObjects(fileID))) return false;
    Free(fileID);
    return true;
}

QString TXQObjectManager::FileReadLn(int fileID)
{
    TXQFileStream* f = GetFile(fileID);
    if (!f) return {};
    const qint64 start = f->File.pos();
    qint64 consumed = 0;
    const QString line = ReadLineAt(f->File, consumed);
    f->File.seek(start + consumed);
    return line;
}

bool TXQObjectManager::FileWriteLn(int fileID, const QString& st)
{
    TXQFileStream* f = GetFile(fileID);
    if (!f) return false;
    // UTF-8, the encoding FileReadLn reads, so every line comes back as it was written.
    const QByteArray line = st.toUtf8() + QByteArray("\r\n");
    return WriteAll(f->File, line.constData(), line.size());
}

bool TXQObjectManager::IsEndOfFile(int fileID) const
{
    const TXQFileStream* f = GetFile(fileID);
    return !f || f->File.pos() >= f->File.size();
}

double TXQObjectManager::FilePosition(int fileID) const
{
    const TXQFileStream* f = GetFile(fileID);
    return f ? double(f->File.pos()) : 0;
}

double TXQObjectManager::FileSetPosition(int fileID, double newPos)
{
    TXQFileStream* f = GetFile(fileID);
    if (!f) return 0;
    const int64_t pos = FormulaRoundInt64(newPos);
    if (pos >= 0) f->File.seek(pos);
    return double(f->File.pos());
}

double TXQObjectManager::FileSize(int fileID) const
{
    const TXQFileStream* f = GetFile(fileID);
    return f ? double(f->File.size()) : 0;
}

double TXQObjectManager::FileReadValue(int fileID, int Count)
{
    TXQFileStream* f = GetFile(fileID);
    if (!f || Count < 1 || Count > 4) return 0;
    const int need = Count == 3 ? 2 : Count;
    uint8_t b[4] = {};
    if (f->File.read(reinterpret_cast<char*>(b), need) != need) return 0;
    switch (Count) {
    case 1: return b[0];
    case 2: return qFromLittleEndian<uint16_t>(b);
    case 3: return qFromLittleEndian<int16_t>(b);
    default: return qFromLittleEndian<int32_t>(b);
    }
}

bool TXQObjectManager::FileWriteValue(int fileID, double Value, int Count)
{
    TXQFileStream* f = GetFile(fileID);
    if (!f || Count < 1 || Count > 4) return false;
    uint8_t b[4];
    qToLittleEndian<int32_t>(RoundToInt32(Value), b);
    return WriteAll(f->File, reinterpret_cast<const char*>(b), Count == 3 ? 2 : Count);
}

QString TXQObjectManager::FileReadText(int fileID, int Count)
{
    TXQFileStream* f = GetFile(fileID);
    if (!f || Count <= 0) return {};
    const QByteArray bytes = f->File.read(std::min<qint64>(Count, Remaining(f->File)));
    const qsizetype end = bytes.indexOf('\0');
    return QString::fromLatin1(end < 0 ? bytes : bytes.left(end));
}

QString TXQObjectManager::FileReadUnicodeText(int fileID, int Count)
{
    TXQFileStream* f = GetFile(fileID);
    if (!f || Count <= 0) return {};
    const QByteArray bytes = f->File.read(std::min<qint64>(qint64(Count) * 2, Remaining(f->File)));
    QString text;
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2) {
        const char16_t c = qFromLittleEndian<char16_t>(bytes.constData() + i);
        if (c == 0) break;
        text += QChar(c);
    }
    return text;
}

bool TXQObjectManager::FileWriteText(int fileID, const QString& AText, int Count)
{
    TXQFileStream* f = GetFile(fileID);
    if (!f) return false;
    if (Count <= 0) return true;
    // One byte per character, the byte of its code: every text of codes up to 255 reads back as
    // written, and a character above 255, which has no byte, is written as "?".
    const QByteArray bytes = AText.left(Count).toLatin1();
    if (!WriteAll(f->File, bytes.constData(), bytes.size())) return false;
    // The padding goes in pieces: a script may ask for far more than it gives.
    static const QByteArray zeros(65536, '\0');
    for (qint64 left = Count - bytes.size(); left > 0;) {
        const qint64 n = std::min<qint64>(left, zeros.size());
        if (!WriteAll(f->File, zeros.constData(), n)) return false;
        left -= n;
    }
    return true;
}

bool TXQObjectManager::FileExists(const QString& filename) const
{
    const QString path = ScriptPath(filename);
    return !path.isEmpty() && QFileInfo(path).isFile();
}

bool TXQObjectManager::FileDelete(const QString& filename) const
{
    const QString path = ScriptPath(filename);
    if (path.isEmpty()) return false;
    const QFileInfo info(path);
    // A link is removed itself, never what it points at.
    if (!info.isFile() && !info.isSymLink()) return false;
    return QFile::remove(path);
}

// ---------------------------------------------------------------------------------------------
// File searches

TExSearchRec* TXQObjectManager::GetSearch(int recID) const
{
    auto* s = dynamic_cast<TExSearchRec*>(GetObjects(recID));
    return s && s->esrID == TExSearchRec::ValidMarker ? s : nullptr;
}

int TXQObjectManager::FileFindFirst(const QString& APath)
{
    const QString full = ScriptPath(APath);
    if (full.isEmpty()) return 0;
    const QFileInfo where(full);
    QString pattern = where.fileName();
    if (pattern.isEmpty()) return 0;
    if (pattern == QStringLiteral("*.*")) pattern = QStringLiteral("*"); // every name, dotted or not
    const QDir folder(where.path());
    const QFileInfoList found = folder.entryInfoList(
        {pattern}, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    if (found.isEmpty()) return 0;
    auto search = std::make_unique<TExSearchRec>();
    search->esrID = TExSearchRec::ValidMarker;
    for (const QFileInfo& info : found) {
        TExSearchRec::TMatch m;
        m.Name = info.fileName();
        m.Size = info.isDir() ? 0 : info.size();
        m.Time = info.lastModified();
        m.Attr = (info.isDir() ? faDirectory : faArchive) | (info.isWritable() ? 0 : faReadOnly) |
                 (info.isHidden() ? faHidden : 0);
        search->Matches.push_back(std::move(m));
    }
    return Add(std::move(search));
}

int TXQObjectManager::FileFindNext(int recID)
{
    TExSearchRec* s = GetSearch(recID);
    if (!s || s->Current + 1 >= s->Matches.size()) return 0;
    ++s->Current;
    return 1;
}

int TXQObjectManager::FileFindClose(int recID)
{
    if (!GetSearch(recID)) return 0;
    Free(recID);
    return 1;
}

QString TXQObjectManager::FileFindGetName(int recID) const
{
    const TExSearchRec* s = GetSearch(recID);
    return s ? s->Matches[s->Current].Name : QString();
}

double TXQObjectManager::FileFindGetInfo(int recID, int ID) const
{
    const TExSearchRec* s = GetSearch(recID);
    if (!s) return 0;
    const TExSearchRec::TMatch& m = s->Matches[s->Current];
    switch (ID) {
    case 1: return double(m.Size);
    case 2: return DateTimeDays(m.Time);
    case 3: return m.Attr;
    default: return 0;
    }
}

// ---------------------------------------------------------------------------------------------
// Arrays

int TXQObjectManager::NewArray(uint8_t AType, int Count)
{
    if (Count < 1) return 0;
    auto array = std::make_unique<TArrayRec>(AType, Count);
    if (!array->Valid()) return 0;
    return Add(std::move(array));
}

int TXQObjectManager::NewByteArray(int Count) { return NewArray(0, Count); }
int TXQObjectManager::NewIntArray(int Count) { return NewArray(1, Count); }

TArrayRec* TXQObjectManager::GetArray(int ArrayID) const { return dynamic_cast<TArrayRec*>(GetObjects(ArrayID)); }

double TXQObjectManager::GetArrayValue(int ArrayID, int Index) const
{
    const TArrayRec* a = GetArray(ArrayID);
    return a ? a->Get(Index) : 0;
}

void TXQObjectManager::SetArrayValue(int ArrayID, int Index, int Value)
{
    if (TArrayRec* a = GetArray(ArrayID)) a->Set(Index, Value);
}

int TXQObjectManager::GetArrayLength(int ArrayID) const
{
    const TArrayRec* a = GetArray(ArrayID);
    return a ? a->arCount() : -1;
}

void TXQObjectManager::FreeArray(int ArrayID)
{
    if (GetArray(ArrayID)) Free(ArrayID);
}

// ---------------------------------------------------------------------------------------------
// Data blocks and database memos

int TXQObjectManager::GetMemoData(TODFFile* odf, const QString& Fieldname)
{
    if (!odf) return 0;
    QByteArray data = odf->ReadFromMemo(Fieldname);
    if (data.isEmpty()) return 0;
    return Add(std::make_unique<TXQData>(std::move(data)));
}

int TXQObjectManager::GetMemoDib(TODFFile* odf, const QString& Fieldname)
{
    std::unique_ptr<TDibObject> dib = ReadMemoDib(odf, Fieldname);
    if (!dib) return 0;
    return Add(std::make_unique<TScriptPicture>(std::move(dib)));
}

int TXQObjectManager::AddDataFromBuffer(QByteArray Buffer)
{
    if (Buffer.isNull()) return 0;
    return Add(std::make_unique<TXQData>(std::move(Buffer)));
}

TXQData* TXQObjectManager::GetData(int dataID) const { return dynamic_cast<TXQData*>(GetObjects(dataID)); }

void TXQObjectManager::FreeData(int dataID)
{
    if (GetData(dataID)) Free(dataID);
}

} // namespace pimoli
