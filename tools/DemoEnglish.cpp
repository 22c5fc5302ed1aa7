// The English page's sounds: a dialogue that chimes each thing's word in turn and underlines it
// while it sounds, with a star when it is over; and a music box, a sound player whose position
// cues make its note hop while the melody plays.
#include "DemoScenes.h"

#include "core/XQDibObj.h"
#include "objects/widgets/Dialog.h"
#include "objects/widgets/DrawObj.h"
#include "objects/widgets/SoundPlayer.h"
#include "scene/Scene.h"
#include "scripting/Macros.h"

#include <QPainter>
#include <QPainterPath>
#include <QtEndian>
#include <cmath>
#include <vector>

namespace pimoli::demo {

namespace {

// Samples per second. The WAV header and the tone generator both use it; if they differed, pitch
// and length would change on playback.
constexpr int Rate = 44100;

// A mono 16-bit PCM WAV (RIFF, "fmt " of 16 bytes, "data") of the samples.
QByteArray Wav(const std::vector<int16_t>& Samples)
{
    QByteArray b;
    // WAV numbers are little-endian. The lambda's own copy is swapped where the machine needs it
    // and its bytes are appended, so the file comes out the same on any processor.
    auto put16 = [&b](uint16_t v) { v = qToLittleEndian(v); b.append(reinterpret_cast<const char*>(&v), 2); };
    auto put32 = [&b](uint32_t v) { v = qToLittleEndian(v); b.append(reinterpret_cast<const char*>(&v), 4); };
    const uint32_t data = uint32_t(Samples.size() * 2);
    b.append("RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: 4 for "WAVE", 24 for the format chunk and 8
    // for the data chunk's header make 36, plus the samples. For 44100 bytes of samples the field
    // holds 44136.
    put32(36 + data);
    b.append("WAVEfmt ", 8);
    put32(16);
    // Format 1 is plain PCM; the 1 after it is the channel count.
    put16(1);
    put16(1);
    put32(Rate);
    // Bytes per second, then bytes per sample frame, then bits per sample. They follow from mono
    // 16-bit sound, so a change to stereo or another depth has to touch all three, and the data
    // size as well.
    put32(Rate * 2);
    put16(2);
    put16(16);
    b.append("data", 4);
    put32(data);
    // The cast keeps the bit pattern, so negative samples are stored in two's complement as the
    // format wants.
    for (int16_t s : Samples) put16(uint16_t(s));
    return b;
}

// Bell-like notes one after another: each a sine with its octave, fading out.
QByteArray Chime(const std::vector<double>& Notes, double NoteSeconds)
{
    // Whole samples per note, any fraction dropped: 0.25 seconds gives 11025. An empty list of
    // notes ends as a WAV with a header and no samples.
    const size_t perNote = size_t(NoteSeconds * Rate);
    std::vector<int16_t> s;
    s.reserve(perNote * Notes.size());
    for (double hz : Notes)
        for (size_t i = 0; i < perNote; ++i) {
            // Time restarts at zero for each note, and with it the wave and the fade, so every
            // note is struck afresh.
            const double t = double(i) / Rate;
            // The exponential falls to about 0.018 by the note's end. The second factor raises the
            // volume from zero over the first 200 samples, about 4.5 ms, which softens the jump
            // where one note follows another.
            const double fade = std::exp(-4.0 * t / NoteSeconds) * std::min(1.0, double(i) / 200.0);
            const double v = 0.7 * std::sin(2 * M_PI * hz * t) + 0.3 * std::sin(4 * M_PI * hz * t);
            // The two sine weights add up to 1 and the fade never exceeds 1, so a sample stays
            // within 9000 either way and fits 16 bits.
            s.push_back(int16_t(std::lrint(9000 * fade * v)));
        }
    return Wav(s);
}

int AddSoundEntry(TXQScene& Scene, const QByteArray& Bytes, const char* Name)
{
    TSoundEntry* entry = Scene.AddSound(Bytes);
    entry->SoundName = QString::fromLatin1(Name);
    entry->LoadWhenUsed = true;
    // The number handed back is that of the last sound in the scene, so it must be read right
    // after the sound is added.
    return Scene.SoundCount() - 1;
}

// The picture's function holds Colour and Icon by reference, so it may run only while both are
// alive.
std::unique_ptr<TDibObject> PaintRoundButton(const QColor& Colour, const std::function<void(QPainter&)>& Icon)
{
    return PaintPicture(130, 130, [&](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 50));
        // The shadow is as large as the disc but sits 3 to the right and 7 lower, so only a rim of
        // it shows once the disc covers it.
        p.drawEllipse(QRectF(8, 12, 116, 116));
        p.setBrush(Colour);
        p.setPen(QPen(Qt::white, 5));
        p.drawEllipse(QRectF(5, 5, 116, 116));
        // Icon gets a white brush and no pen, so its plain shapes come out solid white; it may
        // change both, as nothing is drawn after it.
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        Icon(p);
    });
}

void PaintSpeaker(QPainter& p)
{
    p.drawRect(QRectF(30, 50, 18, 26));
    p.drawPolygon(QPolygonF({QPointF(46, 50), QPointF(66, 32), QPointF(66, 94), QPointF(46, 76)}));
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Qt::white, 6, Qt::SolidLine, Qt::RoundCap));
    // Each wave sweeps 100 degrees from 50 below the horizontal to 50 above, so it opens away from
    // the speaker. The body needed the brush it was given; the waves need a pen and no fill.
    p.drawArc(QRectF(58, 40, 30, 46), -50 * 16, 100 * 16);
    p.drawArc(QRectF(60, 28, 46, 70), -50 * 16, 100 * 16);
}

