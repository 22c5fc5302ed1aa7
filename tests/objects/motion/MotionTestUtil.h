// Shared pieces of the motion-object tests: a playing scene that objects are placed in, macros
// parsed and bound to it, a log the macros write to, and whole-scene round trips through the
// scene file writer.
#pragma once

#include "scene/Scene.h"
#include "scene/SceneKinds.h"
#include "scripting/Macros.h"
#include "scripting/Variables.h"
#include "kinds/KindList.h"

#include <QBuffer>
#include <QStringList>
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <memory>

namespace pimoli::test {

// "Log" lines of the macros reach Lines through the scene's log: the text, or the number with two
// decimals.
class MotionScene : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterSceneObjectKinds();
        Scene.SetDibAttr(800, 600);
        Scene.SetViewTo(800, 600);
        Scene.Debugging = true;
        Scene.OnLog = [this](TObject*, const QString& Msg) {
            QString m = Msg.mid(Msg.indexOf(QLatin1String(": ")) + 2);
            if (m.startsWith(QLatin1Char('"'))) m = m.mid(1).chopped(1);
            Lines << m;
        };
        Scene.SetSceneReady(true);
        Scene.SetPlaying(true);
    }

    // Places Obj on top of the scene under Name and hands it back.
    template <class T> T* Place(std::unique_ptr<T> Obj, const char* Name)
    {
        T* obj = Obj.get();
        obj->SetObjName(QString::fromUtf8(Name));
        obj->SetParent(&Scene);
        Scene.ObjectList()->Add(std::move(Obj));
        return obj;
    }
    template <class T> T* Place(const char* Name) { return Place(std::make_unique<T>(), Name); }

    // A macro text with "|" for line breaks and "'" for double quotes, parsed.
    static std::unique_ptr<TMacroList> Macro(const char* Text)
    {
        QString s = QString::fromUtf8(Text);
        s.replace(u'\'', u'"');
        s.replace(u'|', u'\n');
        auto list = ParseMacroText(s);
        EXPECT_TRUE(list) << "does not parse: " << Text;
        return list;
    }

    // One logic step of the scene (a context is needed for objects to act).
    void Step(int Count = 1)
    {
        for (int i = 0; i < Count; ++i) Scene.DoAction(&Context);
    }

    QStringList Take()
    {
        QStringList out;
        out.swap(Lines);
        return out;
    }

    TXQScene Scene;
    TXQDibContext Context{8, 8};
    QStringList Lines;
};

// A script property read as a number.
inline double ReadNumber(TXQObjBase* Obj, uint16_t Id)
{
    double v = 0;
    QString s;
    TObject* o = nullptr;
    Obj->GetValue(Id, v, s, o);
    return v;
}

// A script property read as a text, which it must be.
inline QString ReadText(TXQObjBase* Obj, uint16_t Id)
{
    double v = 0;
    QString s;
    TObject* o = nullptr;
    EXPECT_EQ(Obj->GetValue(Id, v, s, o), TXQObjBase::vkString) << Id;
    return s;
}

// The script properties a class lists after the base class's, which must come first unchanged.
inline TPropertyList OwnProps(TXQObjBase& Obj)
{
    TXQObjBase base;
    TPropertyList b, list;
    base.GetPropsToList(b);
    Obj.GetPropsToList(list);
    EXPECT_GE(list.size(), b.size());
    EXPECT_TRUE(std::equal(b.begin(), b.end(), list.begin()));
    return TPropertyList(list.begin() + ptrdiff_t(std::min(b.size(), list.size())), list.end());
}

// A property-text key read into a fresh T, and the line T writes for it afterwards.
struct TKeyCase {
    const char* Key;
    const char* Value;
    const char* Line;
};
template <class T> void ExpectKeyLines(std::initializer_list<TKeyCase> Cases)
{
    for (const TKeyCase& c : Cases) {
        T x;
        x.SetPropText(QString::fromLatin1(c.Key), QString::fromLatin1(c.Value));
        EXPECT_TRUE(x.GetPropText().contains(QLatin1Char('\r') + QString::fromLatin1(c.Line) + QLatin1Char('\r')))
            << c.Key << ":" << c.Value;
    }
}

// A script property written into the object Make hands out, and read back as a number.
struct TValueCase {
    uint16_t Id;
    double Write, Read;
};
template <class F> void ExpectValues(F Make, std::initializer_list<TValueCase> Cases)
{
    for (const TValueCase& c : Cases) {
        TXQObjBase* obj = Make();
        obj->SetValue(c.Id, c.Write, QString(), nullptr);
        double v = 0;
        QString s;
        TObject* o = nullptr;
        EXPECT_EQ(obj->GetValue(c.Id, v, s, o), TXQObjBase::vkNumber) << c.Id;
        EXPECT_EQ(v, c.Read) << c.Id << " <- " << c.Write;
    }
}

// The scene written by the scene file writer.
inline QByteArray SceneBytes(TXQScene& S)
{
    QByteArray bytes;
    QBuffer out(&bytes);
    out.open(QIODevice::WriteOnly);
    EXPECT_TRUE(S.SaveToStream(out)) << int(S.SaveError());
    return bytes;
}

inline bool LoadScene(TXQScene& S, const QByteArray& Bytes)
{
    QBuffer in;
    in.setData(Bytes);
    in.open(QIODevice::ReadOnly);
    return S.LoadFromStream(in);
}

} // namespace pimoli::test
