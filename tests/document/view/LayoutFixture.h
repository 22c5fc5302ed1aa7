// Line layout over a fixed-width test font: every character 10 wide, fonts 20 high with a
// baseline of 15; fake embedded objects; and a whole-document pass that fills a line table.
#pragma once

#include "document/DocFixture.h"
#include "document/model/FEBuffer.h"
#include "document/model/FELines.h"
#include "document/model/FEParas.h"
#include "document/view/FELayout.h"

#include <memory>
#include <vector>

namespace pimoli::test {

class TFixedLayout : public TLineLayout {
public:
    using TLineLayout::TLineLayout;

protected:
    float CharWidth(uint8_t, QChar) override { return 10; }
    float FontHeight(uint8_t) override { return 20; }
    float FontBaseline(uint8_t) override { return 15; }
};

struct TFakeObject : TLayoutObject {
    float W = 0, H = 0, Below = 0;
    int32_t Pos = 0;
    bool Right = false, Floated = false;
    int FitCalls = 0;
    double FitX = 0;
    float FitW = 0, FitH = 0;
    float Width() const override { return W; }
    float Height() const override { return H; }
    float BelowHeight() const override { return Below; }
    int32_t Position() const override { return Pos; }
    bool RightFloated() const override { return Right; }
    bool IsWrappedAt(int32_t AbsY, int32_t AHeight) const override
    {
        const int32_t h = AHeight == 0 ? 16 : AHeight;
        return Floated && AbsY < Pos + int32_t(H) && Pos < AbsY + h;
    }
    void Fit(double X, float AWidth, float AHeight) override
    {
        ++FitCalls;
        FitX = X, FitW = AWidth, FitH = AHeight;
    }
};

struct TFakeObjects : TLayoutObjects {
    std::vector<std::pair<uint8_t, TFakeObject*>> Items;
    int Count() const override { return int(Items.size()); }
    TLayoutObject* GetObject(int Index) const override { return Items[size_t(Index)].second; }
    TLayoutObject* ObjectOfID(uint8_t ID) const override
    {
        for (auto [id, obj] : Items)
            if (id == ID) return obj;
        return nullptr;
    }
};

// A one-paragraph document whose text room (bounds less the 5-unit margins) is Room wide.
inline std::unique_ptr<TEditorInfo> RoomDoc(const QString& Text, int Room)
{
    auto info = std::make_unique<TEditorInfo>(nullptr, QRectF(0, 0, Room + 10, 1000));
    if (!Text.isEmpty()) Append(*info->eiBuffers, Text);
    return info;
}

// Gives every paragraph of the document the format P.
inline void SetAllParas(TEditorInfo& Info, const TParaFormat& P)
{
    // A new entry always: equal-format matching ignores the alignment.
    auto item = TParagraphItem::InitFrom(P);
    item->EditorInfo = &Info;
    Info.eiParas->List.push_back(std::move(item));
    const int id = Info.eiParas->Count() - 1;
    TEditorBuffer& b = *Info.eiBuffers;
    for (uint32_t i = 0; i <= b.TextLength(); ++i) {
        const char16_t c = b.TextBuffer()[i];
        if (c == chCR || c == chNull) b.FormatData()[i] = uint8_t(id);
    }
}

struct TLaidLine {
    uint32_t Start;
    uint16_t Length, Width;
    uint32_t Next;
    bool operator==(const TLaidLine&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const TLaidLine& l)
{
    return os << "{" << l.Start << "," << l.Length << "," << l.Width << "," << l.Next << "}";
}

// Lays the whole document out line by line into its line table, as the engine's pass does.
inline std::vector<TLaidLine> LayoutAll(TLineLayout& Layout)
{
    TEditorInfo& info = *Layout.Info();
    TEditorLines& lines = *info.eiLines;
    lines.Clear();
    info.eiCurrentLine = {};
    info.eiCurrentLine.tmBreakPara = true;
    std::vector<TLaidLine> out;
    TParagraphItem* para = nullptr;
    uint32_t idx = 0;
    int32_t y = 0;
    for (int guard = 0; guard < 1000; ++guard) {
        Layout.GetLineParaInfo(idx, para);
        Layout.LayoutLine(y, idx, para);
        const TLineInfo& l = info.eiCurrentLine;
        out.push_back({idx, l.tmLength, l.tmWidth, l.tmIndex});
        lines.Add(TLineItem::CreateFrom(idx, l));
        y += lines.GetItems(lines.Count() - 1)->Height();
        if (l.tmEndOfDoc) break;
        idx = l.tmIndex;
    }
    lines.UpdateYPosOfLines();
    Layout.StoreAllLinesInformation(lines);
    return out;
}

// A document laid out whole with the fixed-width font.
struct TLaidDoc {
    std::unique_ptr<TEditorInfo> Doc;
    std::unique_ptr<TFixedLayout> Layout;
    TEditorLines& Lines() const { return *Doc->eiLines; }
};

inline TLaidDoc LaidOut(const QString& Text, int Room)
{
    TLaidDoc d{RoomDoc(Text, Room), nullptr};
    d.Layout = std::make_unique<TFixedLayout>(d.Doc.get());
    LayoutAll(*d.Layout);
    return d;
}

} // namespace pimoli::test
