// Equations in the text form (the bytes as UTF-8), then laid out, drawn and written back.
#include "FuzzEquation.h"

using namespace pimoli;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    fuzz::EnsureApplication();
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(Data), qsizetype(Size));
    TEquation eq;
    int index = 0;
    eq.ImportFrom(text, index);
    fuzz::ExerciseEquation(eq);
    return 0;
}
