// The connector scene object.
#include "exercises/objects/ConnectorObj.h"

#include "exercises/objects/ExerQAObj.h"
#include "scene/Scene.h"
#include "scene/SceneKinds.h"
#include "scene/Types.h"
#include "scripting/PropNames.h"

namespace pimoli {

namespace {
// Hosts a matcher model with left and right items in the scene. Item, width and option calls pass
// straight to the model and do nothing without one; property text and script values reach the same
// model, while the authoring text is saved from FOrgText. A mouse press, move and release each go
// through the base handler first and then to the model in absolute coordinates, so it can follow a
// drag. The scene's connect image is handed over before each content refresh.
enum : uint16_t {
    pnHighlightColor = 242, pnLineColor = 263, pnDataText = 267, pnAutoShuffle = 287, pnSpacing = 297,
    pnFixLeft = 308, pnFixRight = 309,
};
} // namespace

// The property methods use the model untested, so it has to exist from construction on.
TXQObjConnector::TXQObjConnector() : TXQModelExercise(ConnectorStyle) { InitModel(); }

std::unique_ptr<TExerciseModel> TXQObjConnector::CreateModel()
{
    return std::make_unique<TExerciseMatcherModel>(QRectF(0, 0, FWidth, FHeight));
}

void TXQObjConnector::Shuffle()
{
    if (MatcherModel()) MatcherModel()->Shuffle();
}

void TXQObjConnector::AddLeftItem(const QString& st, uint16_t AAns)
{
    if (MatcherModel()) MatcherModel()->AddLeftItem(st, AAns);
}

void TXQObjConnector::AddRightItem(const QString& st)
{
    if (MatcherModel()) MatcherModel()->AddRightItem(st);
}

void TXQObjConnector::AddLeftPicItem(const QImage& ADib, uint16_t AAns)
{
    if (MatcherModel()) MatcherModel()->AddLeftPicItem(ADib, AAns);
}

void TXQObjConnector::AddRighPictItem(const QImage& ADib)
{
    if (MatcherModel()) MatcherModel()->AddRighPictItem(ADib);
}

void TXQObjConnector::SetFixedLeftWidth(int Value)
{
    if (MatcherModel()) MatcherModel()->SetFixedLeftWidth(Value);
}

void TXQObjConnector::SetFixedRightWidth(int Value)
{
    if (MatcherModel()) MatcherModel()->SetFixedRightWidth(Value);
}

void TXQObjConnector::SetOption(uint32_t Value)
{
    if (MatcherModel()) MatcherModel()->SetOption(Value);
}

void TXQObjConnector::RefreshContent()
{
    // Set before the base refresh, so that refresh finds the scene's current image, and set again
    // each time without comparing.
    if (FParent && MatcherModel()) MatcherModel()->SetButtonBitmap(FParent->BitmapConnect);
    TXQObjExercise::RefreshContent();
}

void TXQObjConnector::ModelOriginChanged() { SyncScrollbarPosition(Scrollbar(), FModel.get()); }

bool TXQObjConnector::MouseDown(float X, float Y)
{
    const bool r = TXQObjExercise::MouseDown(X, Y);
    // FLeftDown is read after the base handler has dealt with this press, so the order of the two
    // must stay. The model's reaction does not change the result, which is the base's.
    if (FLeftDown && MatcherModel()) {
        const QPointF p = AbsolutePoint(X, Y);
        MatcherModel()->MouseDown({}, float(p.x()), float(p.y()));
    }
    return r;
}

bool TXQObjConnector::MouseMove(float X, float Y)
{
    const bool r = TXQObjExercise::MouseMove(X, Y);
    const QPointF p = AbsolutePoint(X, Y);
    if (!BoundsRect().contains(p) || !MatcherModel()) return r;
    // Only 1 counts as true; any other answer gives false, even when the base handler returned
    // true.
    return MatcherModel()->MouseMove({}, float(p.x()), float(p.y())) == 1;
}

bool TXQObjConnector::MouseUp(float X, float Y, TMouseGestureInfo* info)
{
    const bool r = TXQObjExercise::MouseUp(X, Y, info);
    // No bounds or button test here, unlike the press and the move: when a drag is let go outside
    // the object, the model must still learn of the release.
    if (MatcherModel()) {
        const QPointF p = AbsolutePoint(X, Y);
        MatcherModel()->MouseUp({}, float(p.x()), float(p.y()));
    }
    return r;
}

// Only the sign of Delta is used: -120 and -240 both pass true, 0 and 120 pass false.
bool TXQObjConnector::MouseWheel(int Delta, float X, float Y) { return WheelScroll(Delta < 0, X, Y, 8); }

// ---------------------------------------------------------------------------------------------
// Property text and script properties

QString TXQObjConnector::GetPropText()
{
    QString out = TXQObjExercise::GetPropText();
    const TExerciseMatcherModel* m = MatcherModel();
    // Saved from the authoring text and not from the model, so items added by AddLeftItem or
    // AddRightItem are not in it.
    AddPropLine(out, "Text", ExerTextToProp(FOrgText));
    AddPropLine(out, "HighColor", ColorToPropText(m->HighlightColor()));
    AddPropLine(out, "LineColor", ColorToPropText(m->LineColor()));
    AddPropLine(out, "AutoShuffle", PropBoolToText(m->AutoShuffle()));
    AddPropLine(out, "Spacing", QString::number(m->BetweenSpace()));
    AddPropLine(out, "FixLeft", QString::number(m->FixLeftWidth()));
    AddPropLine(out, "FixRight", QString::number(m->FixRightWidth()));
    return out;
}

void TXQObjConnector::SetPropText(const QString& Key, const QString& Value)
{
    TExerciseMatcherModel* m = MatcherModel();
    if (Key == u"Text")
        FOrgText = PropToExerText(Value);
    else if (Key == u"HighColor")
        m->SetHighlightColor(PropTextToColor(Value));
    else if (Key == u"LineColor")
        m->SetLineColor(PropTextToColor(Value));
    else if (Key == u"AutoShuffle")
        m->SetAutoShuffle(PropTextToBool(Value));
    else if (Key == u"Spacing")
        m->SetBetweenSpace(PropTextToInt(Value, 80));
    else if (Key == u"FixLeft")
        m->SetFixedLeftWidth(PropTextToInt(Value, 0));
    else if (Key == u"FixRight")
        m->SetFixedRightWidth(PropTextToInt(Value, 0));
    else
        TXQObjExercise::SetPropText(Key, Value);
}

void TXQObjConnector::SetValue(uint16_t pn, double IValue, const QString& SValue, TObject* ObjValue)
{
    TExerciseMatcherModel* m = MatcherModel();
    switch (pn) {
    case pnHighlightColor: m->SetHighlightColor(TColor(RoundInt(IValue))); break;
    case pnLineColor: m->SetLineColor(TColor(RoundInt(IValue))); break;
    case pnDataText: SetDataText(SValue); break;
    case pnAutoShuffle: m->SetAutoShuffle(IValue != 0); break;
    case pnSpacing: m->SetBetweenSpace(RoundInt(IValue)); break;
    case pnFixLeft: m->SetFixedLeftWidth(RoundInt(IValue)); break;
    case pnFixRight: m->SetFixedRightWidth(RoundInt(IValue)); break;
    default: TXQObjExercise::SetValue(pn, IValue, SValue, ObjValue); break;
    }
}

uint8_t TXQObjConnector::GetValue(uint16_t pn, double& Value, QString& SValue, TObject*& retObj)
{
    const TExerciseMatcherModel* m = MatcherModel();
    double v = 0;
    switch (pn) {
    case pnDataText:
        Value = 0;
        SValue = FOrgText;
        return vkString;
    case pnHighlightColor: v = m->HighlightColor(); break;
    case pnLineColor: v = m->LineColor(); break;
    case pnAutoShuffle: v = m->AutoShuffle() ? 1 : 0; break;
    case pnSpacing: v = m->BetweenSpace(); break;
    case pnFixLeft: v = m->FixLeftWidth(); break;
    case pnFixRight: v = m->FixRightWidth(); break;
    default: return TXQObjExercise::GetValue(pn, Value, SValue, retObj);
    }
    Value = v;
    SValue.clear();
    return vkNumber;
}

void TXQObjConnector::GetPropsToList(TPropertyList& List)
{
    TXQObjExercise::GetPropsToList(List);
    // Each id here has a case in both SetValue and GetValue; a new one needs both as well, or the
    // base class gets the request.
    for (uint16_t id : {pnDataText, pnHighlightColor, pnLineColor, pnAutoShuffle, pnSpacing, pnFixLeft, pnFixRight})
        AddPropertyToList(List, id);
}

void RegisterConnectorObject()
{
    RegisterSceneObjectKind(TXQObjConnector::ConnectorStyle,
                            SceneObjectKindOf<TXQObjConnector>("TXQObjConnector", false));
}

} // namespace pimoli
