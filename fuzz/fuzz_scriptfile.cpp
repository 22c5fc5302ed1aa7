// Files that scripts read through their handles: the input read line by line, as byte texts, as
// UTF-16 texts and as integers, each from the start to the end of the file.
#include "FuzzCommon.h"
#include "FuzzFiles.h"

#include "scene/ObjManager.h"
#include "scripting/ScriptPaths.h"

#include <cstdlib>

using namespace pimoli;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    static const bool rooted = [] {
        SetScriptRootFolders({fuzz::Folder().path()});
        return true;
    }();
    (void)rooted;
    fuzz::Store(fuzz::PathOf("input.txt"), Data, Size);
    TXQObjectManager m;
    m.BaseFolder = [] { return fuzz::Folder().path(); };
    const int h = m.OpenFile(QStringLiteral("input.txt"), false);
    if (h == 0) return 0;

    // Every read moves forward until the end; a read that stands still would loop forever.
    auto drain = [&](auto&& Read) {
        m.FileSetPosition(h, 0);
        while (!m.IsEndOfFile(h)) {
            const double before = m.FilePosition(h);
            Read();
            if (m.FilePosition(h) <= before) std::abort();
        }
    };
    drain([&] { m.FileReadLn(h); });
    drain([&] { m.FileReadText(h, 7); });
    drain([&] { m.FileReadUnicodeText(h, 3); });
    drain([&] {
        if (m.FileReadValue(h, 4) == 0 && m.FileReadValue(h, 1) == 0) m.FileReadText(h, 1);
    });
    return 0;
}
