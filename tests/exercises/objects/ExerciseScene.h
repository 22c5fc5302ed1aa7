// A scene with the exercise images for the exercise-object tests: objects added at a place and
// size, taps through the scene, and records written, read back and written again.
#pragma once

#include "../../objects/ObjectRecords.h"
#include "../../objects/motion/SpriteFixture.h"
#include "../models/ExModelsTestUtil.h"
#include "exercises/models/DEXCtrls.h"

#include <gtest/gtest.h>

namespace pimoli::test {

// The choice, check and connector images are four-frame 20 x 20 strips (red, green, blue, yellow).
class ChoiceScene : public SpriteScene {
protected:
    void SetUp() override
    {
        SpriteScene::SetUp();
        for (TDEXImage* m : {&QAMark, &CheckMark, &ConnectMark}) {
            m->AssignDib(DibOf(StripImage(4, 20, 20)).get());
            m->SetCount(4);
        }
        Scene.BitmapQA = &QAMark;
        Scene.BitmapCheck = &CheckMark;
        Scene.BitmapConnect = &ConnectMark;
    }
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
    void Tap(QPointF P)
    {
        TMouseGestureInfo info;
        info.JustTapped = true;
        Scene.MouseDown(float(P.x()), float(P.y()));
        Scene.MouseUp(float(P.x()), float(P.y()), &info);
    }
    // A record written, read back by the scene's reader and written again.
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
    TDEXImage QAMark, CheckMark, ConnectMark;
};

} // namespace pimoli::test
