// The table exercise: a fixed header of column titles over numbered statements, each with a row of
// cells under the check columns. In the options style one column is chosen per statement; in the
// check styles each cell is ticked on its own. A statement is right when all its cells match.
#pragma once

#include "exercises/models/ExerciseModel.h"

#include <QFont>
#include <QImage>
#include <QString>
#include <algorithm>
#include <array>
#include <memory>
#include <vector>

namespace pimoli {

class TDEXImage;

enum class TExerciseMultiCheckStyle : uint8_t { mcOptions = 0, mcChecks = 1, mcThreeStates = 2 };

// Cell states: 0 untouched, 1 chosen (ticked), 2 not chosen (unticked).
class TExerMultiCheckItem : public TObject {
public:
    static constexpr int MaxCells = 51;

    // One authoring line: "flags\statement", one flag character per cell ("0" expects the cell
    // unchosen, anything else chosen). Without a backslash after the first character the row has
    // no statement and no cells. Flags past the 51st are ignored.
    void SetContent(const QString& ALine);
    void Hint();
    bool Check() const;
    void CheckItem(int Index);
    void Reset();
    int MaxAnswer() const { return FMaxAnswer; }

    QString Sentence;
    QRectF Region; // content coordinates
    float TextHeight = 0;
    std::array<uint8_t, MaxCells> Status{};
    std::array<uint8_t, MaxCells> Answer{};
    TExerciseMultiCheckStyle Style = TExerciseMultiCheckStyle::mcOptions;

private:
    void SetAnswerFlags(const QString& AFlags);
    int FMaxAnswer = 0;
};

// Authoring text: the first line holds the column titles separated by TABs (the statement column's
// first); every further line, empty ones included, is one row read by TExerMultiCheckItem.
class TExerMultiCheckModel : public TExerciseModel {
public:
    // The statement column and one column per cell.
    static constexpr int MaxTitles = TExerMultiCheckItem::MaxCells + 1;

    explicit TExerMultiCheckModel(const QRectF& ARegion);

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

    void SetDataText(const QString& AText);
    void MouseDown(Qt::KeyboardModifiers Shift, float X, float Y); // view coordinates
    void ChangeOrigin(int Delta);
    void SetCurItem(int Value);

    int Count() const { return int(FData.size()); }
    TExerMultiCheckItem* GetItem(int Index) const;
    const std::vector<QString>& Header() const { return FHeader; }
    int CurItem() const { return FCurItem; }
    float HeaderHeight() const { return FHeaderHeight; }
    int ColumnWidth() const { return FColumnWidth; }
    float SentenceWidth() const { return FSentenceWidth; }
    int Indent() const { return FIndent; }
    const QImage* HeaderBitmap() const { return FHeaderBitmap.get(); }
    QSize CheckImageSize() const;

    int ItemDistance() const { return FItemDis; }
    void SetItemDistance(int Value);
    TExerciseMultiCheckStyle Style() const { return FStyle; }
    void SetStyle(TExerciseMultiCheckStyle Value) { FStyle = Value; }
    TDEXImage* BitmapCheck() const { return FCheckBitmap; }
    void SetBitmapCheck(TDEXImage* Value);
    TDEXImage* BitmapQA() const { return FQABitmap; }
    void SetBitmapQA(TDEXImage* Value);
    const QFont& HeaderFont() const { return FHeaderFont; }
    void SetHeaderFont(const QFont& Value);
    TColor HeaderColor() const { return FHeaderColor; }
    void SetHeaderColor(TColor Value);
    TColor HeaderTextColor() const { return FHeaderTextColor; }
    void SetHeaderTextColor(TColor Value);
    bool DisplayLine() const { return FDisplayLine; }
    void SetDisplayLine(bool Value);
    TColor NumberColor() const { return FNumColor; }
    void SetNumberColor(TColor Value);
    TColor LineColor() const { return FLineColor; }
    void SetLineColor(TColor Value);
    TColor HighlightColor() const { return FHighlightColor; }
    void SetHighlightColor(TColor Value) { FHighlightColor = Value; }

    TExerciseMeasureItem OnMeasureItem;
    TExerciseDrawItem OnDrawItem;

private:
    void ClearItems();
    void SetHeaderText(const QString& ALine);
    float MaxWordWidth(TDibCanvas& ACanvas, const QString& ATitle);
    int CalcColumnWidth(TDibCanvas& ACanvas);
    void CalcHeader();
    void DrawHeader(TDibCanvas& ACanvas);
    void RenderHeader();
    bool ChecksStyle() const { return FStyle != TExerciseMultiCheckStyle::mcOptions; }
    const TDEXImage* CellImage() const;
    int CellFrame(uint8_t State) const;
    int CheckColumns() const { return std::max(0, int(FHeader.size()) - 1); }
    float CenteredTop(TDibCanvas& ACanvas, const QRectF& R, const QString& Title);

    float FHeaderHeight = 16;
    std::vector<QString> FHeader;
    QFont FHeaderFont;
    TColor FHeaderTextColor = 0x00FFFFFF;
    TColor FHeaderColor = 0x00606060;
    std::unique_ptr<QImage> FHeaderBitmap;
    int FColumnWidth = 30;
    float FSentenceWidth = 100;
    int FItemDis = 2;
    std::vector<std::unique_ptr<TExerMultiCheckItem>> FData;
    int FCurItem = -1;
    TDEXImage* FCheckBitmap = nullptr;
    TDEXImage* FQABitmap = nullptr;
    TColor FNumColor = 0x00000080;
    bool FDisplayLine = true;
    TColor FLineColor = 0x00FFCA24;
    TColor FHighlightColor = 0x00F2D6B4;
    int FIndent = 22;
    TExerciseMultiCheckStyle FStyle = TExerciseMultiCheckStyle::mcOptions;
};

} // namespace pimoli
