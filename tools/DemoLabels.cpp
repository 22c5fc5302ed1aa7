// The demo's labels: every page's title drawn by a label with a bitmap font that the builder
// writes from a system font with our own font writer, and its instruction by a label with a
// system font.
#include "DemoScenes.h"

#include "core/DibFontMaker.h"
#include "objects/widgets/LabelObj.h"
#include "objects/widgets/TalvoDibFont.h"
#include "scene/Scene.h"

#include <QDir>
#include <QFileInfo>

namespace pimoli::demo {

namespace {

TColor ToColor(const QColor& C) { return TColor(C.red()) | TColor(C.green()) << 8 | TColor(C.blue()) << 16; }

// The scene's one provider of the title font, added before the first title.
void EnsureTitleFont(TXQScene& Scene)
{
    if (Scene.GetObjectName(QString::fromLatin1(TitleFontObject))) return;
    auto font = std::make_unique<TXQObjDibFont>();
    font->SetObjName(QString::fromLatin1(TitleFontObject));
    font->SetPropText(QStringLiteral("Filename"), QString::fromLatin1(TitleFontFile));
    font->SetParent(&Scene);
    Scene.AddObject(std::move(font));
}

} // namespace

bool WriteTitleFont(const QString& Folder)
{
    const QString file = QDir(Folder).filePath(QString::fromLatin1(TitleFontFile));
    if (QFileInfo::exists(file)) return true;
    QFont font = DemoFont(64);
    return CreateDibFontFromSystemFont(font, true, false)->SaveToFile(file);
}

TXQObjLabel* AddTitleLabel(TXQScene& Scene, const QString& Title, const QColor& Colour, int Y)
{
    EnsureTitleFont(Scene);
    auto owned = std::make_unique<TXQObjLabel>();
    TXQObjLabel* label = owned.get();
    label->SetObjName(QStringLiteral("Title"));
    label->SetParent(&Scene);
    Scene.AddObject(std::move(owned));
    label->SetFontName(QString::fromLatin1(TitleFontObject));
    label->SetUseDibFont(true);
    label->SetWrapText(false);
    label->SetAlignment(1);
    label->SetFontColor(ToColor(Colour));
    label->SetOutline(true);
    label->SetOutlineColor(0xFFFFFF);
    label->SetSize(760, 96);
    label->SetPosition(float(SceneWidth - 760) / 2, float(Y));
    label->SetInfo(Title);
    return label;
}

TXQObjLabel* AddInstruction(TXQScene& Scene, const QString& Text, int Y, int Width)
{
    auto owned = std::make_unique<TXQObjLabel>();
    TXQObjLabel* label = owned.get();
    label->SetObjName(QStringLiteral("Instruction"));
    label->SetParent(&Scene);
    Scene.AddObject(std::move(owned));
    label->SetFontName(QStringLiteral("DejaVu Sans"));
    label->SetFontSize(15);
    label->SetFontColor(ToColor(QColor(69, 39, 160)));
    label->SetFill(true);
    label->SetFillColor(0xFFFFFF);
    label->SetRoundSize(18);
    label->SetTransparent(90);
    label->SetWrapText(true);
    label->SetVerticalAlign(1);
    label->SetSize(Width, 56);
    label->SetPosition(float(SceneWidth - Width) / 2, float(Y));
    label->SetInfo(Text);
    return label;
}

} // namespace pimoli::demo
