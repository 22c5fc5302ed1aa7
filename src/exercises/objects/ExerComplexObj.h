// The complex-family scene object base (live text fields over the page's text cells, a dragger
// for embedded arrangers, tracking macros, wheel and scroll-bar scrolling, the page buffer) and
// the plain complex page object (type 47).
#pragma once

#include "exercises/models/ExerComplex.h"
#include "exercises/objects/Exercises.h"

#include <QByteArray>
#include <memory>

namespace pimoli {

class TDibObject;
class TXQObjTextfield;

// Property text after the exercise base lines (custom complex):
//   NormalColor, AnswerColor, WrongColor   colour text
//   DrawDots                               "1" / "0"
//   DotColor                               colour text
// The page itself is not part of the record: it comes from the holder, a data handle or a file.
class TXQObjCustomComplex : public TXQObjExercise {
public:
    static constexpr uint8_t ComplexStyle = 47;

    TXQObjCustomComplex();
    ~TXQObjCustomComplex() override;

    // ---- operations the family adds ----
    virtual bool ModelMouseDown(float X, float Y);
    virtual bool ModelMouseMove(float X, float Y);
    virtual void ModelMouseUp(float X, float Y);
    virtual void SaveToFile(const QString& FileName);
    virtual void LoadFromFile(const QString& FileName);
    virtual void ClearAll();
    virtual QByteArray GetDataBuffer(uint32_t& DataSize);
    virtual bool SetDataBuffer(const uint8_t* Buf, size_t Size);

    // ---- overrides ----
    std::unique_ptr<TExerciseModel> CreateModel() override;
    void CopyFrom(const TXQObjBase* AObj) override;
    void SetValue(uint16_t pn, double IValue, const QString& SValue, TObject* ObjValue) override;
    uint8_t GetValue(uint16_t pn, double& Value, QString& SValue, TObject*& retObj) override;
    void GetPropsToList(TPropertyList& List) override;
    void BeforePlay() override;
    void BeforeFree() override;
    void VScroll(int Dy) override;
    bool MouseMove(float X, float Y) override;
    bool MouseDown(float X, float Y) override;
    bool MouseUp(float X, float Y, TMouseGestureInfo* info) override;
    bool MouseWheel(int Delta, float X, float Y) override;
    QString GetPropText() override;
    void SetPropText(const QString& Key, const QString& Value) override;
    void ModelOriginChanged() override;
    void TapAt(float X, float Y) override;

    // ---- the page ----
    TExerComplexModel* ComplexModel() const { return static_cast<TExerComplexModel*>(FModel.get()); }
    TExerComplexItem* AddItem(const TComplexRect& ARegion, const QString& AText, TExerComplexItemType AStyle,
                              int AData);
    TExerComplexItem* AddItem(std::unique_ptr<TExerComplexItem> Item);
    TExerComplexItem* GetItem(int Index) const;
    void SetTextColors(TColor Normal, TColor Answer, TColor Wrong);
    int ItemCount() const;
    QString SelText() const;
    void SetSelText(const QString& Value);
    uint8_t CheckMode() const { return FCheckMode; }
    void SetCheckMode(uint8_t Value);
    void SetConnectBitmap(TDEXImage* Value);
    TXQObjBase* Dragger() const; // while the scene holds it
    TDibObject* DragPicture() const { return FDragBm.get(); }

    // ---- live controls and the dragger ----
    void CreateControl(TExerciseCommonEdit* Cell);
    void DeleteControl(TExerciseCommonEdit* Cell);
    void ControlKeyPressed(TObject* Sender, QChar& Ch);
    void CreateDragger(float DX, float DY, const QImage& Bitmap);
    void HideDragger();
    void DraggerMoved();

    TTrackerTrackingEvent OnHottrack;

protected:
    void BindModel();
    void TakeSceneImages(); // the scene's check, option and connector pictures
    void ModelHottrack(const TComplexRect& ARect, const QString& ID);

    uint8_t FCheckMode = 0;
    std::unique_ptr<TDibObject> FDragBm;
    TXQObjRef<TXQObjBase> FDragger;
    bool FModelPress = false; // the model took the press: it does not pan the page
};

// Property text after the custom complex lines:
//   CheckMode     decimal (0 when not a number)
//   HighColor     colour text
//   ConnectColor  colour text
//   AutoShuffle   "1" / "0"
class TXQObjComplex : public TXQObjCustomComplex {
public:
    TXQObjComplex();
    std::unique_ptr<TXQObjBase> NewInstance() const override { return std::make_unique<TXQObjComplex>(); }
    void CopyFrom(const TXQObjBase* AObj) override;
    void RefreshContent() override;
    void SetValue(uint16_t pn, double IValue, const QString& SValue, TObject* ObjValue) override;
    uint8_t GetValue(uint16_t pn, double& Value, QString& SValue, TObject*& retObj) override;
    void GetPropsToList(TPropertyList& List) override;
    QString GetPropText() override;
    void SetPropText(const QString& Key, const QString& Value) override;
};

void RegisterComplexObject();

} // namespace pimoli
