// An object's stored record written out, and read back the way a scene file's objects are:
// through the scene's factory, which must consume all of it.
#pragma once

#include "scene/ObjBase.h"
#include "scene/Scene.h"

#include <QBuffer>
#include <QByteArray>
#include <gtest/gtest.h>
#include <memory>

namespace pimoli::test {

inline QByteArray RecordOf(TXQObjBase& Obj)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(Obj.Write(buffer));
    return bytes;
}

// None when the record could not be read.
inline std::unique_ptr<TXQObjBase> ReadRecord(TXQScene& Scene, const QByteArray& Bytes)
{
    QBuffer in;
    in.setData(Bytes);
    in.open(QIODevice::ReadOnly);
    std::unique_ptr<TXQObjBase> obj = Scene.ReadAnObject(in, TXQScene::SceneVersion9, 1);
    EXPECT_EQ(in.pos(), Bytes.size()) << "the whole record is consumed";
    return obj;
}

} // namespace pimoli::test
