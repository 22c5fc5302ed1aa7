// The script handle table (module Talvo.ObjManager): the files, file searches, arrays, data blocks
// and pictures that scripts create or are handed, behind integer handles, owned by the scene.
#pragma once

#include "core/GeneralTypes.h"

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

namespace pimoli {

class TODFFile;

// A block of bytes a script holds by handle.
class TXQData : public TObject {
public:
    TXQData() = default;
    explicit TXQData(QByteArray ABytes) : FBytes(std::move(ABytes)) {}
    static std::unique_ptr<TXQData> CreateWithSize(uint32_t ASize);

    const uint8_t* Buffer() const
    {
        return FBytes.isNull() ? nullptr : reinterpret_cast<const uint8_t*>(FBytes.constData());
    }
    uint8_t* Buffer() { return FBytes.isNull() ? nullptr : reinterpret_cast<uint8_t*>(FBytes.data()); }
    uint32_t Size() const { return uint32_t(FBytes.size()); }
    const QByteArray& Bytes() const { return FBytes; }

private:
    QByteArray FBytes;
};

// A fixed-length array of unsigned bytes (type 0) or signed 32-bit integers (type 1); every
// element starts at 0.
class TArrayRec : public TObject {
public:
    TArrayRec(uint8_t AType, int ACount);
    ~TArrayRec() override;
    TArrayRec(const TArrayRec&) = delete;
    TArrayRec& operator=(const TArrayRec&) = delete;

    uint8_t arType() const { return FType; }
    int arCount() const { return FCount; }
    bool Valid() const { return FBuffer != nullptr; } // false when the block could not be had
    double Get(int Index) const;                      // 0 outside the array
    void Set(int Index, int Value);                   // nothing outside the array

private:
    uint8_t FType;
    int FCount;
    void* FBuffer = nullptr;
};

// An open file a script holds by handle. A file opened for writing is not shared: while it is
// open no other handle, of any scene, opens it, and it opens only a file no handle holds.
class TXQFileStream : public TObject {
public:
    TXQFileStream() = default;
    ~TXQFileStream() override; // lets go of the file
    TXQFileStream(const TXQFileStream&) = delete;
    TXQFileStream& operator=(const TXQFileStream&) = delete;

    QFile File;

private:
    friend class TXQObjectManager;
    QString FHeld;            // the file's key while this stream holds it
    bool FExclusive = false;  // held for writing, not shared
};

// A running file search: the matches of one pattern, listed when the search starts.
class TExSearchRec : public TObject {
public:
    static constexpr int ValidMarker = 640;
    struct TMatch {
        QString Name;
        qint64 Size = 0;
        QDateTime Time;
        int Attr = 0;
    };
    int esrID = 0;
    std::vector<TMatch> Matches;
    size_t Current = 0;
};

// Handles start at 1 and 0 is no object. A new handle is the lowest number from the new count of
// held objects upward that no entry holds, so freed handles come back only once the count has
// fallen back to them (with 1 and 2 held, freeing 1 and adding gives 3). A handle of another
// kind counts as no handle in every typed operation.
//
// File names are the script's: "\" is the path delimiter too, a relative name lies in the base
// folder (the scene's data folder), and a name that leads out of the folders scripts may reach
// (by "..", an absolute path or a link) is refused like a file that cannot be opened.
class TXQObjectManager : public TObject {
public:
    TXQObjectManager() = default;
    TXQObjectManager(const TXQObjectManager&) = delete;
    TXQObjectManager& operator=(const TXQObjectManager&) = delete;

    // The folder relative names are taken in; asked at each use.
    std::function<QString()> BaseFolder;
    // Told of the objects the table is about to free, after the script variables and macro slots
    // have forgotten them: the owner forgets them in its own values.
    std::function<void(std::span<TObject* const>)> OnFreeing;

    int Count() const { return int(FList.size()); }
    int Add(std::unique_ptr<TObject> Obj);   // the new handle; the table owns Obj
    void Delete(int Idx);                    // the entry at list position Idx, with its handle
    void Clear();
    TObject* GetObjects(int ID) const;       // none for a handle not in use

    // The script's name as a full path inside the script folders; empty when refused.
    QString ScriptPath(const QString& AName) const;

    // ---- files ----
    int CreateFile(const QString& filename);                  // created or emptied, read and write, shared
    // An existing file: for reading and writing, not shared, when WriteMode; else for reading,
    // shared with other handles that read or write.
    int OpenFile(const QString& filename, bool WriteMode);
    bool CloseFile(int fileID);
    TXQFileStream* GetFile(int fileID) const;
    // One line from the position, UTF-8 unless a byte-order mark there says otherwise; the
    // position moves past the line and its end (CR, LF or CR LF).
    QString FileReadLn(int fileID);
    bool FileWriteLn(int fileID, const QString& st);           // UTF-8 text and CR LF
    bool IsEndOfFile(int fileID) const;                        // true for a bad handle
    double FilePosition(int fileID) const;
    double FileSetPosition(int fileID, double newPos);
    double FileSize(int fileID) const;
    // Count 1 unsigned byte, 2 unsigned 16-bit, 3 signed 16-bit, 4 signed 32-bit; 0 for another
    // count, a bad handle or fewer bytes left than the count needs.
    double FileReadValue(int fileID, int Count);
    // The writers give false when the file took less than they wrote (a file open for reading).
    bool FileWriteValue(int fileID, double Value, int Count);
    // Byte texts: each byte is the character of the same code, so a character above 255 has no
    // byte and is written as "?".
    QString FileReadText(int fileID, int Count);          // the bytes before the first zero
    QString FileReadUnicodeText(int fileID, int Count);   // UTF-16 characters before the first zero
    // Exactly Count bytes: the text cut to Count characters, then zeros.
    bool FileWriteText(int fileID, const QString& AText, int Count);
    bool FileExists(const QString& filename) const;
    bool FileDelete(const QString& filename) const;       // true when it existed and went

    // ---- file searches ----
    int FileFindFirst(const QString& APath);  // the folder part and a wildcard name
    int FileFindNext(int recID);
    int FileFindClose(int recID);
    QString FileFindGetName(int recID) const;
    double FileFindGetInfo(int recID, int ID) const; // 1 size, 2 last write, 3 attributes
    TExSearchRec* GetSearch(int recID) const;

    // ---- arrays ----
    int NewByteArray(int Count);
    int NewIntArray(int Count);
    double GetArrayValue(int ArrayID, int Index) const;
    void SetArrayValue(int ArrayID, int Index, int Value);
    int GetArrayLength(int ArrayID) const;   // -1 for a bad handle
    void FreeArray(int ArrayID);
    TArrayRec* GetArray(int ArrayID) const;

    // ---- data blocks and database memos ----
    int GetMemoData(TODFFile* odf, const QString& Fieldname);   // 0 for an empty or missing memo
    int GetMemoDib(TODFFile* odf, const QString& Fieldname);    // 0 when no picture was read
    // A data block over the given bytes (taken over); 0 for a null block.
    int AddDataFromBuffer(QByteArray Buffer);
    TXQData* GetData(int dataID) const;      // none for a handle that holds no data block
    void FreeData(int dataID);

private:
    int IndexOfHandle(int ID) const;
    void Forget(std::span<TObject* const> Objs) const;
    void Free(int ID);
    int OpenStream(const QString& Path, QIODevice::OpenMode Mode, bool Exclusive);
    int NewArray(uint8_t AType, int Count);

    std::vector<std::unique_ptr<TObject>> FList;
    std::vector<int> FIDList;
};

} // namespace pimoli
