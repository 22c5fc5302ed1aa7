// The tracker scene object (type 34): a picture tracker whose whole data buffer travels in its
// scene record; it hot-tracks regions, reports taps on them, follows a narration's sound
// position and hosts the answer boxes of fill-in labels.
#pragma once

#include "exercises/models/Tracker.h"
#include "exercises/objects/Exercises.h"
#include "scene/SceneKinds.h"

#include <QByteArray>
#include <functional>
#include <memory>
#include <vector>

namespace pimoli {

class TXQObjTextfield;

// Scene record after the base record:
//   size  field
//   4     byte count n of the model's data buffer (0 without a picture)
//   n     the data buffer, written at quality 100
// Property text after the exercise base lines:
//   Color        the highlight colour, colour text
//   FrameRegion  "1" frame highlight, "0" bar highlight
//   EditMode     "1" when the labels take answers from the start (written only then)
class TXQObjTracker : public TXQObjExercise, public IXQTrackerKind {
public:
    static constexpr uint8_t TrackerStyle = 34;

    TXQObjTracker();
    ~TXQObjTracker() override;
    std::unique_ptr<TXQObjBase> NewInstance() const override { return std::make_unique<TXQObjTracker>(); }
    std::unique_ptr<TExerciseModel> CreateModel() override;

    // ---- overrides ----
    void SetVisible(bool Value) override;
    QString GetPropText() override;
    void SetPropText(const QString& Key, const QString& Value) override;
    void CopyFrom(const TXQObjBase* AObj) override;
    bool ReadFromStream(QIODevice& f, uint32_t Version) override;
    bool Write(QIODevice& f) override;
    void SetValue(uint16_t pn, double IValue, const QString& SValue, TObject* ObjValue) override;
    uint8_t GetValue(uint16_t pn, double& Value, QString& SValue, TObject*& retObj) override;
    void GetPropsToList(TPropertyList& List) override;
    void BeforePlay() override;
    void Action(TXQDibContext* ADib) override;
    void VScroll(int Dy) override;
    void HScroll(int Dx) override;
    bool MouseMove(float X, float Y) override;
    bool MouseDown(float X, float Y) override;
    bool MouseUp(float X, float Y, TMouseGestureInfo* info) override;
    bool MouseWheel(int Delta, float X, float Y) override;
    void ModelOriginChanged() override;
    void BeforeFree() override;

    // ---- IXQTrackerKind ----
    void EnableItem(const QString& AName, bool AEnabled) override;
    void SetImage(const TDibObject* ADib) override;

    // ---- operations ----
    TTrackerItem* GetItem(int Index) const;
    void ScrollInView(TTrackerItem* pSel, const TTrackerRect& uRt);
    QByteArray GetDataBuffer(uint32_t* ADataSize) const; // quality 100; empty without a picture
    void SetDataBuffer(const uint8_t* Buf, size_t Size);
    void SetDataBuffer(const QByteArray& Buf)
    {
        SetDataBuffer(reinterpret_cast<const uint8_t*>(Buf.constData()), size_t(Buf.size()));
    }
    void Clear();
    bool SaveToFile(const QString& AFile) const;
    bool LoadFromFile(const QString& AFile);
    bool LoadFromODFMemo(TODFObj* odf, const QString& AFieldname, int32_t ARecNo);
    // The narration sentence holding time t becomes the highlighted one; t < 0 deselects.
    void SetSoundPos(double t);
    // Fill-in mode: every editable label gets an answer box (a scene text field above this
    // object) until it is answered right.
    void SetEditMode(bool Value);
    bool EditMode() const { return TrackerModel()->EditMode(); }

    // ---- properties ----
    TTrackerModel* TrackerModel() const { return static_cast<TTrackerModel*>(FModel.get()); }
    bool UseFrameRegion() const { return FFrameRegion; }
    void SetUseFrameRegion(bool Value);
    const TSentenceList* Sentences() const { return FSents.get(); }
    const TWaveSentence* CurrentSentence() const { return FCurrSent; }
    uint32_t DataSize() const { return FDataSize; }
    int64_t DataPosition() const { return FDataPosition; }
    int EditFieldCount() const { return int(FEditFields.size()); }
    TXQObjTextfield* EditField(int Index) const;

    bool AutoReleaseImage = true;
    TTrackerTrackingEvent OnHottrack;

private:
    struct TEditField {
        TTrackerItem* Item;
        TXQObjRef<TXQObjTextfield> Field; // the scene owns it
        QString Checked;
    };

    void Init();
    void PlaceScrollbar();
    bool ReportTap(TTrackerItem* AItem);
    bool InObject(const QPointF& p) const { return p.x() >= 0 && p.y() >= 0 && p.x() < FWidth && p.y() < FHeight; }
    TTrackerItem* ItemAtObjectPoint(const QPointF& p) const;
    void CreateEditFields();
    void RemoveEditFields();
    void PlaceEditFields();
    void CheckEditFields();

    uint32_t FDataSize = 0;
    int64_t FDataPosition = -1;
    // The model holds the buffer of the scene record, so its pictures can be read again from the
    // scene file; a buffer from anywhere else is kept in memory while hidden.
    bool FRecordBuffer = false;
    std::unique_ptr<TSentenceList> FSents;
    TWaveSentence* FCurrSent = nullptr;
    bool FFrameRegion = false;
    bool FStartEditMode = false;
    std::vector<TEditField> FEditFields;
};

void RegisterTrackerObject();

} // namespace pimoli
