// Database component: a data file opened from a name, a folder alias and modes, and the readers
// that turn a field's memo into a picture, a text or a document.
#pragma once

#include "core/GeneralTypes.h"
#include "core/PathAlias.h"
#include "database/ODFFile.h"
#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>

namespace pimoli {

class TDibObject;

enum class TODFOpenMode { omRead, omReadWrite };
enum class TODFShareMode { osCompat, osExclusive, osDenyWrite, osDenyRead, osDenyNone };

// Owns at most one open file, opened again whenever a setting changes while active. An open
// that fails leaves the component inactive without a file.
class TODFObj : public QObject {
public:
    explicit TODFObj(QObject* AOwner = nullptr);
    ~TODFObj() override;

    TPathAlias* Alias() const { return FAlias.data(); }
    void SetAlias(TPathAlias* Value);
    TODFFile* ODF() const { return FODF.get(); }
    void SetODF(std::unique_ptr<TODFFile> Value);
    TODFOpenMode OpenMode() const { return FMode; }
    void SetOpenMode(TODFOpenMode Value);
    TODFShareMode ShareMode() const { return FShare; }
    void SetShareMode(TODFShareMode Value);
    const QString& Filename() const { return FFilename; }
    void SetFilename(const QString& Value);
    const QString& IndexFilename() const { return FIdxFile; }
    // False when the open file refused the index (its changed record could not be written
    // first): the name and the file's index stay as they were.
    bool SetIndexFilename(const QString& Value);
    bool Active() const { return FActive; }
    void SetActive(bool Value);
    bool IndexInMemory() const { return FIndexInMemory; }
    void SetIndexInMemory(bool Value) { FIndexInMemory = Value; }
    const QString& LastError() const { return FLastError; }

    void SetOnStringIndex(TStringIndexEvent E) { FOnStringIndex = std::move(E); CopyEvents(); }
    void SetOnNumberIndex(TNumberIndexEvent E) { FOnNumberIndex = std::move(E); CopyEvents(); }
    void SetOnStrComp(TStrCompEvent E) { FOnStrComp = std::move(E); CopyEvents(); }
    void SetOnStrNearComp(TStrNearCompEvent E) { FOnStrNearComp = std::move(E); CopyEvents(); }

private:
    void Open();
    void Close();
    void CopyEvents();
    QString FullPath(const QString& Name) const;
    QString Stored(const QString& Name) const; // the name part only while an alias is set

    QPointer<TPathAlias> FAlias; // not owned; forgotten when it goes
    std::unique_ptr<TODFFile> FODF;
    TODFOpenMode FMode = TODFOpenMode::omRead;
    TODFShareMode FShare = TODFShareMode::osCompat;
    QString FFilename;
    QString FIdxFile;
    bool FActive = false;
    bool FIndexInMemory = false;
    TStringIndexEvent FOnStringIndex;
    TNumberIndexEvent FOnNumberIndex;
    TStrCompEvent FOnStrComp;
    TStrNearCompEvent FOnStrNearComp;
    QString FLastError;
};

// Memo readers of the current record. Every object returned belongs to the caller.
std::unique_ptr<QImage> ReadMemoBitmap(const TODFFile* ODF, const QString& AName); // nil: no picture
std::unique_ptr<TDibObject> ReadMemoDib(const TODFFile* ODF, const QString& AName);
QString ReadMemoText(const TODFFile* ODF, const QString& AName);
// The memo of field AName in record position N (moving there first), whatever its style.
QString ReadRecordMemoText(TODFObj* ODF, int N, const QString& AName);
QString ReadRecordMemoWideText(TODFObj* ODF, int N, const QString& AName);

// The data for a document view from the memo of AName in record position Num: Show is set when
// there is a document (FMT text as stored, Data and CF text inflated first); Clear when there is
// none. Nothing happens on an inactive component, which leaves the view as it is.
enum class TMemoDocument { mdUnchanged, mdClear, mdShow };
TMemoDocument ReadMemoDocument(TODFObj* ODF, int Num, const QString& AName, QByteArray& Data);

// Loads the document into any view with SetData(const uint8_t*, size_t) and Clear(). The memo's
// length is known, so the block goes to the sized load, which checks it against that length.
template <class TView> void LoadMemoDocument(TODFObj* ODF, int Num, TView* View, const QString& AName)
{
    QByteArray data;
    switch (ReadMemoDocument(ODF, Num, AName, data)) {
    case TMemoDocument::mdShow:
        View->SetData(reinterpret_cast<const uint8_t*>(data.constData()), size_t(data.size()));
        break;
    case TMemoDocument::mdClear: View->Clear(); break;
    case TMemoDocument::mdUnchanged: break;
    }
}

} // namespace pimoli
