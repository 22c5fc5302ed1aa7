// Font packages and containers of them: the direct loader, then registration through the manager
// and the first families' entries found and loaded.
#include "FuzzCommon.h"

#include "core/DibFont.h"

using namespace pimoli;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    fuzz::EnsureApplication();
    const QString path = fuzz::InputFile(Data, Size, QStringLiteral("input.dfp"));
    try {
        LoadDibFontFromPackage(path, 0, false, false);
    } catch (const EDibFontError&) {
    }
    TDibFontManager manager;
    manager.RegisterFontPackage(path);
    manager.RegisterFromContainer(path);
    QStringList names;
    manager.GetFontList(names);
    for (const QString& name : names.mid(0, 2)) {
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
