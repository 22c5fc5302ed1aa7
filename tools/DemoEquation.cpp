// The Math page's equation card: "x² + y₂ = α" built as an equation (a superscript, a subscript
// and a Greek symbol), laid out and drawn by the text canvas into a picture beside the numbers;
// and a sum to work out whose question carries inline equations in the "~" markup (a fraction, a
// root and a bracketed sum), laid out and drawn by the engine every time the quiz draws.
#include "DemoScenes.h"

#include "canvas/DibCanvas.h"
#include "canvas/EQScript.h"
#include "canvas/EQSymbol.h"
#include "canvas/EQText.h"
#include "canvas/Equation.h"
#include "canvas/EQFence.h"
#include "canvas/EQFraction.h"
#include "canvas/EQRoot.h"
#include "core/XQDibObj.h"
#include "objects/widgets/DrawObj.h"
#include "objects/widgets/LabelObj.h"
#include "exercises/objects/ExerQAObj.h"
#include "scene/Scene.h"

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

// An equation of one element in the text form, between the markup's "~E" and "~e".
QString Inline(std::unique_ptr<TEquationItem> Item)
{
    TEquation eq;
    eq.Add(std::move(Item));
    QString form;
    int index = 0;
    eq.ExportTo(form, index);
    return QStringLiteral("~E") + form + QStringLiteral("~e");
}

} // namespace

QString SumQuizText()
{
    auto root = std::make_unique<TEQSquareRoot>();
    root->Add(Run("9"));
    auto bracket = std::make_unique<TEQFence>();
    bracket->Add(Run("1 + 1"));
    // Four halves, plus the root of nine, less the bracket: 2 + 3 - 2, the second answer.
    return QStringLiteral("~BBé tính nhé:~b ") + Inline(std::make_unique<TEQFraction>(Run("4"), Run("2")))
        + QStringLiteral(" + ") + Inline(std::move(root)) + QStringLiteral(" \u2212 ") + Inline(std::move(bracket))
        + QStringLiteral(" = ?\\2\\2\r\n3\r\n4\\");
}

void AddSumQuiz(TXQScene& Scene)
{
    auto owned = std::make_unique<TXQObjExerQA>();
    TXQObjExerQA* quiz = owned.get();
    quiz->SetObjName(QString::fromLatin1(SumQuizName));
    quiz->SetParent(&Scene);
    Scene.AddObject(std::move(owned));
    quiz->SetPosition(SumQuizRect.left(), SumQuizRect.top());
    quiz->SetSize(SumQuizRect.width(), SumQuizRect.height());
    quiz->SetFontName(QStringLiteral("DejaVu Sans"));
    quiz->SetFontSize(18);
    quiz->SetFontColor(0x00402A1E);
    quiz->QAModel()->SetNumberWidth(34);
    quiz->QAModel()->SetIndent(60);
    quiz->SetDataText(SumQuizText());

    const int below = SumQuizRect.bottom() + 6;
    OnTap(PlacePicture(Scene, PaintCheckButton(56), QStringLiteral("CheckSum"), SumQuizRect.left(), below), CheckSumMacro());
    TXQObjLabel* note = AddInstruction(Scene, QStringLiteral(" "), below + 4);
    note->SetObjName(QStringLiteral("SumNote"));
    note->SetSize(SumQuizRect.width() - 60, 48);
    note->SetPosition(float(SumQuizRect.left() + 60), float(below + 4));
}

QString CheckSumMacro()
{
    return ScoreMacro({QString::fromLatin1(SumQuizName)}, QStringLiteral("SumNote"), QStringLiteral("Đúng rồi!"),
                      QStringLiteral("Chưa đúng, bé tính lại nhé!"));
}

void AddEquationCard(TXQScene& Scene)
{
    const QImage equation = EquationPicture();
    auto dib = PaintPicture(CardWidth, CardHeight, [&](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255, 215));
        p.drawRoundedRect(QRectF(0, 0, CardWidth, CardHeight), 10, 10);
        p.drawImage(0, 0, equation);
    });
    PlacePicture(Scene, std::move(dib), QStringLiteral("PhuongTrinh"), BandRight - 10 - CardWidth, 315);
}

} // namespace pimoli::demo
