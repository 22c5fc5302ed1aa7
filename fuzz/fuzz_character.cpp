// libFuzzer target: the character-file reader and the player over whatever it accepted.
#include "core/XQContext.h"
#include "objects/motion/DibChar.h"

#include <QBuffer>
#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    using namespace pimoli;
    auto buffer = std::make_unique<QBuffer>();
    buffer->setData(QByteArray(reinterpret_cast<const char*>(Data), qsizetype(Size)));
    buffer->open(QIODevice::ReadOnly);
    TDibCharacter player;
    if (!player.LoadFromDevice(std::move(buffer))) return 0;
    // Every gesture started, queued and played a little, drawn and hit-tested.
    TXQDibContext ctx(32, 32);
    const int count = std::min(player.GestureCount(), 16);
    player.CreatePermanetGestures(player.GetGestureName(0) + QStringLiteral(",") + player.GetGestureName(count - 1));
    for (int i = 0; i < count; ++i) {
        const QString name = player.GetGestureName(i);
        player.Play(name, i % 2 == 1);
        player.GetGestureStyle(i);
        for (int t = 0; t < 4; ++t) {
            player.DoAction();
            player.DrawOn(&ctx);
            player.AlphaAt(t, t);
        }
        player.Return();
    }
    return 0;
}
