// A small exercise kind for tests: a column of single-line answer cells that scrolls vertically,
// following the commands' contract of every kind, and counting the base's layout calls.
#pragma once

#include "exercises/models/ExerciseModel.h"

#include <QPainter>
#include <algorithm>
#include <string>
#include <vector>

namespace pimoli::test {

// Replaces the base's layout steps with counters, so a test sees how often the base calls them.
// Hint, Answer, Done and ReDo act on the cells and end with a refresh; a refused hint does
// neither.
class TTestCellModel : public TExerciseModel {
public:
    // One cell per answer, 100 x 24 at (10, 10 + 30 i).
    explicit TTestCellModel(const QRectF& ARegion, const std::vector<QString>& Answers = {})
        : TExerciseModel(ARegion)
    {
        for (size_t i = 0; i < Answers.size(); ++i) {
            auto cell = std::make_unique<TExerciseEdit>(QRectF(10, 10 + 30.0 * double(i), 100, 24));
            cell->SetAnswer(Answers[i]);
            cell->SetTag(int(i));
            Children().Add(std::move(cell));
        }
    }

    void PrepareContext() override
    {
        ++Prepares;
        TExerciseModel::PrepareContext();
    }
    void UpdateControl() override { ++Updates; }
    void UpdateScrollbar() override
    {
        ++Scrollbars;
        // The range is the content height less the view: 300 units in a view of 100 give 200 and a
        // visible bar. Content shorter than the view gives a negative range, with the bar reported
        // as hidden.
        if (OnScrollbarUpdate)
            OnScrollbarUpdate(this, ContentHeight - int(Height()), int(FOrigin.y()), ContentHeight > Height());
    }
    int GetExerciseHeight() override { return ContentHeight; }
    // Vertical only, clamped to the content; at a limit the host's swipe ends.
    void SetOrigin(QPointF Value) override
    {
        const double max = std::max(0.0, double(ContentHeight) - Height());
        const QPointF v(0, std::clamp(Value.y(), 0.0, max));
        // Compared after clamping, so pushing on at a limit counts as no movement and ends the
        // swipe. The base would ignore such a call without a word.
        if (v == FOrigin) {
            DoStopSwiping();
            return;
        }
        TExerciseModel::SetOrigin(v);
    }
    void DrawControl(TDibCanvas& ACanvas) override
    {
        ++Paints;
        if (QPainter* p = ACanvas.Canvas()) DoFillBackground(*p, 1);
        Children().DrawContent(ACanvas, FOrigin);
    }
    void Hint() override
    {
        if (!CanHint()) return;
        // A hint is counted only when a cell has taken it.
        if (Children().DoHint()) {
            ++FHintCount;
            DoRefresh();
        }
    }
    void Answer() override
    {
        for (int i = 0; i < Children().Count(); ++i) Children().GetItems(i)->DoAnswer();
        FState = TExerciseState::esAnswered;
        DoRefresh();
    }
    float Done() override
    {
        int right = 0;
        for (int i = 0; i < Children().Count(); ++i)
            if (Children().GetItems(i)->Check()) ++right;
        FState = TExerciseState::esDone;
        DoRefresh();
        const int n = Children().Count();
        // Unlike on the filling page, each hint costs one right answer: three cells, two right and
        // one hint give (2 - 1) / 3.
        return n == 0 ? 0.0f : float(right - FHintCount) / float(n);
    }
    void ReDo() override
    {
        for (int i = 0; i < Children().Count(); ++i) Children().GetItems(i)->Reset();
        // This kind forgets its hints here, while the filling page keeps them counted.
        FHintCount = 0;
        FState = TExerciseState::esDoing;
        DoRefresh();
    }
    // A tap at a view point.
    void Tap(float X, float Y)
    {
        // Counted before the state check, so taps that are ignored after Done or Answer show up as
        // well.
        ++Taps;
        if (!Doing()) return;
        // The cells lie in content coordinates, so the scroll position is added to y. X needs
        // nothing, as this model scrolls vertically only.
        Children().MouseDown({}, X, float(Y + FOrigin.y()));
        Children().MouseUp({}, X, float(Y + FOrigin.y()));
    }

    // Zero until a test sets it, and until then every origin clamps to 0.
    int ContentHeight = 0;
    int Prepares = 0;
    int Updates = 0;
    int Scrollbars = 0;
    int Paints = 0;
    int Taps = 0;
};

} // namespace pimoli::test
