// The path mover object (module Talvo.PathMover, scene type 42): an invisible object that owns an
// editable path and moves named objects of its scene along it, point by point or by letting their
// X or Y pick the matching point, running its "OnMoveObject" macro after every step.
#pragma once

#include "core/DataStringList.h"
#include "scene/PathObject.h"
#include "scene/ObjBase.h"
#include "scene/SceneKinds.h"

#include <QPointF>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

namespace pimoli {

// The stored settings of one moved object (one "Source" line).
class TPathObjectSource : public TObject {
public:
    void Assign(const TPathObjectSource& Source) { *this = Source; }
    // name "," PosStyle "," PathStyle "," HAlign "," VAlign, all decimal.
    QString ToString() const;

    QString ObjName;
    uint8_t PosStyle = 0;  // 0 absolute, 1 relative
    uint8_t PathStyle = 0; // 0 point by point, 1 X picks the point, 2 Y picks the point, other: still
    uint8_t HAlign = 0;    // the object's point on the path: 0 left, 1 centre, 2 right
    uint8_t VAlign = 0;    // 0 top, 1 middle, 2 bottom
};

// The run-time state of one moved object; Obj is not owned and names none once it is deleted.
class TPathObjectInfo : public TObject {
public:
    TXQObjRef<TXQObjBase> Obj;
    int OrgX = 0;
    int OrgY = 0;
    int Current = 0; // the next path point
    QPointF currentPos;
    int Delta = 0;   // +1 or -1
    uint8_t PosStyle = 0;
    uint8_t PathStyle = 0;
    uint8_t HAlign = 0;
    uint8_t VAlign = 0;
};

// Property text, after the base lines, in this order:
//   Return        "1" / "0"
//   Speed         decimal       0 when not a number; 0 or less counts as 1 at play start
//   EnableRotate  "1" / "0"
//   Path          the point list's text form
//   SourcePath    kept as it is
//   Step          decimal       1 when not a number; stored as read
//   Turbulent     "1" / "0"
//   Freq          two decimals  2 when not a number; at least 2
//   Amplify       two decimals  2 when not a number; at least 0.5
//   Source        one line per moved object (TPathObjectSource::ToString); fewer than five
//                 parts: ignored
// Nothing is appended after the base record.
class TXQObjPathMover : public TXQObjBase, public IPathItemsSource, public IXQPathToKind, public IXQPathMoverKind {
public:
    static constexpr uint8_t PathMoverStyle = 42;

    TXQObjPathMover(); // Create: type 42, no picture, shown user macro "OnMoveObject"
    ~TXQObjPathMover() override;

    int Maximum() const { return FPath.Count(); }
    TPathItemList& Path() { return FPath; }
    const TPathItemList* PathItems() const override { return &FPath; }
    const std::vector<std::unique_ptr<TPathObjectSource>>& Sources() const { return FObjNames; }
    void AddSource(const TPathObjectSource& Source);
    const std::vector<std::unique_ptr<TPathObjectInfo>>& Infos() const { return FObjs; }
    int ItemIndex() const { return FCurrent; }
    int Speed() const { return FSpeed; }
    void SetSpeed(int Value) { FSpeed = int16_t(Value); }
    bool Return() const { return FReturn; }
    void SetReturn(bool Value) { FReturn = Value; }
    bool EnableRotate() const { return FEnableRotate; }
    void SetEnableRotate(bool Value) { FEnableRotate = Value; }
    int Step() const { return FStep; }
    void SetStep(int Value) { FStep = Value < 1 ? 1 : Value > 50 ? 50 : Value; }
    bool Turbulent() const { return FTurbulent; }
    void SetTurbulent(bool Value) { FTurbulent = Value; }
    float Frequency() const { return FFreq; }
    void SetFrequency(float Value) { FFreq = Value < 2 ? 2 : Value; }
    float Amplify() const { return FAmplifier; }
    void SetAmplify(float Value) { FAmplifier = Value < 0.5f ? 0.5f : Value; }
    const QString& SourcePath() const { return FOriginCurveData; }

    // Empties the path; ItemIndex becomes -1.
    void Clear() override;
    // Appends a segment from the mover's own position to (X, Y): straight, or a sine line when
    // Turbulent; every new point carries the heading of the segment.
    void PathTo(float X, float Y) override;

    // The point index whose rounded X (Y) is the greatest key not above Value's, -1 when none.
    int FindIndexByX(float Value) const;
    int FindIndexByY(float Value) const;

    // ---- overrides ----
    std::unique_ptr<TXQObjBase> NewInstance() const override;
    void CopyFrom(const TXQObjBase* AObj) override;
    bool ReadFromStream(QIODevice& f, uint32_t Version) override;
    QString GetPropText() override;
    void SetPropText(const QString& Key, const QString& Value) override;
    void SetValue(uint16_t pn, double IValue, const QString& SValue, TObject* ObjValue) override;
    uint8_t GetValue(uint16_t pn, double& Value, QString& SValue, TObject*& retObj) override;
    void GetPropsToList(TPropertyList& List) override;
    void BeforePlay() override;
    void Action(TXQDibContext* ADib) override;
    void Draw(TXQDibContext* /*ADib*/) override {}
    void SetActive(bool Value) override;
    void SetXPos(float Value) override;
    void SetYPos(float Value) override;
    void SetPosition(float X, float Y) override;
    void ChangePosition(QPointF /*Pt*/) override {} // the scroll enters through the origin instead
    // Lets go of every object it listens to before the mover leaves the scene.
    void BeforeFree() override;

private:
    struct TListener;

    void CollectObjects();
    void ObjectDeleted(TObject* Sender);
    void Unlisten();
    void MoveObject(TPathObjectInfo& I, TXQObjBase& O); // O: I's object, resolved
    void BuildSortKeys();
    static int FindIndex(const TDataStringList& Keys, float Value);
    bool EditablePoint() const { return FCurrent >= 0 && FCurrent < Maximum() - 1; }

    int16_t FSpeedCount = 0;
    TDataStringList FSortX;
    TDataStringList FSortY;
    int FCurrent = 0;
    QPointF FOrg;
    int FStep = 3;
    bool FTurbulent = false;
    float FAmplifier = 5.0f;
    float FFreq = 3.0f;
    std::vector<std::unique_ptr<TPathObjectSource>> FObjNames;
    std::vector<std::unique_ptr<TPathObjectInfo>> FObjs;
    TPathItemList FPath;
    int16_t FSpeed = 1;
    bool FReturn = false;
    bool FEnableRotate = false;
    QString FOriginCurveData;

    // Every object whose deletion listener is this mover (also those a later collection dropped):
    // each is let go of when the mover leaves the scene, and the listener checks that the mover
    // still lives, so that none outlives it.
    std::vector<TXQObjRef<TXQObjBase>> FListened;
    std::shared_ptr<TXQObjPathMover*> FAlive;
};

void RegisterPathMoverObject();

} // namespace pimoli
