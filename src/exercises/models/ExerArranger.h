// The put-in-order exercise: a list whose items carry their target positions, shuffled, reordered by
// tapping (pick the current row up, tap where it goes), scored, hinted and answered.
#pragma once

#include "exercises/models/ExerList.h"
#include <QImage>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>

namespace pimoli {

// The host shows Bitmap (its devicePixelRatio is its scale) with its left at dx and its vertical
// centre at dy, in model coordinates; the host keeps the bitmap.
using TExerArrangerCreateDragger =
    std::function<void(TObject* Sender, float dx, float dy, std::unique_ptr<QImage> Bitmap)>;

// Data text: item lines, optionally followed by "\" and the comma-separated 1-based target
// positions of the items in item order ("B\r\nA\r\nC\\2,1,3": the right order is A, B, C). Without
// targets the order of the text is the answer. Each item's Data holds its target; the exercise is
// well formed when the targets are 1 .. Count, each once. Ill-formed targets (missing entries
// leave Data 0, repeats give two items one place) never make the exercise loop or fail.
class TExerciseArrangerModel : public TKQZListModel {
public:
    explicit TExerciseArrangerModel(const QRectF& ARegion);

    void Hint() override;
    void ReDo() override;
    float Done() override;
    void Answer() override;
    void Renumbering() override;
    void DrawNumber(TDibCanvas& ACanvas, TKQZListItem& item) override;
    void DoTapped(Qt::KeyboardModifiers Shift, float X, float Y) override;

    void SetTextColors(TColor Normal, TColor Answer, TColor Wrong);
    // Appends the items of AText (the list is not cleared), shuffles them when AutoShuffle and
    // switches EnableUpdated on. A text of blanks and line breaks changes nothing.
    void SetDataBuffer(const QString& AText);
    // Moves every position's item to a random other position; fewer than two items stay.
    void Shuffle();
    // The picture of row itemIndex as it looks picked up; null when there is no such row.
    std::unique_ptr<QImage> CreateItemBitmap(int32_t itemIndex);

    int32_t StartNumber() const { return FStartAt; }
    void SetStartNumber(int32_t Value) { FStartAt = Value; }
    bool AutoShuffle() const { return FAutoShuffle; }
    void SetAutoShuffle(bool Value) { FAutoShuffle = Value; }
    TColor NormalColor() const { return FNormalColor; }
    TColor AnswerColor() const { return FAnswerColor; }
    TColor WrongColor() const { return FWrongColor; }
    int32_t CurrentDrag() const { return FCurrentDrag; }
    bool Arranging() const { return FArranging; }
    // The shuffle's generator, for repeatable orders.
    void SetRandomSeed(uint32_t Seed) { FRandom.seed(Seed); }

    TExerArrangerCreateDragger OnCreateDragger;
    TNotifyEvent OnHideDragger;

private:
    void BeginArrange(int32_t i);
    void EndArrange();
    // Moves an item without laying the list out.
    void PlaceItem(int32_t CurIndex, int32_t NewIndex);
    // The 0-based place of p's target; -1 when the target is outside 1 .. Count.
    int32_t TargetOf(const TKQZListItem& p) const;

    TColor FNormalColor = 0x02945000;
    TColor FAnswerColor = 0x028000A6;
    TColor FWrongColor = 0x020000D0;
    int32_t FStartAt = 1;
    bool FAutoShuffle = true;
    int32_t FCurrentDrag = -1;
    bool FArranging = false;
    std::mt19937 FRandom;
};

} // namespace pimoli
