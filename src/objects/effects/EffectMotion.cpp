// The edge test and the region's script properties of the travelling effect objects.
#include "objects/effects/EffectMotion.h"

namespace pimoli {

using namespace effectprop;

TCollideEdges EffectRegionEdges(const QRectF& Region, double X, double Y)
{
    TCollideEdges edges;
    if (Region.left() > X) edges = {TCollideEdge::ceLeft};
    if (X > Region.right()) edges = {TCollideEdge::ceRight};
    if (Region.top() > Y) edges.Include(TCollideEdge::ceTop);
    if (Y > Region.bottom()) edges.Include(TCollideEdge::ceBottom);
    return edges;
}

template <class TStep>
bool ReadStepRegionKey(const QString& Key, const QString& Value, TStep& Dx, TStep& Dy, QRectF& Region)
{
    if (Key == u"DX")
        Dx = TStep(PropTextToFloat(Value, 0));
    else if (Key == u"DY")
        Dy = TStep(PropTextToFloat(Value, 0));
    else if (Key == u"Region")
        Region = PropTextToRectF(Value);
    else
        return false;
    return true;
}

template bool ReadStepRegionKey<float>(const QString&, const QString&, float&, float&, QRectF&);
template bool ReadStepRegionKey<double>(const QString&, const QString&, double&, double&, QRectF&);

bool ReadFlipKey(const QString& Key, const QString& Value, bool& Flip, bool& EnableFlipX, bool& EnableFlipY)
{
    if (Key == u"Flip")
        Flip = PropTextToBool(Value);
    else if (Key == u"EnableFlipX")
        EnableFlipX = PropTextToBool(Value);
    else if (Key == u"EnableFlipY")
        EnableFlipY = PropTextToBool(Value);
    else
        return false;
    return true;
}

bool SetEffectRegionValue(QRectF& Region, uint16_t pn, double Value)
{
    switch (pn) {
    case pnRegionLeft: Region.setLeft(Value); break;
    case pnRegionTop: Region.setTop(Value); break;
    case pnRegionRight: Region.setRight(Value); break;
    case pnRegionBottom: Region.setBottom(Value); break;
    default: return false;
    }
    return true;
}

bool GetEffectRegionValue(const QRectF& Region, uint16_t pn, double& Value)
{
    switch (pn) {
    case pnRegionLeft: Value = Region.left(); break;
    case pnRegionTop: Value = Region.top(); break;
    case pnRegionRight: Value = Region.right(); break;
    case pnRegionBottom: Value = Region.bottom(); break;
    default: return false;
    }
    return true;
}

} // namespace pimoli
