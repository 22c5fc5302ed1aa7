// What formulas and macros see of a scene: the formula language's scene interface over a
// TXQScene.
#pragma once

#include "scripting/Formulas.h"

#include <QString>

namespace pimoli {

class TXQScene;

// The formula language's view of one scene. It keeps nothing but the scene pointer, so one
// adapter serves every scene that is ever created at the same address.
class TSceneFormulaAdapter final : public IFormulaScene {
public:
    explicit TSceneFormulaAdapter(TXQScene* AScene) : FScene(AScene) {}

    TXQScene* Scene() const { return FScene; }

    TObject* SceneObject() override;
    TObject* GetObjectName(const QString& Name) override;
    uint32_t ObjectGeneration() override;
    bool ObjectAlive(TObject* Obj) override;
    bool IsSceneObject(TObject* Obj) override;
    TObject* CurrentObj() override;
    uint8_t GetObjectValue(TObject* Obj, int Id, double& Value, QString& St, TObject*& RetObj) override;
    uint8_t GetODFFieldInfo(TObject* Obj, const QString& Name, double& Value, QString& St) override;

    double GlobalValue(int Index) override;
    double EventValue1() override;
    double EventValue2() override;
    QString EventString() override;
    QString DataPath() override;
    QString CharacterPath() override;
    QString ScenePath() override;
    double PositionX() override;
    double PositionY() override;
    double GraphX() override;
    double GraphY() override;
    bool ThisIsSubScene() override;
    int ViewWidth() override;
    int ViewHeight() override;
    bool EnableSizeX() override;
    bool EnableSizeY() override;
    QRect VisibleBounds() override;
    bool IsPhone() override;
    int Width() override;
    int Height() override;

    IFormulaVariables* GlobalVarList() override;
    IFormulaVariables* AppVarList() override;

    TProcedureInfo* GetFunc(const QString& Name) override;
    uint8_t CallUserFunction(TProcedureInfo* Proc, const TProccessInfo& Info, const TToken& Call,
                             double& Value, QString& St, TObject*& Obj) override;

    void LogMacroLine(const QString& Text) override;
    bool MacroDiagnostics() override;

private:
    TXQScene* FScene;
};

// The adapter of Scene, made on first use and kept for the life of the program (formulas bound to
// it keep its address); none for none.
TSceneFormulaAdapter* SceneFormulas(TXQScene* Scene);

} // namespace pimoli
