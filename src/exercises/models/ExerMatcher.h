// The matching exercise: a left and a right column of rows (texts or pictures), each row with a
// connection button; the learner drags lines from left buttons to right buttons, and each left row
// has one right row that is correct.
#pragma once

#include "exercises/models/ExerciseModel.h"

#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <memory>
#include <vector>

namespace pimoli {

class TDEXImage;

// One row of either column; rectangles are in content coordinates.
class TExerMatchItem : public TObject {
public:
    void SetContent(const QString& st, int AAns);
    // Keeps a copy of the picture, its scale included; the row's text becomes one blank.
    void SetPicContent(const QImage& ADib, int AAns);
    int Correct() const { return FCorrect; } // left rows: the matching right row, 0-based; -1 none

    QString Sentence;
    std::unique_ptr<QImage> Pic;
    float Height = 0;
    float TextHeight = 0;
    QRectF Region;
    QRectF ButtonRgn; // empty without a button image
    int CurrentConnect = -1; // left rows: the connected right row; -1 none

private:
    friend class TExerciseMatcherModel;
    int FCorrect = -1;
};

// Authoring text: the left rows one per line, one "\", then the answer key (1-based right-row
// numbers separated by commas, the n-th naming the match of the n-th left row) and the right rows
// one per line. Empty lines make no row.
class TExerciseMatcherModel : public TExerciseModel {
public:
    explicit TExerciseMatcherModel(const QRectF& ARegion);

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
    void Shuffle();
    void AddLeftItem(const QString& st, uint16_t AAns);
    void AddRightItem(const QString& st);
    void AddLeftPicItem(const QImage& ADib, uint16_t AAns);
    void AddRighPictItem(const QImage& ADib);
    void SetFixedLeftWidth(int Value);  // negative: 0; 1 .. 79: 80
    void SetFixedRightWidth(int Value);
    void SetOption(uint32_t Value);     // low 16 bits the fixed left width, high 16 the right, as given
    void ChangeOrigin(int Delta);
    // View coordinates (0, 0 = the model's top-left).
    void MouseDown(Qt::KeyboardModifiers Shift, float x, float y);
    int MouseMove(Qt::KeyboardModifiers Shift, float x, float y); // 1: over a left button, not dragging
    void MouseUp(Qt::KeyboardModifiers Shift, float x, float y);

    int LeftCount() const { return int(FLeftList.size()); }
    int RightCount() const { return int(FRightList.size()); }
    TExerMatchItem* LeftItem(int Index) const;
    TExerMatchItem* RightItem(int Index) const;
    int CurrentIndex() const { return FCurrentIndex; }
    int RightCurrentIndex() const { return FRightCurrentIndex; }
    bool Dragging() const { return IsLeftDown; }
    QPointF DragStart() const { return StartPoint; }
    QPointF DragEnd() const { return EndPoint; }
    float LeftWidth() const { return FLeftWidth; }
    float RightWidth() const { return FRightWidth; }
    int MinRowHeight() const;
    // Where a left row's line starts and a right row's line ends (content coordinates).
    QPointF LeftPoint(const TExerMatchItem& Row) const;
    QPointF RightPoint(const TExerMatchItem& Row) const;

    int BetweenSpace() const { return FSpace; }
    void SetBetweenSpace(int Value);
    TDEXImage* ButtonBitmap() const { return FMarkBm; }
    void SetButtonBitmap(TDEXImage* Value);
    TColor LineColor() const { return FLineColor; }
    void SetLineColor(TColor Value);
    TColor HighlightColor() const { return FHighlightColor; }
    void SetHighlightColor(TColor Value) { FHighlightColor = Value; }
    int FixLeftWidth() const { return FFixedLeftWidth; }
    int FixRightWidth() const { return FFixedRightWidth; }
    bool AutoShuffle() const { return FAutoShuffle; }
    void SetAutoShuffle(bool Value) { FAutoShuffle = Value; }

    TExerciseMeasureItem OnMeasureItem;
    TExerciseDrawItem OnDrawItem;

private:
    // A text row, or a picture row when ADib is given; laid out at once while updates are on.
    void Append(std::vector<std::unique_ptr<TExerMatchItem>>& AList, const QString& st, const QImage* ADib, int AAns);
    void SelectLeft(int Index);
    void DrawRow(TDibCanvas& ACanvas, const TExerMatchItem& Row, bool Left, bool Selected);
    void DrawConnection(TDibCanvas& ACanvas, QPointF A, QPointF B, TColor AColor);
    int NormalFixedWidth(int Value) const;
    int ButtonWidth() const;
    int ButtonHeight() const;

    std::vector<std::unique_ptr<TExerMatchItem>> FLeftList;
    std::vector<std::unique_ptr<TExerMatchItem>> FRightList;
    int FSpace = 80;
    TDEXImage* FMarkBm = nullptr;
    int FCurrentIndex = -1;
    int FRightCurrentIndex = -1;
    QPointF StartPoint;
    QPointF EndPoint;
    TColor FLineColor = 0x00FFCA24;
    TColor FHighlightColor = 0x00F2D6B4;
    int FFixedLeftWidth = 0;
    int FFixedRightWidth = 0;
    int FMaxHeight = 0;
    bool IsLeftDown = false;
    float FLeftWidth = 0;
    float FRightWidth = 0;
    bool FAutoShuffle = false;
};

} // namespace pimoli
