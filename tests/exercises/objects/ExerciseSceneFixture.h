// A scene for exercise objects: objects placed at once, taps through the scene's input, and
// records written, read back by the scene's reader and written again.
#pragma once

#include "../../objects/ObjectRecords.h"
#include "../../objects/motion/SpriteFixture.h"

#include <gtest/gtest.h>
#include <memory>

namespace pimoli::test {

class ExerciseScene : public SpriteScene {
protected:
    template <class T> T* Add(float X, float Y, int W, int H)
    {
        auto* e = new T;
        e->SetObjName("Ex");
        e->SetParent(&Scene);
        Scene.AddObject(e);
        e->SetPosition(X, Y);
        e->SetSize(W, H);
        return e;
    }
    void Press(QPointF P) { Scene.MouseDown(float(P.x()), float(P.y())); }
    void Release(QPointF P)
    {
        TMouseGestureInfo info;
        info.JustTapped = true;
        Scene.MouseUp(float(P.x()), float(P.y()), &info);
    }
    void Tap(QPointF P)
    {
        Press(P);
        Release(P);
    }
    std::unique_ptr<TXQObjBase> RoundTrip(TXQObjBase& Obj)
    {
        const QByteArray record = RecordOf(Obj);
        std::unique_ptr<TXQObjBase> back = ReadRecord(Scene, record);
        EXPECT_NE(back, nullptr);
        if (back) {
            EXPECT_EQ(RecordOf(*back), record);
        }
        return back;
    }
};

} // namespace pimoli::test
