// Equations in the buffer form behind their font record, then laid out, drawn and written back.
#include "FuzzEquation.h"

using namespace pimoli;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    fuzz::EnsureApplication();
    TEquation eq;
    QFont font;
    eq.LoadFromBuffer(Data, Size, &font);
    fuzz::ExerciseEquation(eq);
    return 0;
}
