// Resource packages: the header, every entry's data and name, and the pictures they hold.
#include "FuzzCommon.h"

#include "core/DibProcs.h"
#include "core/XQDibObj.h"

using namespace pimoli;

// Opens the input as a package on disk and tries each lookup by id, dropping the results: nothing
// is compared here.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    fuzz::EnsureApplication();
    const QString path = fuzz::InputFile(Data, Size, QStringLiteral("input.kqz"));
    TKQZResourceFile res(path);
    if (!res.IsValid())
        return 0;
    const int count = std::min(res.Count(), 16);
    // Runs past both ends: 3 entries give ids 0 to 4, so some match no entry.
    for (int id = 0; id <= count + 1; ++id) {
        res.GetResources(id);
        QString name;
        qint64 size = 0;
        res.GetResourceData(id, name, &size);
        res.GetDibObject(id);
        res.GetBitmap(id);
        // The stream can be null; 64 bytes bound the read.
        if (QIODevice* f = res.GetResourceDataStream(id))
            f->read(64);
    }
    return 0;
}
