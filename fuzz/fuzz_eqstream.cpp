// Equations in the stream form, then laid out, drawn and written back.
#include "FuzzEquation.h"

using namespace pimoli;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    fuzz::EnsureApplication();
    fuzz::TInputDevice in(Data, Size);
    TEquation eq;
    eq.Read(in.Device());
    fuzz::ExerciseEquation(eq);
    return 0;
}
