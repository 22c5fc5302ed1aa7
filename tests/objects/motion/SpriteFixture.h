// A playing scene for the sprite and button tests: pictures made here (strips of coloured cells
// and sheets with frame lists), objects placed on them, logic steps, pointer events, and the
// macros' reports through RaiseEvent.
#pragma once

#include "objects/ObjectRecords.h"
#include "core/XQContext.h"
#include "core/XQDibObj.h"
#include "objects/motion/Button.h"
#include "objects/motion/ButtonEx.h"
#include "objects/motion/Sprite.h"
#include "scene/Scene.h"
#include "scene/SceneKinds.h"
#include "scripting/Macros.h"
#include "kinds/KindList.h"

#include <QBuffer>
#include <QImage>
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace pimoli::test {

// Cell i of a strip or sheet is filled with CellColour(i), fully opaque.
inline QRgb CellColour(int i) { return qRgb(40 + 50 * (i % 5), 200 - 30 * (i % 6), 20 + 70 * (i % 3)); }

// Cells in a row, W x H each, without a frame list.
inline std::unique_ptr<TDibObject> MakeStrip(int Cells, int W, int H)
{
    auto* image = new QImage(Cells * W, H, QImage::Format_ARGB32_Premultiplied);
    for (int i = 0; i < Cells; ++i)
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) image->setPixel(i * W + x, y, CellColour(i));
    auto dib = std::make_unique<TDibObject>(true);
    dib->AssignBitmap(image, true);
    return dib;
}

// The same cells with a frame list naming each one.
inline std::unique_ptr<TDibObject> MakeSheet(int Frames, int W, int H)
{
    std::unique_ptr<TDibObject> dib = MakeStrip(Frames, W, H);
    dib->SetFrameDimension(W, H);
    for (int i = 0; i < Frames; ++i)
        dib->AddFrameInfo(QPoint(i * W, 0), QPoint(0, 0), QSize(W, H), QSize(W, H), QString::number(i + 1));
    return dib;
}


// The events the scene's macros raised: RaiseEvent THIS a, b.
using TEvents = std::vector<std::pair<int, int>>;

class SpriteScene : public testing::Test {
protected:
    void SetUp() override
    {
        RegisterSceneObjectKinds();
        Scene.SetDibAttr(640, 400);
        Scene.SetViewTo(640, 400);
        Scene.OnUserEvent = [this](TObject*, TXQObjBase*, int A, int B) { Events.emplace_back(A, B); };
    }

    int Picture(std::unique_ptr<TDibObject> Dib) { return Scene.AddDib(std::move(Dib), QString()); }

    // An object of kind T on picture Pic at (X, Y), added to the scene at once.
    template <class T> T* Place(int Pic, const QString& Name, float X = 0, float Y = 0)
    {
        auto* obj = new T;
        obj->SetObjName(Name);
        obj->SetParent(&Scene);
        Scene.AddObject(obj);
        obj->SetID(int16_t(Pic));
        Scene.AssignDibToObject(obj, Pic);
        obj->SetPosition(X, Y);
        return obj;
    }

    static void Macro(std::unique_ptr<TMacroList>& Slot, const char* Text)
    {
        Slot = ParseMacroText(QString::fromUtf8(Text));
        ASSERT_TRUE(Slot) << Text;
    }

    // Binds the macros and starts play, as the player does.
    void Play()
    {
        Scene.SetSceneReady(true);
        Scene.BeforePlay();
        Scene.SetPlaying(true);
        Events.clear();
    }
    // Back to an empty scene that does not play, for the next case of a table.
    void Reset()
    {
        Scene.SetPlaying(false);
        Scene.Empty();
        Events.clear();
    }
    void Step(int N = 1)
    {
        for (int i = 0; i < N; ++i) Scene.DoAction(&Ctx);
    }
    TEvents TakeEvents()
    {
        TEvents out;
        out.swap(Events);
        return out;
    }
    QImage Render()
    {
        Ctx.Clear();
        Scene.DoDraw(&Ctx);
        return Ctx.Bitmap()->copy();
    }

    TXQScene Scene;
    TXQDibContext Ctx{640, 400};
    TEvents Events;
};

} // namespace pimoli::test
