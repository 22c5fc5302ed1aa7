// The scene object's stored record: its macro block, reading and writing it, and the property text.
#include "scene/ObjBase.h"
#include "scene/ObjBaseInternal.h"

#include "core/Stream.h"
#include "core/VietCodes.h"
#include "scene/Animator.h"

#include <QBuffer>

namespace pimoli {

using namespace objbase;

namespace {

// Saves and loads an object's record: a macro block followed by text lines of the form Key:Value.
// Write stores FID and FStyle, then the WriteMacros block, then the GetPropText lines,
// entity-encoded with a length and a closing zero; it assembles all of this in memory, so a
// failure on the way leaves the device untouched. ReadFromStream begins at the macro block, so the
// id and style have to be consumed before it is called, and it passes the lines to SetPropText.
// The keys in GetPropText and SetPropText must agree, and values must hold no line break, which
// SingleLine ensures for free text.
QString TrimControls(const QString& Text) { return MacroTrim(Text); }

// A value of one property-text line cannot hold a line break: each CR LF, CR or LF is written as
// ESC, the stand-in multi-line values use, so that the record keeps its lines.
QString SingleLine(const QString& Value)
{
    if (!Value.contains(QLatin1Char('\r')) && !Value.contains(QLatin1Char('\n'))) return Value;
    QString out;
    out.reserve(Value.size());
    for (qsizetype i = 0; i < Value.size(); ++i) {
        const QChar c = Value[i];
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            // A CR LF pair counts as one break: "a", CR, LF, "b" comes out as three characters,
            // with one ESC between the letters.
            if (c == QLatin1Char('\r') && i + 1 < Value.size() && Value[i + 1] == QLatin1Char('\n')) ++i;
            out += PropEscChar;
        } else {
            out += c;
        }
    }
    return out;
}

// Reads one macro entry's length without consuming it: true when the stream still holds it whole.
bool EntryAvailable(QIODevice& f)
{
    const QByteArray head = f.peek(2);
    if (head.size() < 2) return false;
    // Low byte first: 0x2C 0x01 is 300, so 302 bytes must be there. The uint8_t casts keep bytes
    // above 127 from turning negative where char is signed.
    const qint64 n = uint8_t(head[0]) | (qint64(uint8_t(head[1])) << 8);
    return f.bytesAvailable() >= 2 + n;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Object record

uint16_t TXQObjBase::GetMacroListCount() const
{
    // Counts the same lists that WriteMacros collects; a change to one has to be made in the
    // other.
    int count = 0;
    for (uint8_t id : EventMacroOrder)
        if (MacroOfEvent(id)) ++count;
    for (int n = 1; n <= GetCustomMacroCount(); ++n)
        if (GetCustomMacroIndex(n)) ++count;
    return uint16_t(count);
}

bool TXQObjBase::WriteMacros(QIODevice& f)
{
    // Every list is checked before a byte goes out, so a refused block leaves the device as it was.
    std::vector<std::pair<uint8_t, TMacroList*>> lists;
    // EventMacroOrder sets the order of the entries in the block, and each is written with its id,
    // so reading does not depend on that order.
    for (uint8_t id : EventMacroOrder)
        if (TMacroList* list = MacroOfEvent(id)) lists.emplace_back(id, list);
    for (int n = 1; n <= GetCustomMacroCount(); ++n)
        if (TMacroList* list = GetCustomMacroIndex(n)) {
            // Custom macro n is stored under id 100 + n in one byte, so 155 is the last that fits:
            // 156 would wrap to 0.
            if (100 + n > 255) return false; // no id byte can name it
            lists.emplace_back(uint8_t(100 + n), list);
        }
    // Measured after encoding, since entities can make the text longer than the macro itself.
    for (const auto& [id, list] : lists)
        if (EncodeCharEntities(list->Decode(0)).size() > MaxRecordTextLength) return false;

    QByteArray block;
    QBuffer buffer(&block);
    buffer.open(QIODevice::WriteOnly);
    // ReadMacros takes this count first and reads just that many entries.
    bool ok = WriteLE<uint16_t>(buffer, uint16_t(lists.size()));
    for (const auto& [id, list] : lists) ok = ok && list->Write(buffer, id);
    buffer.close();
    return ok && WriteBytes(f, block.constData(), block.size());
}

bool TXQObjBase::ReadCustomMacro(QIODevice& f, uint8_t Code)
{
    if (!EntryAvailable(f)) return false;
    std::unique_ptr<TMacroList> list = ReadMacroText(f);
    // Undoes the offset from WriteMacros: id 103 is custom macro 3.
    SetCustomMacro(int(Code) - 100, list); // a refused list is freed here
    return true;
}

bool TXQObjBase::ReadMacros(QIODevice& f)
{
    uint16_t count = 0;
    if (!ReadLE(f, count)) return false;
    for (int i = 0; i < count; ++i) {
        uint8_t id = 0;
        if (!ReadLE(f, id)) return false;
        if (IsObjectMacroId(id)) {
            // Checked before the slot is assigned, so a cut-off entry leaves the macro already
            // there. Lists read before the failure stay in place.
            if (!EntryAvailable(f)) return false;
            *MacroSlot(id) = ReadMacroText(f);
        } else if (!ReadCustomMacro(f, id)) {
            return false;
        }
    }
    return true;
}

bool TXQObjBase::ReadFromStream(QIODevice& f, uint32_t /*Version*/)
{
    bool ok = ReadMacros(f);
    if (ok) {
        uint16_t length = 0;
        ok = ReadLE(f, length);
        // A length of zero is accepted and means no property text; the fields keep their values.
        if (ok && length > 0) {
            const QByteArray bytes = f.read(length);
            // A short read fails before any line is applied, so a cut-off text changes no
            // property.
            ok = bytes.size() == length;
            if (ok) {
                const qsizetype end = bytes.indexOf('\0');
                QString text;
                text.reserve(end < 0 ? bytes.size() : end);
                // Each byte up to the first zero becomes the character of the same code. The
                // unsigned cast keeps byte 0xE9 at 233 instead of a negative value.
                for (qsizetype i = 0; i < (end < 0 ? bytes.size() : end); ++i)
                    text.append(QChar(char16_t(uint8_t(bytes[i]))));
                text = DecodeCharEntities(text);
                // Both line ends become LF; a CR LF pair then leaves an empty part, which
                // SkipEmptyParts drops.
                text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
                const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
                for (const QString& line : lines) {
                    // Only the first colon separates, so "Text:a:b" gives the key Text and the
                    // value a:b.
                    const qsizetype colon = line.indexOf(QLatin1Char(':'));
                    if (colon < 0) continue;
                    SetPropText(line.left(colon), line.mid(colon + 1));
                }
            }
        }
    }
    // The fields were set without setters, so the rectangle is refreshed here, even after a failed
    // read.
    UpdateLocalRect();
    return ok;
}

bool TXQObjBase::Write(QIODevice& f)
{
    QString text = GetPropText();
    text.remove(QChar(0)); // a zero would end the stored text early
    const QString encoded = EncodeCharEntities(text);
    if (encoded.size() > MaxRecordTextLength) return false;

    QByteArray record;
    QBuffer buffer(&record);
    buffer.open(QIODevice::WriteOnly);
    bool ok = WriteLE<int16_t>(buffer, FID) && WriteLE<uint8_t>(buffer, FStyle) && WriteMacros(buffer);
    if (ok) {
        const QByteArray bytes = StringToAnsi(encoded);
        // The stored length includes the closing zero: a three-byte text is written as 4. Reading
        // relies on this to leave the stream just past the record.
        ok = WriteLE<uint16_t>(buffer, uint16_t(bytes.size() + 1))
            && WriteBytes(buffer, bytes.constData(), bytes.size()) && WriteLE<uint8_t>(buffer, 0);
    }
    buffer.close();
    return ok && WriteBytes(f, record.constData(), record.size());
}

// ---------------------------------------------------------------------------------------------
// Property text

QString TXQObjBase::GetAnimationsText() const
{
    QString out;
    // Each animator takes one line, its own line breaks turned into ESC, so the count of Animation
    // lines is the count of animators.
    for (const auto& animator : FAnimations)
        out += QStringLiteral("Animation:") + SingleLine(animator->GetDataString()) + QLatin1Char('\r');
    return out;
}

void TXQObjBase::AddPropLine(QString& Out, const char* Key, const QString& Value)
{
    Out += QLatin1String(Key);
    Out += QLatin1Char(':');
    // The value is added as it is, so a caller with free text has to pass it through SingleLine
    // first.
    Out += Value;
    Out += QLatin1Char('\r');
}

QString TXQObjBase::GetPropText()
{
    QString out;
    auto line = [&out](const char* key, const QString& value) { AddPropLine(out, key, value); };
    auto num = [](qint64 v) { return QString::number(v); };
    line("Name", SingleLine(FName));
    line("Text", SingleLine(FTextID));
    line("Parent", SingleLine(FParentName));
    line("X", PropFloatToText(Fx));
    line("Y", PropFloatToText(Fy));
    line("OX", num(FOriginX));
    line("OY", num(FOriginY));
    line("Width", num(FWidth));
    line("Height", num(FHeight));
    line("FlipX", num(FFlipX));
    line("FlipY", num(FFlipY));
    line("Opacity", num(FTrans));
    line("Visible", PropBoolToText(FEnabled));
    line("Level", num(FLevel));
    line("Collided", PropBoolToText(FCollide));
    line("NegCollide", PropBoolToText(FNegCollide));
    line("CollideObj", SingleLine(FWillCollideObjName));
    line("Active", PropBoolToText(FActive));
    line("Floated", PropBoolToText(FFloatWhenClick));
    line("Sensitive", PropBoolToText(FSensitive));
    line("Locked", PropBoolToText(FLocked));
    line("Container", PropBoolToText(FContainer));
    line("Tag", num(FTag));
    line("TagFloat", PropFloatToText(FTagFloat));
    line("HotCursor", num(FHotCursor));
    line("IgnoreClick", PropBoolToText(FIgnoreClick));
    line("HotColor", ColorToPropText(FHottrackColor));
    line("ShowHottrack", PropBoolToText(FShowHotrack));
    line("DragRgn", RectFToPropText(FDragRegion));
    line("AutoFront", PropBoolToText(FAutoToFront));
    line("OwnTransform", PropBoolToText(FOwnTransform));
    line("AutoDragDrop", PropBoolToText(FAutoDragDrop));
    line("FloatID", num(FFloatID));
    // Animation lines come last, so on reading the animators are created on an object whose
    // position and size are already set.
    return out + GetAnimationsText();
}

void TXQObjBase::SetPropText(const QString& Key, const QString& Value)
{
    // Values go straight into the fields: no setter, clamping or notification runs while a
    // record is read.
    using Reader = void (*)(TXQObjBase&, const QString&);
    struct Entry {
        const char16_t* Key;
        Reader Read;
    };
    // Keys absent from a record leave their fields alone, and a repeated key overwrites, except
    // Animation, which appends one animator per line. The lambdas capture nothing, which lets them
    // convert to the plain function pointer Reader.
    static const Entry Keys[] = {
        {u"Name", [](TXQObjBase& o, const QString& v) { o.FName = TrimControls(v); }},
        {u"Text", [](TXQObjBase& o, const QString& v) { o.FTextID = v; }},
        {u"Parent", [](TXQObjBase& o, const QString& v) { o.FParentName = v; }},
        {u"X", [](TXQObjBase& o, const QString& v) { o.Fx = float(PropTextToFloat(v, 0)); }},
        {u"Y", [](TXQObjBase& o, const QString& v) { o.Fy = float(PropTextToFloat(v, 0)); }},
        {u"OX", [](TXQObjBase& o, const QString& v) { o.FOriginX = PropTextToInt(v, 0); }},
        {u"OY", [](TXQObjBase& o, const QString& v) { o.FOriginY = PropTextToInt(v, 0); }},
        {u"Width", [](TXQObjBase& o, const QString& v) { o.FWidth = PropTextToInt(v, 0); }},
        {u"Height", [](TXQObjBase& o, const QString& v) { o.FHeight = PropTextToInt(v, 0); }},
        {u"FlipX", [](TXQObjBase& o, const QString& v) { o.FFlipX = int16_t(PropTextToInt(v, 1)); }},
        {u"FlipY", [](TXQObjBase& o, const QString& v) { o.FFlipY = int16_t(PropTextToInt(v, 1)); }},
        {u"Opacity", [](TXQObjBase& o, const QString& v) { o.FTrans = int16_t(PropTextToInt(v, 100)); }},
        {u"Visible", [](TXQObjBase& o, const QString& v) { o.FEnabled = PropTextToBool(v); }},
        {u"Level", [](TXQObjBase& o, const QString& v) { o.FLevel = int16_t(PropTextToInt(v, 0)); }},
        {u"Collided", [](TXQObjBase& o, const QString& v) { o.FCollide = PropTextToBool(v); }},
        {u"NegCollide", [](TXQObjBase& o, const QString& v) { o.FNegCollide = PropTextToBool(v); }},
        {u"CollideObj", [](TXQObjBase& o, const QString& v) { o.FWillCollideObjName = v; }},
        {u"Active", [](TXQObjBase& o, const QString& v) { o.FActive = PropTextToBool(v); }},
        {u"Floated", [](TXQObjBase& o, const QString& v) { o.FFloatWhenClick = PropTextToBool(v); }},
        {u"Sensitive", [](TXQObjBase& o, const QString& v) { o.FSensitive = PropTextToBool(v); }},
        {u"Locked", [](TXQObjBase& o, const QString& v) { o.FLocked = PropTextToBool(v); }},
        {u"Container", [](TXQObjBase& o, const QString& v) { o.FContainer = PropTextToBool(v); }},
        {u"Tag", [](TXQObjBase& o, const QString& v) { o.FTag = PropTextToInt(v, 0); }},
        {u"TagFloat", [](TXQObjBase& o, const QString& v) { o.FTagFloat = PropTextToFloat(v, 0); }},
        {u"HotCursor", [](TXQObjBase& o, const QString& v) { o.FHotCursor = int16_t(PropTextToInt(v, 0)); }},
        {u"IgnoreClick", [](TXQObjBase& o, const QString& v) { o.FIgnoreClick = PropTextToBool(v); }},
        {u"HotColor", [](TXQObjBase& o, const QString& v) { o.FHottrackColor = PropTextToColor(v); }},
        {u"ShowHottrack", [](TXQObjBase& o, const QString& v) { o.FShowHotrack = PropTextToBool(v); }},
        {u"DragRgn", [](TXQObjBase& o, const QString& v) { o.FDragRegion = PropTextToRectF(v); }},
        {u"AutoFront", [](TXQObjBase& o, const QString& v) { o.FAutoToFront = PropTextToBool(v); }},
        {u"OwnTransform", [](TXQObjBase& o, const QString& v) { o.FOwnTransform = PropTextToBool(v); }},
        {u"AutoDragDrop", [](TXQObjBase& o, const QString& v) { o.FAutoDragDrop = PropTextToBool(v); }},
        {u"FloatID", [](TXQObjBase& o, const QString& v) { o.FFloatID = PropTextToInt(v, 0); }},
        {u"Animation", [](TXQObjBase& o, const QString& v) { o.AddAnimationFromText(v); }},
    };
    // The comparison is exact, case included, and an unknown key is passed over without an error.
    for (const Entry& e : Keys)
        if (Key == QStringView(e.Key)) {
            e.Read(*this, Value);
            return;
        }
}

} // namespace pimoli
