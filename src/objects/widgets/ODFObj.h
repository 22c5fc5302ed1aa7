// The database object (module Talvo.Database, scene type 38): an invisible object that opens one
// record database file, with its index, while it is active, so that scripts move through its
// records and read and write the fields of the current record as Name.$Field.
#pragma once

#include "scene/ObjBase.h"
#include "scene/SceneKinds.h"

#include <QString>
#include <cstdint>
#include <memory>

namespace pimoli {

class TODFObj;

// Property text, after the base lines:
//   key       value         field
//   Path      text          ODFPath
//   Filename  text          Filename
//   IdxPath   text          IndexPath
//   IdxFile   text          IndexFilename
//   ReadOnly  "1" / "0"     ReadOnly (false only when the text starts with "0")
// The stored Active flag opens nothing: the file opens when the flag is turned on.
//
// Files are looked for, by their bare name, in ODFPath (relative to the scene's data folder),
// the scene folder and the data folder; only places inside the folders scripts may reach count.
class TXQObjODF : public TXQObjBase, public IXQDatabaseKind {
public:
    static constexpr uint8_t ODFStyle = 38;

    TXQObjODF(); // Create: no picture, inactive and closed, read-only
    ~TXQObjODF() override;

    const QString& ODFPath() const { return FODFPath; }
    void SetODFPath(const QString& Value) { FODFPath = Value; }
    const QString& Filename() const { return FFilename; }
    void SetFilename(const QString& Value) { FFilename = Value; }
    const QString& IndexPath() const { return FIndexPath; }
    void SetIndexPath(const QString& Value) { FIndexPath = Value; }
    const QString& IndexFilename() const { return FIndexFilename; }
    void SetIndexFilename(const QString& Value) { FIndexFilename = Value; }
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool Value) { FReadOnly = Value; }
    TODFObj* ODF() const { return FODF.get(); }

    // A new, empty database file with this one's fields; a relative name is taken inside the
    // scene's data folder. False when closed, for an empty name or a place scripts may not reach.
    bool CreateNewODF(const QString& AFilename);
    bool AppendBlank();

    // ---- IXQDatabaseKind ----
    uint8_t GetField(const QString& AName, double& Value, QString& SValue) override;
    // Numeric fields take Value rounded to a whole number (halves to even), real and extended
    // fields too.
    void SetField(const QString& AName, double Value, const QString& SValue) override;
    bool DatabaseActive() const override { return FActive; }
    bool ComponentOpen() const override;
    TODFFile* DatabaseFile() const override;

    // ---- overrides ----
    void SetActive(bool Value) override;
    QString GetPropText() override;
    void SetPropText(const QString& Key, const QString& Value) override;
    std::unique_ptr<TXQObjBase> NewInstance() const override;
    void CopyFrom(const TXQObjBase* AObj) override;
    bool ReadFromStream(QIODevice& f, uint32_t Version) override;
    void SetValue(uint16_t pn, double IValue, const QString& SValue, TObject* ObjValue) override;
    uint8_t GetValue(uint16_t pn, double& Value, QString& SValue, TObject*& retObj) override;
    void GetPropsToList(TPropertyList& List) override;
    void Action(TXQDibContext* /*ADib*/) override {}
    void Draw(TXQDibContext* /*ADib*/) override {}
    bool MouseMove(float, float) override { return false; }
    bool MouseDown(float, float) override { return false; }
    bool MouseUp(float, float, TMouseGestureInfo*) override { return false; }

private:
    void Open();
    // The first existing file of that bare name in Folder, the scene folder and the data folder,
    // inside the folders scripts may reach; empty when there is none.
    QString Locate(const QString& Folder, const QString& AName) const;
    void LogLine(const QString& Text);

    QString FODFPath;
    QString FFilename;
    QString FIndexPath;
    QString FIndexFilename;
    bool FReadOnly = true;
    std::unique_ptr<TODFObj> FODF;
};

void RegisterODFObject();

} // namespace pimoli
