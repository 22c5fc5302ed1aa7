// The demo's story document: a short Vietnamese story about a kitten with a picture of her and a
// small sum, written with the document writers as Data/Story.kdoc. The kitten's hello is the
// page's speaker beside the document, whose objects take no taps.
#include "DemoScenes.h"

#include "canvas/EQScript.h"
#include "canvas/EQText.h"
#include "canvas/Equation.h"
#include "document/model/FEDocFile.h"
#include "document/model/FEMarkup.h"
#include "document/model/FEObjEquation.h"
#include "document/model/FEObjPicture.h"
#include "document/model/FEFonts.h"
#include "document/model/FEObjects.h"
#include "document/model/FETypes.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

namespace pimoli::demo {

namespace {

// A kitten's face, 160 x 130, as PNG bytes.
QByteArray KittenPicture()
{
    QImage img(160, 130, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    {
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor fur(245, 170, 80), ink(90, 50, 20);
        p.setPen(QPen(ink, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(fur);
        for (int side : {-1, 1}) {
            QPainterPath ear;
            ear.moveTo(80 + side * 20, 38);
            ear.lineTo(80 + side * 56, 6);
            ear.lineTo(80 + side * 54, 58);
            ear.closeSubpath();
            p.drawPath(ear);
        }
        p.drawEllipse(QRectF(22, 26, 116, 98));
        p.setBrush(ink);
        p.drawEllipse(QRectF(52, 58, 14, 18));
        p.drawEllipse(QRectF(94, 58, 14, 18));
        p.setBrush(QColor(240, 110, 130));
        p.drawEllipse(QRectF(73, 82, 14, 10));
        p.setBrush(Qt::NoBrush);
        for (int side : {-1, 1}) {
            p.drawLine(QPointF(80 + side * 18, 92), QPointF(80 + side * 58, 84));
            p.drawLine(QPointF(80 + side * 18, 98), QPointF(80 + side * 58, 102));
        }
    }
    QByteArray png;
    QBuffer buf(&png);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return png;
}

// "2 + 3 = 5" with the sum's answer set as a superscript-free row of text runs.
std::unique_ptr<TEquation> SumEquation()
{
    auto eq = std::make_unique<TEquation>();
    eq->Add(std::make_unique<TEQSimpleExpression>(QStringLiteral("2 + 3 = 5")));
    return eq;
}

} // namespace

bool WriteStoryDocument(const QString& DataFolder, QString& Error)
{
    TEditorInfo doc(nullptr, QRectF(0, 0, 600, 400));
    // A face the project installs that holds every Vietnamese letter, so that no marked letter
    // falls back to another face.
    TCharFormat face = doc.eiFonts->GetFormatItem(0)->Format();
    StringToAnsiField(QString::fromLatin1(StoryFace), face.ftFaceName);
    doc.eiFonts->SetDefaultFormat(&face);
    // Paragraph bytes: format 0, alignment 1 (centred) for the title and the picture.
    SetFormatText(*doc.eiBuffers,
                  QStringLiteral("<f0>Mèo con đi học<p0:1><j1><p0:1>"
                                 "Sáng nay mèo con dậy sớm, rửa mặt rồi đi học cùng các bạn.<p0:0>"
                                 "Ở lớp, cô giáo dạy mèo con đếm: <j3> Mèo con đếm đúng rồi!<p0:0>"
                                 "Mèo con chào các bạn!<e0:0>"));
    const QByteArray picture = KittenPicture();
    doc.eiObjects->Add(std::make_unique<TImageObj>(&doc, 1, nullptr, picture.constData(), uint32_t(picture.size())));
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSize(14);
    doc.eiObjects->Add(std::make_unique<TFEEquationObj>(&doc, 3, SumEquation(), font));

    const QString name = QDir(DataFolder).filePath(QString::fromLatin1(StoryDocumentFile));
    QFile file(name);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || !SaveToStream(doc, &file)) {
        Error = QStringLiteral("cannot write %1").arg(name);
        return false;
    }
    return true;
}

} // namespace pimoli::demo
