// The effects page's star field and squares: golden stars drifting and twinkling across the sky
// behind the other effects, and a little patch of growing coloured squares at the left, above the meadow.
#include "DemoScenes.h"

#include "objects/effects/Squares.h"
#include "objects/effects/Stars.h"
#include "scene/Scene.h"

namespace pimoli::demo {

void AddStarsEffects(TXQScene& Page)
{
    auto stars = std::make_unique<TXQObjStars>();
    stars->SetObjName(QStringLiteral("StarField"));
    stars->SetParent(&Page);
    stars->SetPosition(0, 120);
    stars->SetColor(0x40D0FF); // golden: red FF, green D0, blue 40
    stars->SetSpeed(1.5f);
    stars->SetVariousOpacity(false);
    stars->SetMinScale(0.5f);
    stars->SetMaxScale(1);
    stars->SetTurbulent(true);
    stars->SetAmplify(6);
    stars->SetFrequency(12);
    stars->SetNumStar(60);
    stars->SetSize(1280, 180); // builds the field
    Page.AddObject(std::move(stars));

    auto squares = std::make_unique<TXQObjSquares>();
    squares->SetObjName(QStringLiteral("Squares"));
    squares->SetParent(&Page);
    // Squares grow up and to the left of their anchors, which lie in this field.
    squares->SetPosition(140, 360);
    squares->SetSize(100, 80);
    squares->SetNumSquare(8);
    squares->SetThickness(3);
    squares->Changed();
    Page.AddObject(std::move(squares));
}

} // namespace pimoli::demo
