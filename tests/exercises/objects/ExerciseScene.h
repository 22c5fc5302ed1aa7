// The exercise scene with the shared exercise images set, for the exercise-object tests.
#pragma once

#include "ExerciseSceneFixture.h"
#include "../models/ExModelsTestUtil.h"
#include "exercises/models/DEXCtrls.h"

namespace pimoli::test {

// The choice, check and connector images are four-frame 20 x 20 strips (red, green, blue, yellow).
class ChoiceScene : public ExerciseScene {
protected:
    void SetUp() override
    {
        ExerciseScene::SetUp();
        for (TDEXImage* m : {&QAMark, &CheckMark, &ConnectMark}) {
            m->AssignDib(DibOf(StripImage(4, 20, 20)).get());
            m->SetCount(4);
        }
        Scene.BitmapQA = &QAMark;
        Scene.BitmapCheck = &CheckMark;
        Scene.BitmapConnect = &ConnectMark;
    }
    TDEXImage QAMark, CheckMark, ConnectMark;
};

} // namespace pimoli::test
