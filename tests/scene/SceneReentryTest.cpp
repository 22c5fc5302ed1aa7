// Scripts that run frames while they wait (ProcessLoop) on a playing scene of real object kinds:
// what they do to an object that leaves the scene under them never outlives the object.
#include "kinds/KindList.h"
#include "scene/Player.h"
#include "scene/Scene.h"
#include "scene/SceneKinds.h"
#include "scripting/Macros.h"

#include "core/XQDibObj.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <memory>
#include <gtest/gtest.h>

using namespace pimoli;

namespace {

std::unique_ptr<TDibObject> Picture(int W, int H)
{
    auto dib = std::make_unique<TDibObject>(true);
    auto* img = new QImage(W, H, QImage::Format_ARGB32_Premultiplied);
    img->fill(qRgba(200, 40, 40, 255));
    dib->AssignBitmap(img, true);
    return dib;
}

class SceneReentry : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterSceneObjectKinds();
        ASSERT_TRUE(Dir.isValid());
    }
    // A scene of two picture objects (type 1), A and B, played by a new player on its own clock.
    void Open()
    {
        TXQScene s;
        s.SetDibAttr(100, 60);
        s.SetViewSize(100, 60);
        const int pic = s.AddDib(Picture(10, 10), QStringLiteral("pic"));
        for (const char* name : {"A", "B"}) {
            std::unique_ptr<TXQObjBase> obj = FindSceneObjectKind(1)->Create();
            obj->SetObjName(QString::fromLatin1(name));
            obj->SetParent(&s);
            obj->SetID(int16_t(pic));
            s.AssignDibToObject(obj.get(), pic);
            s.AddObject(std::move(obj));
        }
        const QString path = QDir(Dir.path()).filePath(QStringLiteral("Start.gmf"));
        ASSERT_TRUE(s.SaveToFile(path));
        P = std::make_unique<TXQPlayer>();
        P->SetClock([this] { return Now; });
        ASSERT_EQ(P->LoadFromFile(path), 0);
        P->SetActive(true);
        Frame();
    }
    void Frame()
    {
        Now += 1000;
        P->RunFrame();
    }
    TXQScene& Scene() { return *P->MainScene(); }

    QTemporaryDir Dir;
    int64_t Now = 0;
    std::unique_ptr<TXQPlayer> P;
};

// A macro buries its own object, waits a frame (which removes the object while the macro still
// runs) and acts on it again; the frames after it find nothing of the freed object.
TEST_F(SceneReentry, AnObjectRemovedUnderItsWaitingMacroIsNotMarkedAgain)
{
    for (const char* text : {"Bury THIS\r\nProcessLoop\r\nBury THIS",
                             "Bury THIS\r\nProcessLoop\r\nDie THIS\r\nBury THIS\r\nProcessLoop\r\nBury THIS",
                             "Bury B\r\nBury THIS\r\nProcessLoop\r\nBury B\r\nBury THIS"}) {
        Open();
        ASSERT_EQ(Scene().ObjectCount(), 2) << text;
        TXQObjBase* a = Scene().GetObjectName(QStringLiteral("A"));
        ASSERT_NE(a, nullptr);
        Now += 1000; // the waiting macro gets its frame
        RunMacroText(&Scene(), a, QString::fromLatin1(text));
        EXPECT_EQ(Scene().GetObjectName(QStringLiteral("A")), nullptr) << text;
        for (int i = 0; i < 3; ++i) Frame();
        const int left = QByteArray(text).contains("Bury B") ? 0 : 1;
        EXPECT_EQ(Scene().ObjectCount(), left) << text;
        if (left) {
            EXPECT_NE(Scene().GetObjectName(QStringLiteral("B")), nullptr) << text;
        }
    }
}

} // namespace
