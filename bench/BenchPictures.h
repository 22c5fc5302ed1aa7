// Pictures and pages of objects for the drawing benchmarks.
#pragma once

#include "core/XQDibObj.h"
#include "scene/Scene.h"

#include <QImage>
#include <QPainter>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace pimoli::bench {

// A transparent W x H picture with what Paint draws on it (antialiased, no pen).
inline QImage* PaintBenchPicture(int W, int H, const std::function<void(QPainter&)>& Paint)
{
    auto* image = new QImage(W, H, QImage::Format_ARGB32_Premultiplied);
    image->fill(Qt::transparent);
    QPainter p(image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    Paint(p);
    return image;
}

// Picture added to Scene's picture table (which owns it); its index.
inline int AddBenchPicture(TXQScene& Scene, QImage* Picture, const QString& Name = QString())
{
    auto dib = std::make_unique<TDibObject>(true);
    dib->AssignBitmap(Picture, true);
    return Scene.AddDib(std::move(dib), Name);
}

// An object of kind T in Scene, named Name, showing picture Pic at At.
template <class T> T* PlaceBenchObject(TXQScene& Scene, int Pic, const QString& Name, QPointF At)
{
    auto owned = std::make_unique<T>();
    T* obj = owned.get();
    obj->SetObjName(Name);
    obj->SetParent(&Scene);
    Scene.AddObject(std::move(owned));
    obj->SetID(int16_t(Pic));
    Scene.AssignDibToObject(obj, Pic);
    obj->SetPosition(float(At.x()), float(At.y()));
    return obj;
}

// Count of them, named Name_i, object i at At(i).
template <class T, class TAt>
std::vector<T*> PlaceBenchObjects(TXQScene& Scene, int Pic, int Count, const QString& Name, TAt At)
{
    std::vector<T*> objects;
    for (int i = 0; i < Count; ++i)
        objects.push_back(PlaceBenchObject<T>(Scene, Pic, QStringLiteral("%1_%2").arg(Name).arg(i), At(i)));
    return objects;
}

} // namespace pimoli::bench
