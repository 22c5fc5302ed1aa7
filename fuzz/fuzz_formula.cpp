// Formulas: the bytes as text (UTF-8) compiled, bound to an empty scene and evaluated.
#include "FuzzCommon.h"

#include "scene/Scene.h"
#include "scripting/Formulas.h"
#include "scripting/SceneFormulaAdapter.h"

using namespace pimoli;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    fuzz::EnsureApplication();
    // Scene and adapter are static, so every input in the process shares them. The scene is never
    // deleted and so outlives the adapter that was built on it.
    static TXQScene* scene = new TXQScene();
    static TSceneFormulaAdapter adapter(scene);
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(Data), qsizetype(Size));
    bool refused = false;
    std::unique_ptr<TFormula> formula = ParseFormula(text, &refused);
    // Comes before the null check so that text which does not parse is formatted too.
    FormatFormulaText(text);
    if (!formula)
        return 0;
    formula->Prepare(&adapter);
    double value = 0;
    QString st;
    TObject* obj = nullptr;
    EvaluateFormula(&adapter, nullptr, nullptr, formula.get(), value, st, obj);
    return 0;
}
