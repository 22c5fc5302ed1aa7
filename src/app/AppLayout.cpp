// The main window's arithmetic: where the viewer and the letterbox bands go, how the bands tile.
#include "app/AppLayout.h"

#include "core/GeneralTypes.h"
#include "core/ViewerRule.h"

#include <cmath>

namespace pimoli {

// Computes window geometry as plain numbers, with no widgets involved. ComputeAppLayout splits the
// client area into viewer and bands, for instance a 1280 × 720 client with a 32 pixel caption
// gives a work height of 688 and a viewer about 1490.7 wide starting at x = -105.3. The other two
// functions place the band tiles and the splash picture.
TAppLayout ComputeAppLayout(const TAppLayoutInput& In)
{
    TAppLayout L;
    L.TopPos = In.CaptionVisible ? In.CaptionHeight : 0;
    L.WorkHeight = In.ClientHeight - L.TopPos;

    float h = L.WorkHeight;
    // Compared as cross products, so a zero work height needs no division.
    if (!In.PhoneDevice && In.ClientWidth * NarrowAspectHeight < NarrowAspectWidth * L.WorkHeight)
        h = float(int(In.ClientWidth) * NarrowHeightNumerator) / float(NarrowHeightDenominator);
    L.SceneHeight = h;

    const float w = h * ViewerAspectWidth / ViewerAspectHeight;
    L.Viewer = QRectF((In.ClientWidth - w) / 2, L.TopPos + (L.WorkHeight - h) / 2, w, h);

    // Only the narrow case lowers h, so otherwise the bands keep their defaults: hidden, with
    // empty rectangles.
    if (L.WorkHeight > h) {
        L.BandsVisible = true;
        L.BandHeight = (L.WorkHeight - h) / 2;
        L.TopBand = QRectF(0, L.TopPos, In.ClientWidth, L.BandHeight);
        L.BottomBand = QRectF(0, In.ClientHeight - L.BandHeight, In.ClientWidth, L.BandHeight);
    }
    return L;
}

std::vector<QPointF> BandTilePositions(float BandWidth, float BandHeight, float PatternWidth, float PatternHeight)
{
    std::vector<QPointF> out;
    if (PatternWidth <= 0 || PatternHeight <= 0 || BandWidth < 0 || BandHeight < 0) return out;
    // With a band 230 wide and a pattern 100 wide, 2.3 rounds to 2 and the tiles start at 0, 100
    // and 200. The last tile may reach past the band or start beyond it, so the painter has to
    // clip.
    const int cols = RoundInt(BandWidth / PatternWidth);
    const int rows = RoundInt(BandHeight / PatternHeight);
    out.reserve(size_t(cols + 1) * size_t(rows + 1));
    for (int c = 0; c <= cols; ++c)
        for (int r = 0; r <= rows; ++r)
            out.emplace_back(c * PatternWidth, r * PatternHeight);
    return out;
}

QPointF SplashPicturePos(float PanelWidth, float PanelHeight, float ScaleX, float ScaleY, float PictureWidth,
                         float PictureHeight)
{
    return {PanelWidth / 2 - ScaleX * PictureWidth / 2, PanelHeight / 2 - ScaleY * PictureHeight / 2};
}

} // namespace pimoli
