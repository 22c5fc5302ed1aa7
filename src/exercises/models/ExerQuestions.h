// Question sets: the questions a question page asks, each with its accepted answers, an optional
// picture and its sound numbers, and the stored form of the list ("ZQQ").
#pragma once

#include "core/GeneralTypes.h"
#include "core/Stream.h"
#include "exercises/models/ExerPicMatcher.h"
#include <QByteArray>
#include <QFont>
#include <QIODevice>
#include <QImage>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace pimoli {

// Question record (little-endian, packed):
//   offset  size  field
//   0       2     question byte count q = (characters + 1) x 2
//   2       2     answer count n
//   4       4     picture byte count p (0 = no picture)
//   8       4     QuesSound
//   12      4     AnsSound
//   16      q     the question, UTF-16LE ending in a zero unit
//   then n times: a 2-byte count a and the answer, UTF-16LE ending in a zero unit (a bytes)
//   then p bytes: the picture as JPEG (quality 100)
// A text ends at its first zero unit or with its count; an odd count's last byte is ignored.
class TExerQuestionItem : public TObject {
public:
    static constexpr uint32_t HeaderSize = 16;

    int32_t ItemIndex = 0; // 1-based position, set when a list is read
    QString Question;
    QStringList Answers;   // the first is the model answer
    QString CurrentAnswer; // the learner's answer
    uint32_t QuesSound = 0;
    uint32_t AnsSound = 0;

    void AddAnswer(const QString& p) { Answers.append(p); }
    const QImage* Picture() const { return FPicture.get(); }
    void AddPicture(std::unique_ptr<QImage> APic); // replaces the picture (null removes it)
    // The picture of a file the platform codecs read; no picture when it is missing or unreadable.
    void AddPictureFromFile(const QString& AFile);

    uint32_t GetDataSize() const;
    void WriteToBuffer(TByteWriter& Buf) const;
    bool Write(QIODevice& f) const;
    // One record; null when the data ends inside it. A picture that does not decode leaves the
    // question without one but the record whole.
    static std::unique_ptr<TExerQuestionItem> ReadFromBuffer(TByteReader& Buf);
    static std::unique_ptr<TExerQuestionItem> Read(QIODevice& f);

    // True when an answer matches CurrentAnswer by the loose answer comparison.
    bool Check() const;

private:
    // The picture's stored bytes, encoded once per picture so sizing and writing agree.
    const QByteArray& PictureBytes() const;

    std::unique_ptr<QImage> FPicture;
    mutable QByteArray FPictureBytes;
    mutable bool FPictureEncoded = false;
};

// Stored form of the list (stream, memory block and file):
//   offset  size  field
//   0       4     "ZQQ" and a zero byte (readers do not check it)
//   4       2     question count
//   6       4     0
//   10      4     0
//   14      ..    the question records in order
// Readers clear the list first and take all or nothing: data that ends inside the header or a
// record leaves the list empty and gives false.
class TExerQuestionList : public TObject {
public:
    static constexpr uint32_t HeaderSize = 14;

    TExerQuestionList() = default;
    TExerQuestionList(const TExerQuestionList&) = delete;
    TExerQuestionList& operator=(const TExerQuestionList&) = delete;

    int Count() const { return int(FList.size()); }
    TExerQuestionItem* Add(std::unique_ptr<TExerQuestionItem> item); // the list owns it; returns it
    void Delete(int index); // out of range does nothing
    void Clear() { FList.clear(); }
    TExerQuestionItem* GetQuestion(int Index) const; // 0-based; null out of range

    uint32_t GetDataSize() const;
    void SaveToBuffer(TByteWriter& Buf) const;
    QByteArray SaveToBuffer() const;
    bool SaveToStream(QIODevice& f) const;
    bool SaveToFile(const QString& AFile) const;

