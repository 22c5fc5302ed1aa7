// The scene's text services: text drawn and measured in the font of a text object.
#include "scene/Scene.h"

#include "core/DibFont.h"
#include "core/XQContext.h"
#include "core/XQDibObj.h"
#include "scene/SceneKinds.h"

#include <cmath>

namespace pimoli {

namespace {

// The canvas takes the object's family, size and style; Underline only where it is drawn.
void SelectFont(TDibCanvas& Canvas, const TObjectTextFont& F, bool WithUnderline)
{
    Canvas.SetFontFamily(F.Family);
    Canvas.SetFontSize(F.Size);
    // Built from zero on each call, so a style left on the canvas by another object cannot linger.
    TFontStyles styles = 0;
    if (F.Bold) styles |= fsBold;
    if (F.Italic) styles |= fsItalic;
    if (WithUnderline && F.Underline) styles |= fsUnderline;
    Canvas.SetFontStyle(styles);
}

// The bitmap font a label or text field measures with, looked up once when it has none.
TDibFont* MeasuringFont(TXQObjBase* Obj, const IXQTextFontKind& Kind)
{
    // f is a local copy: DibFontChanged does not fill it in, so the font is asked for again
    // afterwards. The result can still be null, which the callers measure as 0.
    TObjectTextFont f = Kind.TextFont();
    if (!f.Font) {
        Obj->DibFontChanged();
        f = Kind.TextFont();
    }
    return f.Font;
}

// Bitmap text is written inside a drawing pass of the context.
void WriteInPass(TDibFont& Font, float X, float Y, const QString& AText, TXQDibContext& Context)
{
    Context.BeginScene();
    // BeginScene may not open a pass, so InScene decides whether anything is written; EndScene is
    // called either way.
    if (Context.InScene()) Font.WriteText(X, Y, AText, Context.Canvas());
    Context.EndScene();
}

} // namespace

// A text object is drawn with the canvas font, a font provider with its own bitmap font. A null
// Obj or one of another kind fails both casts and draws nothing. The result is 0 in every case.
int TXQScene::VYTextOut(TXQObjBase* Obj, int X, int Y, const QString& AText)
{
    TDibCanvas* canvas = Canvas();
    if (!canvas) return 0;
    if (auto* text = dynamic_cast<IXQTextFontKind*>(Obj)) {
        const TObjectTextFont f = text->TextFont();
        SelectFont(*canvas, f, true);
        canvas->SetTextColor(f.Color);
        canvas->TextOut(float(X), float(Y), AText);
        NeedDrawNow = true;
    } else if (auto* provider = dynamic_cast<IXQDibFontProviderKind*>(Obj)) {
        provider->Activate();
        const TProviderFont p = provider->ProviderFont();
        if (p.Font && canvas->Context()) {
            // Colour, outline and shadow are set again before each write, because
            // CreateDibFromText changes them on the same provider font and does not put them back.
            p.Font->SetFontColor(p.FontColor);
            p.Font->SetOutline(p.Outline);
            p.Font->SetOutlineColor(p.OutColor);
            p.Font->SetShadow(p.Shadow);
            p.Font->SetShadowColor(p.ShadColor);
            WriteInPass(*p.Font, float(X), float(Y), AText, *canvas->Context());
            NeedDrawNow = true;
        }
    }
    return 0;
}

// Measures by the same split of kinds as VYTextOut. Without a usable font or canvas the width is
// 0, which CreateDibFromText takes as nothing to draw.
int TXQScene::VYTextWidth(TXQObjBase* Obj, const QString& AText)
{
    if (auto* text = dynamic_cast<IXQTextFontKind*>(Obj)) {
        const TObjectTextFont f = text->TextFont();
        if (f.UseDibFont) {
            TDibFont* font = MeasuringFont(Obj, *text);
            return font ? RoundInt(font->TextWidth(AText)) : 0;
        }
        if (!Canvas()) return 0;
        // The canvas still holds the font of whatever used it last, so the object's font has to be
        // selected before measuring.
        SelectFont(*Canvas(), f, false);
        return RoundInt(Canvas()->TextWidth(AText));
    }
    if (auto* provider = dynamic_cast<IXQDibFontProviderKind*>(Obj)) {
        provider->Activate();
        TDibFont* font = provider->ProviderFont().Font;
        return font ? RoundInt(font->TextWidth(AText)) : 0;
    }
    return 0;
}

// The text is ignored: the height comes from the font alone, so an empty string is as tall as a
// full one.
int TXQScene::VYTextHeight(TXQObjBase* Obj, const QString&)
{
    if (auto* text = dynamic_cast<IXQTextFontKind*>(Obj)) {
        const TObjectTextFont f = text->TextFont();
        if (f.UseDibFont) {
            TDibFont* font = MeasuringFont(Obj, *text);
            return font ? font->TextHeight() : 0;
        }
        if (!Canvas()) return 0;
        SelectFont(*Canvas(), f, false);
        return RoundInt(Canvas()->TextHeight());
    }
    if (auto* provider = dynamic_cast<IXQDibFontProviderKind*>(Obj)) {
        provider->Activate();
        TDibFont* font = provider->ProviderFont().Font;
        return font ? font->TextHeight() : 0;
    }
    return 0;
}

// Null comes back only for a null Obj; when the text cannot be measured the caller gets an object
// with no bitmap assigned.
std::unique_ptr<TDibObject> TXQScene::CreateDibFromText(TXQObjBase* Obj, const QString& st, TColor AColor)
{
    if (!Obj) return nullptr;
    // The blanks are part of both the measured and the drawn text, so "Ab" is sized and written as
    // the four characters " Ab " and keeps a margin on either side.
    const QString text = QLatin1Char(' ') + st + QLatin1Char(' ');
    const int w = VYTextWidth(Obj, text);
    const int h = VYTextHeight(Obj, text);
    auto result = std::make_unique<TDibObject>(true);
    if (w <= 0 || h <= 0) return result;

    TDibCanvas canvas(TCanvasQuality::HighQuality);
    // The size was measured in whole pixels, so at scale 1 a result of 40 by 12 gives a canvas of
    // just that size.
    canvas.SetScaleFactor(1);
    canvas.SetCanvasSize(w, h);
    canvas.Clear();
    if (auto* kind = dynamic_cast<IXQTextFontKind*>(Obj)) {
        SelectFont(canvas, kind->TextFont(), true);
        canvas.SetTextColor(AColor);
        canvas.TextOut(0, 0, text);
    } else if (auto* provider = dynamic_cast<IXQDibFontProviderKind*>(Obj)) {
        provider->Activate();
        if (TDibFont* font = provider->ProviderFont().Font; font && canvas.Context()) {
            // The provider's font keeps outline and shadow off from now on.
            font->SetFontColor(0x00FFFFFF);
            font->SetOutline(false);
            font->SetShadow(false);
            font->SetFontColor(AColor);
            WriteInPass(*font, 0, 0, text, *canvas.Context());
        }
    }
    const QImage* drawn = canvas.Context() ? canvas.Context()->Bitmap() : nullptr;
    // The drawn image belongs to the local canvas, which is gone on return, so the result gets a
    // deep copy.
    if (drawn && !drawn->isNull()) result->AssignBitmap(new QImage(drawn->copy()), true);
    return result;
}

} // namespace pimoli
