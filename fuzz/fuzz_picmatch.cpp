// Picture-matching and question-set page buffers: a page that was read writes a buffer that reads
// back to the same bytes, a refused buffer leaves the page empty, and a read page answers drags,
// taps, scoring and painting.
#include "FuzzCommon.h"

#include "exercises/models/ExerPicMatcher.h"
#include "exercises/models/ExerQuestions.h"

#include <cstdlib>

using namespace pimoli;

namespace {

template <class TModel> bool RoundTrips(TModel& page)
{
    uint32_t size = 0;
    const QByteArray written = page.GetDataBuffer(100, &size);
    if (written.isEmpty()) return true;
    if (size != uint32_t(written.size())) return false;
    TModel back(QRectF(0, 0, 200, 150));
    return back.SetDataBuffer(reinterpret_cast<const uint8_t*>(written.constData()), size_t(written.size()))
        && back.ButtonCount() == page.ButtonCount() && back.ItemCount() == page.ItemCount()
        && back.GetDataBuffer(100, nullptr) == written;
}

template <class TModel> void Play(TModel& page)
{
    for (int i = 0; i < page.ButtonCount() && i < 8; ++i) {
        const QRectF r = page.GetButton(i)->Region();
        const float x = float(r.left()) + 1, y = float(r.top()) + 1 - float(page.Origin().y());
        page.MouseDown({}, x, y);
        page.MouseMove({}, x + 30, y + 20);
        page.MouseUp({}, x + 30, y + 20);
    }
    TDibCanvas& c = *page.DibCanvas();
    if (c.BeginScene()) {
        page.DrawControl(c);
        c.EndScene();
    }
    page.Done();
    page.Answer();
    page.ReDo();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    fuzz::EnsureApplication();
    TExerPicMatchModel match(QRectF(0, 0, 200, 150));
    match.DibCanvas()->SetScaleFactor(1);
    if (match.SetDataBuffer(Data, Size)) {
        if (!RoundTrips(match)) std::abort(); // what this program wrote reads back whole
        Play(match);
    } else if (match.ButtonCount() != 0 || match.ItemCount() != 0 || match.Picture()) {
        std::abort(); // a refused buffer leaves nothing behind
    }

    TExerQuestionerModel questions(QRectF(0, 0, 200, 150));
    questions.DibCanvas()->SetScaleFactor(1);
    questions.OnClick = [](TObject*, TExerQuestionItem* q) { q->CurrentAnswer = q->Question; };
    if (questions.SetDataBuffer(Data, Size)) {
        if (!RoundTrips(questions)) std::abort();
        Play(questions);
    } else if (questions.ButtonCount() != 0 || questions.QuestionCount() != 0 || questions.ItemCount() != 0
               || questions.QuestionDib() || questions.Picture()) {
        std::abort();
    }
    return 0;
}
