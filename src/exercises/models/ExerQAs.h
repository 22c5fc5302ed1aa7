// The numbered multiple-choice exercise: questions stacked vertically, each with its answers and a
// choice mark per answer; one answer is picked per question. Each question is rendered once per
// layout into its own picture, so painting and scrolling only copy pictures and draw the marks.
#pragma once

#include "exercises/models/ExerciseModel.h"

#include <QImage>
#include <QString>
#include <QTimer>
#include <memory>
#include <vector>

namespace pimoli {

class TDEXImage;
class TQAExerciseModel;

class TQAAnswerItem : public TObject {
public:
    explicit TQAAnswerItem(const QString& AText) : Content(AText) {}
    QString Content;
    float Width = 0;
    float TextHeight = 0;
    QRectF Region;      // content coordinates
    QRectF CheckRegion; // the hit area, content coordinates
};

class TQAQuestionItem : public TObject {
public:
    explicit TQAQuestionItem(TQAExerciseModel* AParent);
    void SetQuestion(const QString& AQues);
    void SetAnswers(const QString& ABuf, uint16_t AAns);
    void AddAnswerItem(const QString& AAns);
    float CalcRect(TDibCanvas& ACanvas, float Y, int AIndent, int AWidth);
    void Render(TDibCanvas& ACanvas, int AIndent);
    void Draw(TDibCanvas& ACanvas, int AIndent);
    bool MouseDown(float X, float Y, QRectF& ARect);
    void Hint() { CurrentSelect = int(Correct) - 1; }
    bool IsCorrect();
    const QImage* CacheBitmap() const { return FCacheBm.get(); }

    int FHeight = 16;
    QString Question;
    std::vector<std::unique_ptr<TQAAnswerItem>> Answers;
    uint16_t Correct = 0;
    int CurrentSelect = -1;
    QRectF Region;
    bool IsWrong = false;
    int ItemIndex = 0;
    TQAExerciseModel* Parent = nullptr;

private:
    float Measure(TDibCanvas& ACanvas, QRectF& Rt, const QString& Text, bool AllowHandler);
    std::unique_ptr<QImage> FCacheBm;
};

// Authoring text: fields each ended by a backslash, in groups of three (question, the 1-based right
// answer number, the answer lines); text after the last backslash is ignored.
class TQAExerciseModel : public TExerciseModel {
public:
    explicit TQAExerciseModel(const QRectF& ARegion);
    ~TQAExerciseModel() override;

    void SetOrigin(QPointF Value) override;
    void FontChanged() override;
    void UpdateScrollbar() override;
    void DrawControl(TDibCanvas& ACanvas) override;
    void RequestChanged() override;
    int GetExerciseHeight() override;
    int GetExerciseWidth() override;
    void UpdateControl() override;
    void Hint() override;
    void ReDo() override;
    float Done() override;
    void Answer() override;
    bool CanDone() const override;

    void SetDataText(const QString& AText);
    TQAQuestionItem* AddItem(const QString& AQuestion, const QString& AAnswers, uint16_t ACorrect);
    int Count() const { return int(FData.size()); }
    TQAQuestionItem* GetItem(int Index) const;
    bool MouseDown(float X, float Y, Qt::KeyboardModifiers Shift = {});
    void ChangeOrigin(int Delta);
    void ClearItems();
    void LayoutItems();
    void WaitUpdateTimer();
    bool LayoutPending() const { return FWaitUpdate && FWaitUpdate->isActive(); }

    TDEXImage* CheckBitmap() const { return FCheckBitmap; }
    void SetCheckBitmap(TDEXImage* Value);
    int NumberWidth() const { return FNumWidth; }
    void SetNumberWidth(int Value);
    int Indent() const { return FIndent; }
    void SetIndent(int Value);
    TColor NumberColor() const { return FNumberColor; }
    void SetNumberColor(TColor Value);
    TColor LineColor() const { return FLineColor; }
    void SetLineColor(TColor Value);
    int StartNumber() const { return FStartNumber; }
    void SetStartNumber(int Value);
    bool AlwaysShowNumber() const { return FAlwaysShowNumber; }
    void SetAlwaysShowNumber(bool Value);
    bool UseFormatText() const { return FUseFormatText; }
    void SetUseFormatText(bool Value);
    bool AutoColumns() const { return FAutoColumns; }
    void SetAutoColumns(bool Value) { FAutoColumns = Value; }
    bool Choosen() const { return FHasChoosen; }
    float LineHeight() const { return FLineHeight; }
    int CurrentItem() const { return FCurrentItem; }
    int MaxHeight() const { return FMaxHeight; }

    TNotifyEvent OnTopChange;
    TExerciseMeasureItem OnMeasureItem;
    TExerciseDrawItem OnDrawItem;

private:
    friend class TQAQuestionItem;
    std::unique_ptr<QTimer> FWaitUpdate;
    bool FAutoColumns = true;
    TColor FNumberColor = 0x0002963C;
    TColor FLineColor = 0x00909090;
    int FStartNumber = 1;
    float FLineHeight = 16;
    int FMaxHeight = 0;
    int FNumWidth = 25;
    int FIndent = 50;
    std::vector<std::unique_ptr<TQAQuestionItem>> FData;
    int FCurrentItem = -1;
    TDEXImage* FCheckBitmap = nullptr;
    bool FHasChoosen = false;
    bool FUseFormatText = true;
    bool FAlwaysShowNumber = false;
};

// Shared by the authoring readers: leading, then trailing CR/LF removed, never the last character.
QString TrimLineBreaks(const QString& S);
// The whole text as a decimal integer; false for anything else, blanks and line breaks included.
bool ReadWholeInt(const QString& S, int& Value);
// Lines split at CR LF, CR or LF, empty ones kept; a final line break ends the last line.
std::vector<QString> SplitLines(const QString& S);
// The same with the empty lines dropped.
std::vector<QString> SplitNonEmptyLines(const QString& S);

} // namespace pimoli
