// One object record through the scene's factory (first byte: 0 reads it as version 8, else 9),
// then the bytes after it as property text lines "Key:Value" separated by CR, then the object
// written and read back.
#include "FuzzCommon.h"

#include "scene/ObjBase.h"
#include "scene/Scene.h"
#include "scene/SceneKinds.h"
#include "kinds/KindList.h"

using namespace pimoli;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    if (Size < 1)
        return 0;
    fuzz::EnsureApplication();
    static TXQScene* scene = [] {
        RegisterSceneObjectKinds();
        return new TXQScene();
    }();
    const uint32_t version = Data[0] == 0 ? TXQScene::SceneVersion8 : TXQScene::SceneVersion9;
    fuzz::TInputDevice in(Data + 1, Size - 1);
    std::unique_ptr<TXQObjBase> obj = scene->ReadAnObject(in.Device(), version, 1);
    if (!obj)
        return 0;
    const QString text = QString::fromLatin1(in.Device().readAll());
    for (const QString& line : text.split(u'\r')) {
        const qsizetype colon = line.indexOf(u':');
        if (colon > 0)
            obj->SetPropText(line.left(colon), line.mid(colon + 1));
    }
    obj->GetPropText();
    QByteArray bytes;
    QBuffer out(&bytes);
    out.open(QIODevice::WriteOnly);
    if (obj->Write(out)) {
        out.close();
        out.open(QIODevice::ReadOnly);
        scene->ReadAnObject(out, TXQScene::SceneVersion9, 1);
    }
    return 0;
}
