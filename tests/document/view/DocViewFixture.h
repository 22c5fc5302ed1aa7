// A document view over the fixed-width test layout (characters 10 wide, lines 20 high), sized
// and laid out as a hidden view of a scene is, with its events counted.
#pragma once

#include "LayoutFixture.h"
#include "document/model/FEBuffer.h"
#include "document/model/FELines.h"
#include "document/model/FEParas.h"
#include "document/view/DocView.h"

#include <QImage>
#include <QPainter>
#include <memory>

namespace pimoli::test {

// Measures like TFixedLayout and counts every character the layout measures, so that a test can
// tell whether anything was laid out.
class TCountingLayout : public TFixedLayout {
public:
    using TFixedLayout::TFixedLayout;
    int64_t Measures = 0;

protected:
    float CharWidth(uint8_t Format, QChar Ch) override
    {
        ++Measures;
        return TFixedLayout::CharWidth(Format, Ch);
    }
};

struct TViewDoc {
    std::unique_ptr<TDocumentView> View = std::make_unique<TDocumentView>();
    TCountingLayout* Layout = nullptr;
    int Repaints = 0;

    // FontMeasures: the layout measures with the document's own fonts, as drawing does.
    TViewDoc(int W, int H, float Scale = 1, bool FontMeasures = false)
    {
        if (!FontMeasures) {
            auto layout = std::make_unique<TCountingLayout>(View->Engine());
            Layout = layout.get();
            View->Engine()->SetLineLayout(std::move(layout));
        }
        View->Engine()->eiScale = Scale;
        View->OnDocRepaint = [this](TObject*) { ++Repaints; };
        Resize(W, H);
    }
    TDocumentView& V() const { return *View; }
    TEditorLines& Lines() const { return *View->Engine()->eiLines; }

    // Placed as a scene places its hidden view, which is told of no resize.
    void Resize(int W, int H) { View->SetBounds(QRect(0, 0, W, H)); }
    // Count paragraphs of one short line each (20 units high), laid out.
    void SetLines(int Count)
    {
        QString text;
        for (int i = 0; i < Count; ++i) text += (i ? QStringLiteral("\r\nab") : QStringLiteral("ab"));
        Append(*View->Engine()->eiBuffers, text);
        View->Refresh();
    }
    // Paragraph i gets the shading of Colours[i % n]; then a fresh layout.
    void ShadeParagraphs(const std::vector<TColor>& Colours)
    {
        TEditorInfo& info = *View->Engine();
        std::vector<int> ids;
        for (TColor c : Colours) {
            TParaFormat p = TParagraphItem::DefaultFormat();
            p.ptShading = c;
            auto item = TParagraphItem::InitFrom(p);
            item->EditorInfo = &info;
            info.eiParas->List.push_back(std::move(item));
            ids.push_back(info.eiParas->Count() - 1);
        }
        TEditorBuffer& b = *info.eiBuffers;
        size_t para = 0;
        for (uint32_t i = 0; i <= b.TextLength(); ++i) {
            const char16_t c = b.TextBuffer()[i];
            if (c == chCR || c == chNull) b.FormatData()[i] = uint8_t(ids[para++ % ids.size()]);
        }
        View->Refresh();
    }
    QImage Paint() const
    {
        QImage img(View->width(), View->height(), QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::white);
        QPainter p(&img);
        View->Paint(p);
        return img;
    }
};

} // namespace pimoli::test