// X and Y are the top left corner, and the caller's pen and brush give the colour. The note is 58
// * Scale high: at scale 1 from y 4 it ends at 62, inside the 70 of the hopping note's picture.
void PaintNoteShape(QPainter& p, double X, double Y, double Scale)
{
    p.drawEllipse(QRectF(X, Y + 38 * Scale, 26 * Scale, 20 * Scale));
    p.drawRect(QRectF(X + 20 * Scale, Y, 6 * Scale, 48 * Scale));
    QPainterPath flag;
    flag.moveTo(X + 26 * Scale, Y);
    flag.cubicTo(X + 40 * Scale, Y + 8 * Scale, X + 44 * Scale, Y + 18 * Scale, X + 36 * Scale, Y + 30 * Scale);
    flag.lineTo(X + 26 * Scale, Y + 14 * Scale);
    p.drawPath(flag);
}

std::unique_ptr<TDibObject> PaintUnderline()
{
    return PaintPicture(150, 16, [](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 143, 0));
        p.drawRoundedRect(QRectF(2, 2, 146, 12), 6, 6);
    });
}

std::unique_ptr<TDibObject> PaintStarBadge()
{
    return PaintPicture(100, 100, [](QPainter& p) {
        QPolygonF star;
        for (int i = 0; i < 10; ++i) {
            // Tips at 46 and notches at 20 take turns, from the top round. The centre is at 52
            // rather than 50 because a five-pointed star reaches less far down than up: here from
            // y 6 to about 89.
            const double r = i % 2 ? 20 : 46, a = M_PI / 5 * i - M_PI / 2;
            star << QPointF(50 + r * std::cos(a), 52 + r * std::sin(a));
        }
        p.setPen(QPen(QColor(255, 111, 0), 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(QColor(255, 213, 79));
        p.drawPolygon(star);
    });
}

} // namespace

std::unique_ptr<TDibObject> PaintSpeakerButton(const QColor& Colour) { return PaintRoundButton(Colour, PaintSpeaker); }

void AddEnglishSounds(TXQScene& Scene)
{
    // The dialogue: one chime per thing, its word underlined while it sounds.
    const struct {
        const char* Thing;
        std::vector<double> Notes;
        int CentreX;
    } words[] = {{"Sun", {784, 1047}, EnglishThingCentres[0]},
                   {"Ball", {659, 880}, EnglishThingCentres[1]},
                   {"House", {523, 698}, EnglishThingCentres[2]}};
    auto* dialogue = new TXQObjDialog;
    dialogue->SetObjName(QStringLiteral("Dialogue"));
    dialogue->SetInterval(8);
    for (const auto& w : words) {
        // For "Sun" this makes "SunMark". The picture's name and both scripts come from this one
        // string, so they can't drift apart.
        const QString mark = QString::fromLatin1(w.Thing) + QStringLiteral("Mark");
        // 75 is half the underline's width, which centres it under the thing. It starts hidden,
        // and the dialogue's action shows it.
        PlacePicture(Scene, PaintUnderline(), mark, w.CentreX - 75, 410)->SetVisible(false);
        const int sound = AddSoundEntry(Scene, Chime(w.Notes, 0.25), w.Thing);
        dialogue->AddAction(sound, QStringLiteral("Show ") + mark, QStringLiteral("Hide ") + mark);
    }
    // The star is added further down under this same name.
    dialogue->macroOnEnd = ParseMacroText(QStringLiteral("Show WellDone"));
    Scene.AddObject(dialogue);
    TXQObjDraw* listen = PlacePicture(Scene, PaintSpeakerButton(QColor(30, 136, 229)), QStringLiteral("Listen"), BandRight - 145, 170);
    // The star of an earlier round is hidden before the dialogue starts again.
    OnTap(listen, QStringLiteral("Hide WellDone\nActive Dialogue"));
    PlacePicture(Scene, PaintStarBadge(), QStringLiteral("WellDone"), BandRight - 130, 310)->SetVisible(false);

    // The music box: a sound player of the table's melody; its cues make the note hop.
    AddSoundEntry(Scene, Chime({523, 659, 784, 659, 523, 784}, 0.4), "Melody");
    TXQObjDraw* button = PlacePicture(Scene, PaintRoundButton(QColor(142, 36, 170), [](QPainter& p) { PaintNoteShape(p, 40, 30, 1.1); }),
                                      QStringLiteral("MusicButton"), BandLeft + 15, 170);
    // Flips between 0 and 1, so one button both starts and stops the melody.
    OnTap(button, QStringLiteral("MusicBox.Active := 1 - MusicBox.Active"));
    PlacePicture(Scene, PaintPicture(50, 70, [](QPainter& p) {
                     p.setPen(Qt::NoPen);
                     p.setBrush(QColor(142, 36, 170));
                     PaintNoteShape(p, 4, 4, 1.0);
                 }),
                 QStringLiteral("Note"), BandLeft + 55, 320)
        ->SetVisible(false);
    auto* player = new TXQObjSoundPlayer;
    player->SetObjName(QStringLiteral("MusicBox"));
    player->SetSoundName(QStringLiteral("Melody"));
    // Cues fall where one note gives way to the next: 400, 800, 1200, 1600 and 2000 ms. Odd steps
    // lift the picture to 300, even ones drop it to 320. The loop stops short of 2400, the end of
    // six notes of 0.4 seconds, so a change of melody or tempo has to change these numbers too.
    for (int ms = 400; ms < 2400; ms += 400)
        player->AddCue(ms, (ms / 400) % 2 ? QStringLiteral("Note.YPos := 300") : QStringLiteral("Note.YPos := 320"));
    std::unique_ptr<TMacroList> onPlay = ParseMacroText(QStringLiteral("Show Note"));
    // The last cue leaves the note at 300, and a stop can come at any moment, so the height it was
    // placed at is restored here for the next round.
    std::unique_ptr<TMacroList> onStop = ParseMacroText(QStringLiteral("Hide Note\nNote.YPos := 320"));
    player->SetCustomMacro(1, onPlay);
    player->SetCustomMacro(2, onStop);
    Scene.AddObject(player);
}

} // namespace pimoli::demo
