// Exercise records: the input is an inflated record, packed here and given to an exercise holder
// in a scene (and the raw bytes too, as a block that may not inflate). A record is built exactly
// when its header and lengths fit; the built exercise is shown, scored, answered and cleared.
#include "FuzzCommon.h"

#include "core/GeneralTypes.h"
#include "exercises/objects/Exercises.h"
#include "exercises/objects/Holder.h"
#include "core/XQContext.h"
#include "scene/Scene.h"
#include "scene/SceneKinds.h"
#include "kinds/KindList.h"

#include <cstdlib>

using namespace pimoli;

namespace {

// Kinds the holder has a builder for.
bool Buildable(uint8_t Kind) { return Kind >= 1 && Kind <= ExerKindCount; }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    fuzz::EnsureApplication();
    static TXQScene* scene = [] {
        RegisterSceneObjectKinds();
        auto* s = new TXQScene();
        s->SetDibAttr(320, 240);
        s->SetViewTo(320, 240);
        // Exercises join the scene at the logic steps of a playing scene.
        s->SetSceneReady(true);
        s->BeforePlay();
        s->SetPlaying(true);
        return s;
    }();
    auto* holder = new TXQObjExerHolder;
    holder->SetObjName(QStringLiteral("Holder"));
    holder->SetParent(scene);
    scene->AddObject(holder);
    holder->SetPosition(10, 10);
    holder->SetSize(300, 200);
    holder->SetMultiple(Size > 0 && (Data[0] & 1));

    const QByteArray record = fuzz::Bytes(Data, Size);
    TExerRecordHeader header;
    const bool fits = ReadExerRecordHeader(record, header);
    QByteArray packed;
    ZCompressBuffer(record.constData(), record.size(), packed);
    TXQExerciseItem* item = holder->AddExerciseEx(packed, QStringLiteral("?"));
    if (!packed.isEmpty()) std::abort(); // the holder takes the block
    if ((item != nullptr) != (fits && Buildable(header.Kind))) std::abort();
    if (item) {
        if (holder->CurrentExer() != item || item->Style != header.Kind) std::abort();
        TXQObjExercise* ex = item->Exercise();
        ex->Done();
        holder->RunStatusCommand(QStringLiteral("DoneAll"));
        holder->RunStatusCommand(QStringLiteral("AnswerAll"));
        holder->RunStatusCommand(QStringLiteral("Hint"));
        holder->CanAnswer();
        holder->GetSentences();
    }
    QByteArray raw = record;
    holder->AddExerciseEx(raw, QString());

    static TXQDibContext ctx{320, 240};
    scene->DoAction(&ctx);
    holder->Clear();
    scene->DeleteThis(holder);
    scene->DoAction(&ctx);
    return 0;
}
