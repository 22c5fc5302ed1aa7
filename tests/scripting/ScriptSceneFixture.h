// A real scene whose scripts may reach the temporary Data and User folders, with helpers that run
// macro lines, evaluate formulas and read the application variables $n and $s they set.
#pragma once

#include "ScriptFoldersFixture.h"

#include "scene/Scene.h"
#include "scripting/Formulas.h"
#include "scripting/Macros.h"
#include "scripting/SceneFormulaAdapter.h"
#include "scripting/Variables.h"

#include <gtest/gtest.h>
#include <string>

namespace pimoli::script_test {

class ScriptScene : public ScriptFolders {
protected:
    void SetUp() override
    {
        ScriptFolders::SetUp();
        Scene.SetDataPath(Data);
        Scene.AppVarList = &App;
        Scene.SetPlaying(true);
    }

    // Runs the lines (| between them, ' for ") with $n a number and $s a text of the application.
    void Run(const std::string& Text)
    {
        QString s = QStringLiteral("AppVar $n Number|AppVar $s String|") + QString::fromStdString(Text);
        s.replace(u'\'', u'"');
        s.replace(u'|', u'\n');
        std::unique_ptr<TMacroList> list = ParseMacroText(s);
        ASSERT_TRUE(list) << Text;
        AnalyzeMacroList(&Scene, nullptr, list.get());
        list->Execute(nullptr, 0);
    }
    double N() const { return App.GetVar(u"$n")->Value; }
    QString S() const { return App.GetVar(u"$s")->StValue; }
    double Eval(const std::string& Formula)
    {
        Run("$n := " + Formula);
        return N();
    }
    QString Text(const std::string& Formula)
    {
        Run("$s := " + Formula);
        return S();
    }
    // One formula (' for ") with its kind, evaluated in the scene with the application variables.
    struct TValue {
        uint8_t Kind = vkNone;
        double Number = 0;
        QString Text;
        TObject* Object = nullptr;
    };
    TValue Value(const std::string& Formula)
    {
        QString text = QString::fromStdString(Formula);
        text.replace(u'\'', u'"');
        TValue v;
        std::unique_ptr<TFormula> f = ParseFormula(text);
        if (!f) return v;
        f->Prepare(SceneFormulas(&Scene));
        v.Kind = EvaluateFormula(SceneFormulas(&Scene), nullptr, &App, f.get(), v.Number, v.Text, v.Object);
        return v;
    }

    TVariableList App;
    TXQScene Scene;
};

} // namespace pimoli::script_test
