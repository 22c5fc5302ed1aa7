// Question lists from memory, from a device and from a file: every reader agrees, and a list that
// was read writes and reads back with the same questions.
#include "FuzzCommon.h"

#include "exercises/models/ExerQuestions.h"

#include <cstdlib>

using namespace pimoli;

namespace {

bool SameQuestions(const TExerQuestionList& a, const TExerQuestionList& b)
{
    if (a.Count() != b.Count()) return false;
    for (int i = 0; i < a.Count(); ++i) {
        const TExerQuestionItem *p = a.GetQuestion(i), *q = b.GetQuestion(i);
        const QSize ps = p->Picture() ? p->Picture()->size() : QSize(), qs = q->Picture() ? q->Picture()->size() : QSize();
        if (p->ItemIndex != q->ItemIndex || p->Question != q->Question || p->Answers != q->Answers
            || p->QuesSound != q->QuesSound || p->AnsSound != q->AnsSound || ps != qs)
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    fuzz::EnsureApplication();
    fuzz::TInputDevice in(Data, Size);
    TExerQuestionList fromMemory, fromStream, fromFile;
    TByteReader r(Data, Size);
    const bool memoryOk = fromMemory.LoadFromBuffer(r);
    const bool streamOk = fromStream.LoadFromStream(in.Device());
    const bool fileOk = fromFile.LoadFromFile(fuzz::InputFile(Data, Size, QStringLiteral("questions.zqq")));
    if (memoryOk != streamOk || memoryOk != fileOk || !SameQuestions(fromMemory, fromStream)
        || !SameQuestions(fromMemory, fromFile))
        std::abort(); // the three forms are the same bytes
    if (!memoryOk) {
        if (fromMemory.Count() != 0 || r.Pos() != 0) std::abort(); // a refused list is empty
        return 0;
    }
    if (r.Pos() != size_t(in.Device().pos())) std::abort(); // both stop after the list

    const QByteArray bytes = fromMemory.SaveToBuffer();
    TExerQuestionList back;
    if (bytes.size() != qsizetype(fromMemory.GetDataSize())
        || !back.LoadFromBuffer(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()))
        || !SameQuestions(fromMemory, back))
        std::abort(); // a list this program wrote reads back whole
    for (int i = 0; i < back.Count(); ++i) {
        TExerQuestionItem* q = back.GetQuestion(i);
        q->CurrentAnswer = q->Answers.value(0);
        q->Check();
    }
    return 0;
}
