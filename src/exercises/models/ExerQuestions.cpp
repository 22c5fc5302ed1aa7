// Question sets: questions with answers, pictures and sounds, and their stored form.
#include "exercises/models/ExerQuestions.h"

#include "core/XQDibObj.h"
#include "exercises/models/EnglishAnswer.h"

#include <QFile>
#include <algorithm>

namespace pimoli {

namespace {

// The longest text a 16-bit byte count can carry with its zero unit.
constexpr qsizetype MaxStoredChars = (0xFFFF / 2) - 1;
// At most this many questions fit the list's 16-bit count.
constexpr size_t MaxStoredQuestions = 0xFFFF;

// Both the byte count and the text itself go through this cut, so a very long text is shortened
// the same way in each. If they were cut differently, the count would point the reader to the
// wrong place for the next field.
QString StoredText(const QString& Text) { return Text.left(MaxStoredChars); }

// Three characters give (3 + 1) * 2 = 8 bytes and an empty text gives 2. The longest stored text,
// 32766 characters, gives 65534, which still fits 16 bits.
uint16_t TextByteCount(const QString& Text) { return uint16_t((StoredText(Text).size() + 1) * 2); }

void PutText(TByteWriter& w, const QString& Text)
{
    for (const QChar c : StoredText(Text)) w.Put<uint16_t>(c.unicode());
    w.Put<uint16_t>(0);
}

// UTF-16LE up to the first zero unit or the end of the bytes.
QString TextFromBytes(const QByteArray& Bytes)
{
    QString out;
    out.reserve(Bytes.size() / 2);
    // Testing i + 1 leaves an odd last byte unread: with 5 bytes the units at 0 and 2 are taken
    // and the byte at 4 is not.
    for (qsizetype i = 0; i + 1 < Bytes.size(); i += 2) {
        // The casts to uint8_t matter where char is signed: without them a low byte of 0x80 or
        // more would be sign-extended and overwrite the high half of the unit.
        const char16_t u = char16_t(uint8_t(Bytes[i]) | (uint8_t(Bytes[i + 1]) << 8));
        if (u == 0) break;
        out.append(QChar(u));
    }
    return out;
}

// The two places records come from, with one set of reads the record reader uses.
class TMemorySource {
public:
    explicit TMemorySource(TByteReader& r) : FReader(r) {}
    template <class T> bool Get(T& v) { v = FReader.Get<T>(); return FReader.Ok(); }
    bool Bytes(size_t n, QByteArray& out)
    {
        out = FReader.ReadBytes(n);
        return FReader.Ok();
    }
    // A cheap lower bound of what is left, to refuse counts the data cannot hold.
    bool CanHold(uint64_t n) const { return n <= FReader.Remaining(); }

private:
    // Held by reference, so whatever is read through this source also moves the caller's reader.
    // ReadQuestions depends on that when it reads the header here and the records through the
    // reader.
    TByteReader& FReader;
};

class TDeviceSource {
public:
    explicit TDeviceSource(QIODevice& d) : FDevice(d) {}
    template <class T> bool Get(T& v) { return ReadLE(FDevice, v); }
    // In pieces, so a count from the data is never allocated before the bytes are there.
    bool Bytes(size_t n, QByteArray& out)
    {
        out.clear();
        if (!CanHold(n)) return false;
        constexpr qint64 Piece = 64 * 1024;
        // A count of 150000 is asked for as 65536, 65536 and 18928 bytes. A short read just leads
        // to another turn, while an empty one means end or error and fails the whole read.
        while (size_t(out.size()) < n) {
            const QByteArray part = FDevice.read(std::min<qint64>(Piece, qint64(n - size_t(out.size()))));
            if (part.isEmpty()) return false;
            out.append(part);
        }
        return true;
    }
    bool CanHold(uint64_t n) const
    {
        // A sequential device can't tell how much is still to come, so there the count is accepted
        // and the piecewise read finds the end. The max keeps a negative value from turning into a
        // huge unsigned one.
        return FDevice.isSequential() || n <= uint64_t(std::max<qint64>(FDevice.bytesAvailable(), 0));
    }

private:
    QIODevice& FDevice;
};

// Fields must be read in exactly the order WriteToBuffer puts them. Any short read gives null, and
// the half-filled item is freed with its unique_ptr.
template <class TSource> std::unique_ptr<TExerQuestionItem> ReadRecord(TSource& s)
{
    uint16_t q = 0, answers = 0;
    uint32_t p = 0;
    auto item = std::make_unique<TExerQuestionItem>();
    if (!s.Get(q) || !s.Get(answers) || !s.Get(p) || !s.Get(item->QuesSound) || !s.Get(item->AnsSound))
        return nullptr;
    QByteArray bytes;
    if (!s.Bytes(q, bytes)) return nullptr;
    item->Question = TextFromBytes(bytes);
    // Every answer takes at least its 2-byte count.
    if (!s.CanHold(uint64_t(answers) * 2 + p)) return nullptr;
    for (uint16_t i = 0; i < answers; ++i) {
        uint16_t a = 0;
        if (!s.Get(a) || !s.Bytes(a, bytes)) return nullptr;
        item->Answers.append(TextFromBytes(bytes));
    }
    // The picture's bytes are consumed before decoding is tried, so a picture that can't be
    // decoded still leaves the source at the start of the next record.
    if (p != 0) {
        if (!s.Bytes(p, bytes)) return nullptr;
        auto pic = std::make_unique<QImage>();
        if (pic->loadFromData(bytes) && !pic->isNull()) {
            *pic = pic->convertToFormat(QImage::Format_ARGB32_Premultiplied);
            item->AddPicture(std::move(pic));
        }
    }
    return item;
}

QString PlatformPath(const QString& AFile) { return QString(AFile).replace(u'\\', u'/'); }

} // namespace

// ---- TExerQuestionItem -------------------------------------------------------------------------

void TExerQuestionItem::AddPicture(std::unique_ptr<QImage> APic)
{
    FPicture = std::move(APic);
    // The cached JPEG belongs to the previous picture. Without this reset PictureBytes would go on
    // returning it, and the old picture would be saved.
    FPictureBytes.clear();
    FPictureEncoded = false;
}

void TExerQuestionItem::AddPictureFromFile(const QString& AFile)
{
    // The present picture goes first, so a missing or unreadable file leaves the question with
    // none rather than with the earlier one.
    AddPicture(nullptr);
    auto pic = std::make_unique<QImage>();
    if (QFile::exists(AFile) && pic->load(AFile) && !pic->isNull()) {
        *pic = pic->convertToFormat(QImage::Format_ARGB32_Premultiplied);
        AddPicture(std::move(pic));
    }
}

const QByteArray& TExerQuestionItem::PictureBytes() const
{
    // A flag is tested rather than the bytes being empty, so a question without a picture is also
    // settled once. The returned reference is to the cache, whose content changes with the next
    // AddPicture.
    if (!FPictureEncoded) {
        FPictureBytes = FPicture ? BitmapToJPEGBytes(*FPicture, 100) : QByteArray();
        FPictureEncoded = true;
    }
    return FPictureBytes;
}

// Must add up exactly what WriteToBuffer writes. A three-character question with one
// three-character answer and no picture takes 16 + 8 + (2 + 8) = 34 bytes.
uint32_t TExerQuestionItem::GetDataSize() const
{
    uint32_t size = HeaderSize + TextByteCount(Question);
    for (const QString& a : Answers.mid(0, 0xFFFF)) size += 2 + TextByteCount(a);
    return size + uint32_t(PictureBytes().size());
}

void TExerQuestionItem::WriteToBuffer(TByteWriter& Buf) const
{
    // The same cap as in GetDataSize: answers past 65535 are left out of the record, because the
    // count field has 16 bits.
    const QStringList answers = Answers.mid(0, 0xFFFF);
    const QByteArray& picture = PictureBytes();
    Buf.Put<uint16_t>(TextByteCount(Question));
    Buf.Put<uint16_t>(uint16_t(answers.size()));
    Buf.Put<uint32_t>(uint32_t(picture.size()));
    Buf.Put<uint32_t>(QuesSound);
    Buf.Put<uint32_t>(AnsSound);
    PutText(Buf, Question);
    for (const QString& a : answers) {
        Buf.Put<uint16_t>(TextByteCount(a));
        PutText(Buf, a);
    }
    Buf.Write(picture);
}

bool TExerQuestionItem::Write(QIODevice& f) const
{
    QByteArray bytes;
    TByteWriter w(bytes);
    WriteToBuffer(w);
    return WriteBytes(f, bytes.constData(), bytes.size());
}

std::unique_ptr<TExerQuestionItem> TExerQuestionItem::ReadFromBuffer(TByteReader& Buf)
{
    TMemorySource s(Buf);
    return ReadRecord(s);
}

std::unique_ptr<TExerQuestionItem> TExerQuestionItem::Read(QIODevice& f)
{
    TDeviceSource s(f);
    return ReadRecord(s);
}

bool TExerQuestionItem::Check() const
{
    // A question without answers is never right, since any_of over an empty range is false.
    return std::any_of(Answers.cbegin(), Answers.cend(),
                       [this](const QString& a) { return SameAnswerText(CurrentAnswer, a); });
}

// ---- TExerQuestionList -------------------------------------------------------------------------

TExerQuestionItem* TExerQuestionList::Add(std::unique_ptr<TExerQuestionItem> item)
{
    // Null is refused here because the sizing and saving loops use each entry without testing it.
    if (!item) return nullptr;
    FList.push_back(std::move(item));
    // The pointer stays good while the list grows, as only the owning pointers move inside the
    // vector. It ends with Delete of that question, Clear or any load.
    return FList.back().get();
}

void TExerQuestionList::Delete(int index)
{
    // Later questions move down one place. Buttons name questions by position, so after deleting
    // index 1 of three, the text "2" names the former third question and "3" names none.
    if (index >= 0 && index < Count()) FList.erase(FList.begin() + index);
}

TExerQuestionItem* TExerQuestionList::GetQuestion(int Index) const
{
    return Index >= 0 && Index < Count() ? FList[size_t(Index)].get() : nullptr;
}

uint32_t TExerQuestionList::GetDataSize() const
{
    uint32_t size = HeaderSize;
    for (size_t i = 0; i < std::min(FList.size(), MaxStoredQuestions); ++i) size += FList[i]->GetDataSize();
    return size;
}

void TExerQuestionList::SaveToBuffer(TByteWriter& Buf) const
{
    const size_t count = std::min(FList.size(), MaxStoredQuestions);
    Buf.Write("ZQQ", 4); // with its zero byte
    Buf.Put<uint16_t>(uint16_t(count));
    Buf.Put<uint32_t>(0);
    Buf.Put<uint32_t>(0);
    for (size_t i = 0; i < count; ++i) FList[i]->WriteToBuffer(Buf);
}

QByteArray TExerQuestionList::SaveToBuffer() const
{
    QByteArray bytes;
    // Sizing encodes each stored picture, and the writing below reuses those cached bytes, so the
    // reserve costs no second encoding.
    bytes.reserve(GetDataSize());
    TByteWriter w(bytes);
    SaveToBuffer(w);
    return bytes;
}

bool TExerQuestionList::SaveToStream(QIODevice& f) const
{
    const QByteArray bytes = SaveToBuffer();
    return WriteBytes(f, bytes.constData(), bytes.size());
}

bool TExerQuestionList::SaveToFile(const QString& AFile) const
{
    QFile f(PlatformPath(AFile));
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && SaveToStream(f);
}

namespace {

// ReadOne must read from the same place as s, because the records are expected right where the
// header ended. Questions gather in a local vector and reach Out only when the last one is whole.
template <class TSource, class TRead>
bool ReadQuestions(TSource& s, TRead ReadOne, std::vector<std::unique_ptr<TExerQuestionItem>>& Out)
{
    uint32_t signature = 0, zero = 0;
    uint16_t count = 0;
    if (!s.Get(signature) || !s.Get(count) || !s.Get(zero) || !s.Get(zero)) return false;
    // Every record takes at least its header.
    if (!s.CanHold(uint64_t(count) * TExerQuestionItem::HeaderSize)) return false;
    std::vector<std::unique_ptr<TExerQuestionItem>> items;
    items.reserve(count);
    for (uint16_t i = 0; i < count; ++i) {
        auto item = ReadOne();
        if (!item) return false;
        // Counted from 1, which matches the numbers button texts use in QuestionOf.
        item->ItemIndex = i + 1;
        items.push_back(std::move(item));
    }
    Out = std::move(items);
    return true;
}

} // namespace

bool TExerQuestionList::LoadFromBuffer(TByteReader& Buf)
{
    Clear();
    // Reading runs on a copy of the reader, and the caller's position is moved only after success.
    TByteReader r = Buf;
    TMemorySource s(r);
    if (!ReadQuestions(s, [&r] { return TExerQuestionItem::ReadFromBuffer(r); }, FList)) return false;
    Buf = r;
    return true;
}

bool TExerQuestionList::LoadFromBuffer(const uint8_t* Buf, size_t Size)
{
    TByteReader r(Buf, Size);
    return LoadFromBuffer(r);
}

bool TExerQuestionList::LoadFromStream(QIODevice& f)
{
    // Unlike the TByteReader form, a failed read doesn't put the device back to where it started.
    Clear();
    TDeviceSource s(f);
    return ReadQuestions(s, [&f] { return TExerQuestionItem::Read(f); }, FList);
}

bool TExerQuestionList::LoadFromFile(const QString& AFile)
{
    Clear();
    QFile f(PlatformPath(AFile));
    return f.exists() && f.open(QIODevice::ReadOnly) && LoadFromStream(f);
}

// ---------------------------------------------------------------------------------------------
// The question-set page

TExerQuestionerModel::TExerQuestionerModel(const QRectF& ARegion) : TExerButtonPage(ARegion) {}

TExerQuestionerModel::~TExerQuestionerModel()
{
    // The buttons point at the question picture without owning it. They live in the base class and
    // would otherwise be destroyed after this class's picture, so they are removed first.
    FButtons.clear();
    FQuesDib.reset();
}

TExerQuestionItem* TExerQuestionerModel::QuestionOf(const TExerPicMatchButton* Button) const
{
    if (!Button) return nullptr;
    bool ok = false;
    const int n = Button->Text().toInt(&ok, 10);
    // Text "3" gives index 2. Text that is no number, "0", or a number above the question count
    // gives null, and callers must expect that.
    return ok && n >= 1 && n <= FQuestions.Count() ? FQuestions.GetQuestion(n - 1) : nullptr;
}

TExerPicMatchButton* TExerQuestionerModel::AddButton(int X, int Y, const QString& AText)
{
    auto b = std::make_unique<TExerPicMatchButton>(this, nullptr, X, Y, AText);
    // The picture is shared by the page's buttons and owned by the model, so ownership is switched
    // off before the pointer is handed over.
    b->SetOwnPicture(false);
    b->SetPicture(FQuesDib.get());
    b->ShowText = true;
    b->WrongBitmap = FWrongBitmap;
    FButtons.push_back(std::move(b));
    return FButtons.back().get();
}

void TExerQuestionerModel::SetQuestionDib(std::unique_ptr<TDibObject> Value)
{
    // The buttons let go of the old picture before it is freed.
    for (auto& b : FButtons) {
        b->SetOwnPicture(false);
        b->SetPicture(Value.get());
    }
    // This assignment frees the old picture. Moving the unique_ptr doesn't move the picture
    // itself, so the pointers just given to the buttons remain right.
    FQuesDib = std::move(Value);
    DoRefresh();
}

void TExerQuestionerModel::SetWrongBitmap(TDEXImage* Value)
{
    // Only a bare pointer is kept and this class doesn't free it, so the image has to outlive its
    // use here. Buttons added or loaded later receive it too.
    FWrongBitmap = Value;
    for (auto& b : FButtons) b->WrongBitmap = Value;
}

int TExerQuestionerModel::QuesDibFrameCount() const
{
    // Frames held by the picture itself take precedence; the stored count serves only when there
    // are none.
    return FQuesDib && FQuesDib->Frames() ? FQuesDib->FrameCount() : FFrameCount;
}

void TExerQuestionerModel::SetQuesDibFrameCount(int Value)
{
    // The upper limit protects the 16-bit field: 70000 would be stored as 4464.
    if ((FQuesDib && FQuesDib->Frames()) || Value == FFrameCount || Value < 1 || Value > 0xFFFF) return;
    for (auto& b : FButtons) b->SetFrames(Value);
    FFrameCount = uint16_t(Value);
}

void TExerQuestionerModel::ClearAll()
{
    // Buttons go before the picture they point at.
    FButtons.clear();
    FQuesDib.reset();
    FQuestions.Clear();
    TExerComplexModel::ClearAll();
}

QByteArray TExerQuestionerModel::GetQuestionBuffer(uint32_t& DataSize) const
{
    QByteArray out = FQuestions.SaveToBuffer();
    DataSize = uint32_t(out.size());
    return out;
}

bool TExerQuestionerModel::SetQuestionBuffer(const uint8_t* Buf, size_t Size)
{
    // A null Buf stops before the list is touched, so the present questions stay, whereas data
    // that fails to load leaves the list empty. The page is updated in either case.
    const bool ok = Buf && FQuestions.LoadFromBuffer(Buf, Size);
    UpdateScrollbar();
    UpdateConnectRegions();
    UpdateControl();
    return ok;
}

// ---- the page buffer ----

QByteArray TExerQuestionerModel::GetDataBuffer(int Quality, uint32_t* DataSize)
{
    if (DataSize) *DataSize = 0;
    if (!FPicture || FPicture->IsEmpty() || !FQuesDib || FQuesDib->IsEmpty()) return {};
    const uint16_t q = uint16_t(std::clamp(Quality, 1, 100));
    // Both pictures are encoded before the header is written, because the header states their
    // sizes ahead of them.
    QByteArray page;
    TByteWriter pw(page);
    FPicture->SaveToBuffer(pw, q);
    const QByteArray ques = FQuesDib->SaveDexToBytes(q);
    const size_t items = std::min<size_t>(ItemList.size(), 0xFFFF);
    const size_t buttons = std::min<size_t>(FButtons.size(), 0xFFFF);

    QByteArray out;
    TByteWriter w(out);
    w.Write("ZQKQE", 6);
    w.Put<uint32_t>(uint32_t(page.size()));
    w.Put<uint32_t>(uint32_t(ques.size()));
    w.Put<uint16_t>(uint16_t(items));
    w.Put<uint16_t>(uint16_t(buttons));
    w.Put<uint16_t>(uint16_t(std::min(FPicture->SubImageCount(), 0xFFFF)));
    // Fractions are lost: 2.4 is stored as 2, and 0.3 becomes 0, which ReadBuffer turns into 1.
    w.Put<uint16_t>(uint16_t(std::clamp(RoundInt(FPictureScale), 0, 0xFFFF)));
    w.Put<uint32_t>(FButtonTextColor);
    w.Write(page);
    w.Write(ques);
    WriteRecords(w);
    FQuestions.SaveToBuffer(w);
    if (DataSize) *DataSize = uint32_t(out.size());
    return out;
}

bool TExerQuestionerModel::SetDataBuffer(const uint8_t* Buf, size_t Size)
{
    // Clearing comes before any check, so a null buffer or an unknown signature also leaves the
    // former page gone.
    ClearAll();
    if (!Buf) {
        UpdateControl();
        return false;
    }
    // The result is the signature's place in this list, counted from 1, with 0 for no match; the
    // order of the names therefore fixes the version numbers.
    const int version = SignatureVersion(Buf, Size, {"ZQE", "LCKQE", "ZQKQE"});
    if (version == 0) return false;
    FOldVersion = version < 3;
    TByteReader r(Buf, Size);
    r.Skip(6);
    return FinishRead(ReadBuffer(r, version));
}

bool TExerQuestionerModel::ReadBuffer(TByteReader& r, int Version)
{
    const uint32_t pageSize = r.Get<uint32_t>();
    r.Skip(4); // the question picture's DEX form carries its own length
    const uint16_t itemCount = r.Get<uint16_t>();
    const uint16_t buttonCount = r.Get<uint16_t>();
    const uint16_t subImages = r.Get<uint16_t>();
    const uint16_t scale = r.Get<uint16_t>();
    // Older headers end at 22 bytes. Reading this field for them would take the first four bytes
    // of the page picture, so they keep the colour already set.
    if (Version >= 3) FButtonTextColor = r.Get<uint32_t>();
    if (!r.Ok()) return false;
    FPicture = ReadPageTiles(r, pageSize, subImages);
    if (!FPicture) return false;
    FPictureScale = scale == 0 ? 1.0f : float(scale);
    auto ques = std::make_unique<TDibObject>(true);
    if (!ques->LoadFromBuffer(r) || ques->IsEmpty()) return false;
    // Set before the buttons are read, since the callback below gives each of them this pointer.
    FQuesDib = std::move(ques);
    const bool old = Version < 3;
    const bool whole = ReadItems(r, itemCount) && ReadButtons(r, buttonCount, old, [this, old](TExerPicMatchButton& b) {
        b.SetPicture(nullptr); // frees a picture of its own record
        // Ownership ends only after the button's own picture is gone and before it receives the
        // shared one. Dropped earlier, its own picture would not be freed; dropped later, the
        // button would count as owner of the page's picture.
        b.SetOwnPicture(false);
        b.SetPicture(FQuesDib.get());
        if (old) b.SetFrames(2);
        b.WrongBitmap = FWrongBitmap;
    });
    if (old) FFrameCount = 2;
    // The question list comes last in the buffer, so it is read only when items and buttons were
    // whole and the reader stands at its start.
    return whole && FQuestions.LoadFromBuffer(r);
}

// ---- drawing and input ----

void TExerQuestionerModel::DrawControl(TDibCanvas& ACanvas)
{
    TExerComplexModel::DrawControl(ACanvas);
    ACanvas.SetFont(FButtonFont);
    const int orgY = RoundInt(FOrigin.y());
    const TFontStyles style = FontStyles(FButtonFont);
    for (auto& b : FButtons) {
        b->Draw(ACanvas, orgY);
        // Set again for each button, so measuring and drawing the text don't depend on the font
        // the button's own drawing leaves behind.
        ACanvas.SetFont(FButtonFont);
        const float tw = ACanvas.TextWidth(b->Text()), th = ACanvas.TextHeight();
        // Centres the text in the button: at x 100 with width 80, a text 30 wide starts at 125.
        // The scroll origin is taken off y only.
        const QRectF r(b->ButtonInfo().pbiXPos + (b->Width() - tw) / 2.0,
                       double(b->ButtonInfo().pbiYPos) - orgY + (b->Height() - th) / 2.0, tw + 1, th);
        DrawText(ACanvas, r, b->Text(), style, ColorToAlphaColor(FButtonTextColor & 0x00FFFFFF), TTextAlign::Leading,
                 false, false);
    }
}

bool TExerQuestionerModel::MouseDown(Qt::KeyboardModifiers Shift, float X, float Y)
{
    const bool result = TExerComplexModel::MouseDown(Shift, X, Y);
    const float py = Y + float(FOrigin.y());
    // Drawing runs forward, so the last button lies on top; searching backward gives the press to
    // the one the user sees.
    for (auto it = FButtons.rbegin(); it != FButtons.rend(); ++it) {
        if (!(*it)->MouseDown(X, py)) continue;
        if (FState == TExerciseState::esDoing) DoRefresh();
        return true;
    }
    return result;
}

uint8_t TExerQuestionerModel::MouseMove(Qt::KeyboardModifiers Shift, float X, float Y)
{
    return FindButtonAt(X, Y + float(FOrigin.y())) ? 4 : TExerComplexModel::MouseMove(Shift, X, Y);
}

bool TExerQuestionerModel::MouseUp(Qt::KeyboardModifiers Shift, float X, float Y)
{
    const float py = Y + float(FOrigin.y());
    for (auto& b : FButtons) {
        // The button is told of the release before OnClick is tested, so its state is updated even
        // with no handler set.
        if (!b->MouseUp(X, py) || !OnClick) continue;
        if (TExerQuestionItem* q = QuestionOf(b.get())) {
            // The handler may replace the page; nothing of the button is touched after it.
            OnClick(this, q);
            // Leaving the loop is required, as the handler may have emptied FButtons and made the
            // iterator invalid. The model itself is still used below, so a handler must not delete
            // it.
            break;
        }
    }
    if (FState != TExerciseState::esDoing) DoRefresh();
    return TExerComplexModel::MouseUp(Shift, X, Y);
}

// ---- commands ----

float TExerQuestionerModel::Done()
{
    if (FButtons.empty()) return 0;
    int asked = 0, right = 0;
    for (auto& b : FButtons) {
        const TExerQuestionItem* q = QuestionOf(b.get());
        // A button that names no question counts neither as asked nor as right. With four buttons,
        // one of them without a question and two answered correctly, the score is 2 / 3.
        if (!q) continue;
        ++asked;
        const bool ok = q->Check();
        if (ok) ++right;
        b->Wrong = !ok;
    }
    FState = TExerciseState::esDone;
    DoRefresh();
    return asked == 0 ? 0.0f : float(right) / float(asked);
}

void TExerQuestionerModel::Answer()
{
    for (int i = 0; i < FQuestions.Count(); ++i) {
        TExerQuestionItem* q = FQuestions.GetQuestion(i);
        // Every question is filled in, including those no button names; one without answers gets
        // an empty text.
        q->CurrentAnswer = q->Answers.isEmpty() ? QString() : q->Answers.first();
    }
    FState = TExerciseState::esAnswered;
    DoRefresh();
}

void TExerQuestionerModel::ReDo()
{
    for (auto& b : FButtons) {
        b->Wrong = false;
        if (TExerQuestionItem* q = QuestionOf(b.get())) q->CurrentAnswer.clear();
    }
    FState = TExerciseState::esDoing;
    DoRefresh();
}

} // namespace pimoli
