// The registration list: every scene object kind, one line each, entered into the scene's kind
// table. It lives above the kinds so that the scene itself includes none of them.
#include "kinds/KindList.h"

#include "scene/SceneKinds.h"
#include "document/scene/Document.h"
#include "exercises/objects/ArrangerObj.h"
#include "exercises/objects/CheckerObj.h"
#include "exercises/objects/ConnectorObj.h"
#include "exercises/objects/ExerComplexObj.h"
#include "exercises/objects/ExerQAObj.h"
#include "exercises/objects/FillingObj.h"
#include "exercises/objects/Holder.h"
#include "exercises/objects/Listbox.h"
#include "exercises/objects/MultiCheckerObj.h"
#include "exercises/objects/PicMatcherObj.h"
#include "exercises/objects/Questioner.h"
#include "exercises/objects/Textfield.h"
#include "exercises/objects/TrackerObj.h"
#include "objects/effects/Background.h"
#include "objects/effects/Bright.h"
#include "objects/effects/Distortion.h"
#include "objects/effects/Float.h"
#include "objects/effects/Merge.h"
#include "objects/effects/Particle.h"
#include "objects/effects/Rotate.h"
#include "objects/effects/RunObjects.h"
#include "objects/effects/RunScale.h"
#include "objects/effects/Scale.h"
#include "objects/effects/ScaleRotate.h"
#include "objects/effects/Skew.h"
#include "objects/effects/Squares.h"
#include "objects/effects/Stars.h"
#include "objects/motion/Animation.h"
#include "objects/motion/Button.h"
#include "objects/motion/ButtonEx.h"
#include "objects/motion/Character.h"
#include "objects/motion/Marker.h"
#include "objects/motion/PathMover.h"
#include "objects/motion/Sprite.h"
#include "objects/motion/SpriteEx.h"
#include "objects/motion/Timer.h"
#include "objects/motion/TrackBar.h"
#include "objects/widgets/DataTable.h"
#include "objects/widgets/Dialog.h"
#include "objects/widgets/Downloader.h"
#include "objects/widgets/DrawObj.h"
#include "objects/widgets/External.h"
#include "objects/widgets/Groups.h"
#include "objects/widgets/KeyControl.h"
#include "objects/widgets/LabelObj.h"
#include "objects/widgets/ODFObj.h"
#include "objects/widgets/Scrollbar.h"
#include "objects/widgets/Scrollbox.h"
#include "objects/widgets/SoundPlayer.h"
#include "objects/widgets/Speech.h"
#include "objects/widgets/StringList.h"
#include "objects/widgets/TalvoDibFont.h"
#include "objects/widgets/Zoomer.h"
#include "scripting/FormulaDatabase.h"

#include <mutex>

namespace pimoli {

void RegisterSceneObjectKinds()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // One line per kind module, in type-byte order. A type byte whose module is not here
        // reads as a class the engine does not know.
        RegisterBackgroundObject(); // 0 TXQObjBackground
        RegisterDrawObject();      // 1 TXQObjDraw
        RegisterFloatObject();     // 2 TXQObjFloat
        RegisterDistortYObject();  // 6 TXQObjDistortY
        RegisterDistortXObject();  // 7 TXQObjDistortX
        RegisterRotateObject();    // 8 TXQObjRotate
        RegisterScaleRotateObject(); // 9 TXQObjScaleRotate
        RegisterRunHorzObject();   // 10 TXQObjRunHorz
        RegisterRunVertObject();   // 11 TXQObjRunVert
        RegisterSpriteObject();    // 12 TXQObjSprite
        RegisterScaleObject();     // 13 TXQObjScale
        RegisterBrightObject();    // 19 TXQObjBright
        RegisterRunScaleObject();  // 20 TXQObjRunScale
        RegisterMergeObject();     // 21 TXQObjMerge
        RegisterStarsObject();     // 22 TXQObjStars
        RegisterSquaresObject();   // 24 TXQObjSquares
        RegisterButtonObject();    // 25 TXQObjButton
        RegisterSpriteExObject();  // 26 TXQObjSpriteEx
        RegisterButtonExObject();  // 27 TXQObjButtonEx
        RegisterMarkerObject();    // 28 TXQObjMarker
        RegisterCharacterObject(); // 29 TXQObjCharacter
        RegisterLabelObject();     // 30 TXQObjLabel
        RegisterTextfieldObject(); // 31 TXQObjTextfield
        RegisterParticleObject();  // 32 TXQObjParticle
        RegisterScrollbarObject(); // 33 TXQObjScrollbar
        RegisterTrackerObject();   // 34 TXQObjTracker
        RegisterDialogObject();    // 35 TXQObjDialog
        RegisterGroupObject();     // 36 TXQObjGroup
        RegisterTimerObject();     // 37 TXQObjTimer
        RegisterODFObject();       // 38 TXQObjODF
        RegisterListBoxObject();   // 39 TXQObjListBox
        RegisterDibFontObject();   // 40 TXQObjDibFont
        RegisterSkewObject();      // 41 TXQObjSkew
        RegisterPathMoverObject(); // 42 TXQObjPathMover
        RegisterDataTableObject(); // 43 TXQObjDataTable
        RegisterTrackBarObject();  // 44 TXQObjTrackBar
        RegisterSoundPlayerObject(); // 45 TXQObjSoundPlayer
        RegisterDocumentObject();  // 46 TXQObjDocument
        RegisterComplexObject();   // 47 TXQObjComplex
        RegisterFillingObject();   // 48 TXQObjFilling
        RegisterArrangerObject();  // 49 TXQObjArranger
        RegisterExerQAObject();    // 50 TXQObjExerQA
        RegisterCheckerObject();   // 51 TXQObjChecker
        RegisterMultiCheckerObject(); // 52 TXQObjMultiChecker
        RegisterConnectorObject(); // 53 TXQObjConnector
        RegisterPicMatcherObject(); // 54 TXQObjPicMatcher
        RegisterQuestionerObject(); // 55 TXQObjQuestioner
        RegisterHolderObject();    // 56 TXQObjExerHolder
        RegisterScrollboxObject(); // 57 TXQObjScrollbox
        RegisterDownloaderObject(); // 58 TXQObjDownloader
        RegisterAnimationObject(); // 59 TXQObjAnimation
        RegisterZoomerObject();    // 60 TXQObjZoomer
        RegisterKeyControlObject(); // 61 TXQObjKeyControl
        RegisterSpeechObject();    // 62 TXQObjSpeech
        RegisterStringListObject(); // 63 TXQStringList
        RegisterExternalObject();  // 255 TXQObjExternal
        RegisterItemFormulaFunctions();
        RegisterDatabaseFunctions();
    });
}

} // namespace pimoli