    // Reads from the reader's position and leaves it after the list (unchanged on failure).
    bool LoadFromBuffer(TByteReader& Buf);
    bool LoadFromBuffer(const uint8_t* Buf, size_t Size);
    bool LoadFromStream(QIODevice& f);
    bool LoadFromFile(const QString& AFile); // false when the file is missing or holds no whole list

private:
    std::vector<std::unique_ptr<TExerQuestionItem>> FList;
};

using TExerQuestionClick = std::function<void(TObject* Sender, TExerQuestionItem* AQues)>;

// Question-set page buffer (little-endian, packed), header 22 bytes (26 in version 3):
//   offset  size  field
//   0       6     "ZQKQE" and a zero (readers also take "ZQE" version 1, "LCKQE" version 2), any case
//   6       4     page picture block size
//   10      4     question picture block size
//   14      2     page item count
//   16      2     button count
//   18      2     page picture sub-image count (0 = one DEX image, else tiled)
//   20      2     page picture scale, nearest whole number (0 reads as 1)
//   22      4     ButtonTextColor (version 3 only)
// then the page picture, the question picture (DEX), the item records, the button records (the
// older form before version 3) and the question list. The header holds no total: readers are
// bounded by the length they are given.
class TExerQuestionerModel : public TExerButtonPage {
public:
    static constexpr int HeaderSize = 22;
    static constexpr int HeaderSizeV3 = 26;

    explicit TExerQuestionerModel(const QRectF& ARegion);
    ~TExerQuestionerModel() override;

    int QuestionCount() const { return FQuestions.Count(); }
    TExerQuestionItem* GetQuestion(int Index) const { return FQuestions.GetQuestion(Index); } // 0-based
    TExerQuestionList& Questions() { return FQuestions; }
    // The question a button's text names (1 to the count), or null.
    TExerQuestionItem* QuestionOf(const TExerPicMatchButton* Button) const;
    TExerPicMatchButton* AddButton(int X, int Y, const QString& AText);
    bool OldVersion() const { return FOldVersion; }

    TDibObject* QuestionDib() const { return FQuesDib.get(); }
    void SetQuestionDib(std::unique_ptr<TDibObject> Value);
    TDEXImage* WrongBitmap() const { return FWrongBitmap; }
    void SetWrongBitmap(TDEXImage* Value);
    const QFont& ButtonFont() const { return FButtonFont; }
    void SetButtonFont(const QFont& Value) { FButtonFont = Value; }
    TColor ButtonTextColor() const { return FButtonTextColor; }
    void SetButtonTextColor(TColor Value) { FButtonTextColor = Value; }
    int QuesDibFrameCount() const;
    void SetQuesDibFrameCount(int Value);

    QByteArray GetQuestionBuffer(uint32_t& DataSize) const;
    bool SetQuestionBuffer(const uint8_t* Buf, size_t Size);

    QByteArray GetDataBuffer(int Quality, uint32_t* DataSize) override;
    bool SetDataBuffer(const uint8_t* Buf, size_t Size) override;
    void DrawControl(TDibCanvas& ACanvas) override;
    bool MouseDown(Qt::KeyboardModifiers Shift, float X, float Y) override;
    uint8_t MouseMove(Qt::KeyboardModifiers Shift, float X, float Y) override;
    bool MouseUp(Qt::KeyboardModifiers Shift, float X, float Y) override;
    void ClearAll() override;
    void Hint() override {}
    void ReDo() override;
    float Done() override;
    void Answer() override;

    TExerQuestionClick OnClick;

private:
    bool ReadBuffer(TByteReader& r, int Version);

    bool FOldVersion = false;
    TExerQuestionList FQuestions;
    std::unique_ptr<TDibObject> FQuesDib;
    TDEXImage* FWrongBitmap = nullptr;
    QFont FButtonFont;
    TColor FButtonTextColor = 0x00FFFFFF;
    uint16_t FFrameCount = 1;
};

} // namespace pimoli
