// The tick-the-sentences exercise: numbered rows (sentences or pictures), each with a check box at
// its right end whose mark cycles on taps; a row is right when its mark equals the expected one.
// Laid out at once on every change and painted directly.
#pragma once

#include "exercises/models/ExerciseModel.h"

#include <QImage>
#include <QString>
#include <memory>
#include <vector>

namespace pimoli {

class TDEXImage;

// Marks: 0 none, 1 first, 2 second.
class TExerCheckerItem : public TObject {
public:
    // One authoring line: "mark\sentence" or a sentence expected to carry no mark.
    void SetContent(const QString& ALine);
    void SetPic(std::unique_ptr<QImage> APic) { Pic = std::move(APic); }

    QString Sentence;
    std::unique_ptr<QImage> Pic;
    QRectF Region;    // content coordinates
    QRectF ButtonRng; // the check box, content coordinates
    float TextHeight = 0;
    uint8_t Status = 0;
    uint8_t Answer = 0;
};

// Authoring text: one row per non-empty line, read by TExerCheckerItem::SetContent.
class TExerciseCheckerModel : public TExerciseModel {
public:
    explicit TExerciseCheckerModel(const QRectF& ARegion);

    void SetOrigin(QPointF Value) override;
    void FontChanged() override;
    void UpdateScrollbar() override;
    void DrawControl(TDibCanvas& ACanvas) override;
    int GetExerciseHeight() override;
    int GetExerciseWidth() override;
    void UpdateControl() override;
    void Hint() override;
    void ReDo() override;
    float Done() override;
    void Answer() override;
    bool CanDone() const override;

    void SetDataText(const QString& AText);
    TExerCheckerItem* AddItem(const QString& AText, uint8_t AAnswer);
    TExerCheckerItem* AddPicItem(std::unique_ptr<QImage> APic, uint8_t AAnswer);
    void MouseDown(Qt::KeyboardModifiers Shift, float X, float Y);
    int MouseMove(Qt::KeyboardModifiers Shift, float X, float Y);
    void ChangeOrigin(int Delta);
    int MinRowHeight() const;
    void SetCurItem(int Value);
    bool IsOverBox(float X, float Y) const;

    int Count() const { return int(FData.size()); }
    TExerCheckerItem* GetItem(int Index) const;
    int CurItem() const { return FCurItem; }
    int Indent() const { return FIndent; }
    int BoxSize() const { return FBoxSize; }
    void SetBoxSize(int Value);
    int ItemDistance() const { return FItemDis; }
    void SetItemDistance(int Value);
    int StatusNumber() const { return FStatusNumber; }
    void SetStatusNumber(int Value);
    TDEXImage* CheckBitmap() const { return FCheckBitmap; }
    void SetCheckBitmap(TDEXImage* Value);
    TColor NumberColor() const { return FNumColor; }
    void SetNumberColor(TColor Value);
    TColor LineColor() const { return FLineColor; }
    void SetLineColor(TColor Value);
    TColor HighlightColor() const { return FHighlightColor; }
    void SetHighlightColor(TColor Value) { FHighlightColor = Value; }
    bool DisplayLine() const { return FDisplayLine; }
    void SetDisplayLine(bool Value);

    TExerciseMeasureItem OnMeasureItem;
    TExerciseDrawItem OnDrawItem;

private:
    TExerCheckerItem* Append(std::unique_ptr<TExerCheckerItem> Item);
    int FBoxSize = 30;
    int FItemDis = 2;
    std::vector<std::unique_ptr<TExerCheckerItem>> FData;
    int FCurItem = -1;
    int FStatusNumber = 0;
    TDEXImage* FCheckBitmap = nullptr;
    TColor FNumColor = 0x00000080;
    TColor FLineColor = 0x00FFCA24;
    TColor FHighlightColor = 0x00F2D6B4;
    bool FDisplayLine = true;
    int FIndent = 25;
};

// The mark after a tap for a mark cycle (the stored StatusNumber).
uint8_t NextCheckerMark(uint8_t Current, int StatusNumber);

} // namespace pimoli
