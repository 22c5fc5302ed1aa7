// The edge test and the region's script properties of the travelling effect objects.
#include "objects/effects/EffectMotion.h"

namespace pimoli {

using namespace effectprop;

TCollideEdges EffectRegionEdges(const TRectSides& Region, double X, double Y)
{
    TCollideEdges edges;
    // The horizontal tests assign the whole set while the vertical ones add to it, so they must
    // run first: with a region of 0, 0, 100, 50, the corner (120, -5) gives right, then right and
    // top.
    if (Region.left() > X) edges = {TCollideEdge::ceLeft};
    if (X > Region.right()) edges = {TCollideEdge::ceRight};
    if (Region.top() > Y) edges.Include(TCollideEdge::ceTop);
    if (Y > Region.bottom()) edges.Include(TCollideEdge::ceBottom);
    return edges;
}

template <class TStep>
bool ReadStepRegionKey(const QString& Key, const QString& Value, TStep& Dx, TStep& Dy, TRectSides& Region)
{
    // Key comparison is case-sensitive, and an unmatched key leaves all three fields untouched.
    if (Key == u"DX")
        Dx = TStep(PropTextToFloat(Value, 0));
    else if (Key == u"DY")
        Dy = TStep(PropTextToFloat(Value, 0));
    else if (Key == u"Region")
        Region = PropTextToRectSides(Value);
    else
        return false;
    return true;
}

// The template body is visible only in this source file, so a further step type needs its own
// instantiation here or callers fail to link.
template bool ReadStepRegionKey<float>(const QString&, const QString&, float&, float&, TRectSides&);
template bool ReadStepRegionKey<double>(const QString&, const QString&, double&, double&, TRectSides&);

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

bool SetEffectRegionValue(TRectSides& Region, uint16_t pn, double Value)
{
    if (pn < pnRegionLeft || pn > pnRegionBottom) return false;
    // The ids run in side order from 21, so id 23 becomes index 2, the right side.
    Region.SetSide(pn - pnRegionLeft, Value);
    return true;
}

bool GetEffectRegionValue(const TRectSides& Region, uint16_t pn, double& Value)
{
    // Value is left unwritten for an id outside the region's range.
    if (pn < pnRegionLeft || pn > pnRegionBottom) return false;
    Value = Region.Side(pn - pnRegionLeft);
    return true;
}

} // namespace pimoli
