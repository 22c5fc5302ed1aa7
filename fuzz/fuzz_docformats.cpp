// The character-format and paragraph-format tables of a document from outside bytes, as the
// document reader and the clipboard reader hand them over, then used.
//
// Input: u16 font count, u16 paragraph count, then the font records and the paragraph records
// (84 and 722 bytes each); the counts may claim more than the data holds.
#include "FuzzCommon.h"

#include "document/model/FEBuffer.h"
#include "document/model/FEFonts.h"
#include "document/model/FEParas.h"
#include "document/model/FEText.h"
#include "document/model/FETypes.h"

#include <QImage>
#include <QPainter>
#include <QtEndian>

using namespace pimoli;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    fuzz::EnsureApplication();
    if (Size < 4) return 0;
    const uint16_t fonts = qFromLittleEndian<uint16_t>(Data);
    const uint16_t paras = qFromLittleEndian<uint16_t>(Data + 2);
    TEditorInfo info(nullptr, QRectF(0, 0, 300, 200));
    info.eiScale = 1;
    const int64_t afterFonts = info.eiFonts->LoadFrom(Data, 4, fonts, int64_t(Size));
    info.eiParas->LoadFrom(Data, afterFonts, paras, int64_t(Size));

    // The same blocks through the stream readers.
    fuzz::TInputDevice in(Data, Size);
    in.Device().seek(4);
    TEditorInfo streamed(nullptr, QRectF(0, 0, 300, 200));
    streamed.eiFonts->Read(in.Device(), uint16_t(std::min<int>(fonts, 200)), 0);
    streamed.eiParas->Read(in.Device(), uint16_t(std::min<int>(paras, 200)), 0);

    // A text whose bytes name every entry and some past the tables.
    const QString text = QStringLiteral("ab c\r\nd\x01" "e f\r\ng");
    info.eiBuffers->InsertChar(reinterpret_cast<const char16_t*>(text.utf16()), 0, uint32_t(text.size()), 0);
    uint8_t* bytes = info.eiBuffers->FormatData();
    for (uint32_t i = 0; i <= info.TextLength(); ++i) bytes[i] = Data[(4 + i) % Size];

    QImage img(64, 48, QImage::Format_ARGB32_Premultiplied);
    img.fill(0);
    QPainter p(&img);
    for (int i = 0; i < info.eiFonts->Count() && i < 8; ++i) {
        TFontItem* f = info.eiFonts->GetFormatItem(i);
        (void)f->Description();
        auto back = TFontItem::InitFromText(f->ToText());
        (void)back;
        f->CurrentUnderline = uint8_t(f->Format().ftUnderline);
        f->TextWidth(text.constData(), int(text.size()));
        f->TextOut(p, 2, 10, text.constData(), int(text.size()));
        f->DrawLeader(p, 0, 40, 20, uint8_t(i % 4));
        f->DrawText(&p, QRectF(0, 0, 30, 20), text.constData(), int(text.size()), uint8_t(i % 4));
    }
    for (uint32_t at = 0; at <= info.TextLength(); ++at) {
        TParagraphItem* item = info.eiParas->GetParaInfo(at, at == 0);
        info.eiParas->GetPrevParaIndex(at);
        info.eiParas->GetNextParaIndex(at);
        if (at < 3) {
            (void)item->EnglishDescription();
            item->DrawParaBorder(p);
            item->PreviewPara(p, QRect(0, 0, 60, 40), 300);
            if (item->Format().ptBullet.blPresent) item->DrawBullet(p, 0, info.eiCurrentLine);
        }
    }
    info.eiFonts->RemoveSames();
    info.eiParas->RemoveSames();
    SetTextJustification(0, 0, 1);
    return 0;
}
