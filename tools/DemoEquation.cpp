// The Math page's equation card: "x² + y₂ = α" built as an equation (a superscript, a subscript
// and a Greek symbol), laid out and drawn by the text canvas into a picture beside the numbers.
#include "DemoScenes.h"

#include "canvas/DibCanvas.h"
#include "canvas/EQScript.h"
#include "canvas/EQSymbol.h"
#include "canvas/EQText.h"
#include "canvas/Equation.h"
#include "core/XQDibObj.h"

#include <QPainter>

namespace pimoli::demo {

namespace {

constexpr int CardWidth = 190;
constexpr int CardHeight = 110;

std::unique_ptr<TEQSimpleExpression> Run(const char* Text)
{
    return std::make_unique<TEQSimpleExpression>(QString::fromUtf8(Text));
}

std::unique_ptr<TEquation> CardEquation()
{
    auto eq = std::make_unique<TEquation>();
    eq->Add(Run("x"));
    eq->Add(std::make_unique<TEQSimpleSuperscript>(Run("2")));
    eq->Add(Run(" + y"));
    eq->Add(std::make_unique<TEQSimpleSubscript>(Run("2")));
    eq->Add(Run(" = "));
    auto alpha = std::make_unique<TEQSymbolChar>();
    alpha->SetCharCode(97); // alpha in the Symbol font
    eq->Add(std::move(alpha));
    return eq;
}

// The equation drawn on a canvas of the card's size, one unit a pixel, centred in the card.
QImage EquationPicture()
{
    TDibCanvas canvas;
    canvas.SetScaleFactor(1);
    canvas.SetCanvasSize(CardWidth, CardHeight);
    canvas.SetFont(DemoFont(30));
    const float points = float(canvas.Font().pointSizeF() > 0 ? canvas.Font().pointSizeF() : 22);
    canvas.SetFontSize(points);
    auto eq = CardEquation();
    eq->SetFontSize(points);
    eq->UpdateSpacing(canvas.SpaceWidth());
    eq->SetTextColor(0x00A04A3E); // $00BBGGRR: a deep violet
    eq->SetColor(0x000076F5);     // the title's orange for the symbol
    eq->SetBasePoint(QPointF(0, 0));
    eq->Invalidate(&canvas);
    eq->SetBasePoint(QPointF((CardWidth - eq->Width()) / 2, (CardHeight - eq->Height()) / 2 + eq->AboveHeight()));
    eq->Invalidate(&canvas);
    canvas.Clear();
    canvas.BeginScene();
    eq->Draw(&canvas);
    canvas.EndScene();
    return canvas.Bitmap()->copy();
}

} // namespace

void AddEquationCard(TXQScene& Scene)
{
    const QImage equation = EquationPicture();
    auto dib = PaintPicture(CardWidth, CardHeight, [&](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255, 215));
        p.drawRoundedRect(QRectF(0, 0, CardWidth, CardHeight), 10, 10);
        p.drawImage(0, 0, equation);
    });
    PlacePicture(Scene, std::move(dib), QStringLiteral("PhuongTrinh"), 1096, 315);
}

} // namespace pimoli::demo
