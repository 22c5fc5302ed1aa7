// Font packages and containers of them: registration through the manager, an entry found and loaded, and the direct
// loader with its size and style spec.
#include "FuzzCommon.h"

#include "core/DibFont.h"

using namespace pimoli;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    fuzz::EnsureApplication();
    const QString path = fuzz::InputFile(Data, Size, QStringLiteral("input.dfp"));
    try {
        LoadDibFontFromPackage(path, 0, false, false);
        CreateDibFontFromPackage(path, QStringLiteral("14bi"));
    } catch (const EDibFontError&) {
    }
    TDibFontManager manager;
    manager.RegisterFontPackage(path);
    manager.RegisterFromContainer(path);
    QStringList names;
    manager.GetFontList(names);
    for (const QString& name : names.mid(0, 4)) {
        QStringList sizes;
        manager.GetSizeListOfFont(name, sizes);
        try {
            if (TDibFont* f = manager.CreateFont(name, 12, false, false))
                manager.DeleteFont(f);
        } catch (const EDibFontError&) {
        }
    }
    return 0;
}
