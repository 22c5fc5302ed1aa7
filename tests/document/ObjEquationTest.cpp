// Embedded equation: header sizes, stored form, copies, the cached picture and the font hook.
#include "PackedValue.h"
#include "ObjFixture.h"

#include "canvas/EQText.h"
#include "document/model/FEFonts.h"
#include "document/model/FEObjEquation.h"
#include "document/model/FEObjects.h"

#include <gtest/gtest.h>
#include <cmath>

namespace pimoli {
namespace {

using test::Bytes;
using test::Canvas;
using test::Data;
using test::InkOf;
using test::THostInfo;

std::unique_ptr<TEquation> Eq(const QString& Text)
{
    auto eq = std::make_unique<TEquation>();
    // One simple expression is the smallest equation with something to measure and draw, and its
    // width follows the length of Text.
    eq->Add(std::make_unique<TEQSimpleExpression>(Text));
    return eq;
}

QFont Font(const char* Face = "DejaVu Sans", int Points = 14)
{
    QFont f(QString::fromLatin1(Face));
    // Set in points and not pixels, because the stored form carries points: the font hook test
    // reads this 14 back as ftHeight.
    f.setPointSize(Points);
    return f;
}

TEST(EquationObj, HeaderSizesRoundAndNeverWrap)
{
    // Halves round to even, and the height above the line then loses 1 without going below 0: 12.5
    // gives 12 - 1 = 11, 13.5 gives 14 - 1 = 13, and 0.4 gives 0. Width and the part below are
    // only rounded, so 4.5 gives 4.
    struct { float w, above, below; uint16_t W, H, B; } cases[] = {
        {40.4f, 12.5f, 4.5f, 40, 11, 4}, {10.6f, 13.5f, 0.0f, 11, 13, 0}, {1.0f, 0.4f, 2.0f, 1, 0, 2},
        {1.0f, 0.0f, 0.0f, 1, 0, 0},
        // Extents no header holds: held to its 16-bit range, NaN giving 0.
        {6e9f, 6e9f, 6e9f, 65535, 65535, 65535}, {-1e30f, -1e30f, -1e30f, 0, 0, 0},
        {std::nanf(""), std::nanf(""), std::nanf(""), 0, 0, 0},
    };
    for (auto c : cases) {
        // Left unset on purpose of the check: SizesOf has to write all three results, for NaN too.
        uint16_t W, H, B;
        TFEEquationObj::SizesOf(c.w, c.above, c.below, W, H, B);
        EXPECT_EQ(W, c.W);
        EXPECT_EQ(H, c.H) << c.above;
        EXPECT_EQ(B, c.B);
    }
}

TEST(EquationObj, StoredFormRoundTripsByteExact)
{
    THostInfo info;
    TFEEquationObj e(&info, 3, Eq("x+1"), Font());
    ASSERT_NE(e.Equation(), nullptr);
    EXPECT_EQ(test::Val(e.ObjectInfo().oiStyle), osEquation);
    EXPECT_GT(test::Val(e.ObjectInfo().oiWidth), 10);
    // Sizes nest: 200 bytes of header, then the equation, which is itself 136 bytes plus its
    // expression objects.
    EXPECT_EQ(e.GetDataSize(), 200 + e.Equation()->GetSize());
    EXPECT_EQ(e.Equation()->GetSize(), 136 + e.Equation()->GetObjectSize());
    const QByteArray b = Bytes(e);
    uint64_t used = 0;
    auto back = TEditorObjects::CreateObjectFrom(&info, Data(b), uint64_t(b.size()), 0, used);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(used, uint64_t(b.size()));
    EXPECT_EQ(back->GetDataSize(), e.GetDataSize());
    EXPECT_EQ(Bytes(*back), b);
    // Steps of five still cut inside the header, the font and the expression data, and each cut
    // has to give no object.
    for (qsizetype n = 0; n < b.size(); n += 5)
        EXPECT_EQ(TEditorObjects::CreateObjectFrom(&info, Data(b), uint64_t(n), 0, used), nullptr) << n;
}

TEST(EquationObj, CopiesGoThroughTheTextFormAndNonEquationsGiveNone)
{
    THostInfo info;
    TFEEquationObj e(&info, 3, Eq("y"), Font());
    auto c = TEditorObjects::CopyObject(&info, 5, e);
    ASSERT_NE(c, nullptr);
    auto* ce = static_cast<TFEEquationObj*>(c.get());
    ASSERT_NE(ce->Equation(), nullptr);
    // The copy must own an equation of its own; a shared pointer would tie the two objects'
    // lifetimes together.
    EXPECT_NE(ce->Equation(), e.Equation());
    EXPECT_EQ(Bytes(*c).mid(200), Bytes(e).mid(200));

    TObjectInfo h = test::Header(osEquation);
    const QByteArray bare(reinterpret_cast<const char*>(&h), sizeof h);
    uint64_t used = 0;
    // A header of equation style with nothing behind it still loads. It becomes an object 10 wide
    // that stores just its header again and draws nothing.
    auto none = TEditorObjects::CreateObjectFrom(&info, Data(bare), 200, 0, used);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(test::Val(none->ObjectInfo().oiWidth), 10);
    EXPECT_EQ(none->GetDataSize(), 200u);
    QImage img = Canvas(20, 20);
    {
        QPainter p(&img);
        none->DrawObject(&p, 0, 10, false);
    }
    EXPECT_FALSE(InkOf(img).any());
}

TEST(EquationObj, ResetEquationDropsTheOldPicture)
{
    THostInfo info;
    TFEEquationObj e(&info, 1, Eq("1"), Font());
    QImage img = Canvas(300, 60);
    {
        QPainter p(&img);
        e.DrawObject(&p, 0, 30, false);
    }
    ASSERT_NE(e.CachedPicture(), nullptr);
    // Kept as a number, because the cached picture is dropped by ResetEquation and must not be
    // read after it.
    const int narrow = e.CachedPicture()->width();
    EXPECT_TRUE(InkOf(img).any());
    const auto wide = Eq("1234567890");
    e.ResetEquation(wide.get(), Font());
    // Resetting only drops the picture; the next DrawObject builds the new one.
    EXPECT_EQ(e.CachedPicture(), nullptr);
    QImage img2 = Canvas(300, 60);
    {
        QPainter p(&img2);
        e.DrawObject(&p, 0, 30, false);
    }
    ASSERT_NE(e.CachedPicture(), nullptr);
    // Ten digits against one, so more than three times the width is a loose bound that still rules
    // out the old picture.
    EXPECT_GT(e.CachedPicture()->width(), 3 * narrow);
    EXPECT_GT(InkOf(img2).right, InkOf(img).right + 20);
}

TEST(EquationObj, FontHookRenamesTheLoadedFace)
{
    THostInfo info;
    TFEEquationObj e(&info, 1, Eq("z"), Font("DejaVu Sans", 14));
    const QByteArray b = Bytes(e);
    int calls = 0;
    // Installed after the bytes were taken, so the source object keeps its own face and size.
    // Loading calls the hook once, with no font item, and what it writes into the format is what
    // the new object uses.
    info.eiFonts->SetOnCreateFont([&](QWidget*, TCharFormat* f, TFontItem* item) {
        ++calls;
        EXPECT_EQ(item, nullptr);
        EXPECT_EQ(test::Val(f->ftHeight), 14);
        StringToAnsiField(QStringLiteral("DejaVu Serif"), f->ftFaceName);
        f->ftHeight = 20;
    });
    uint64_t used = 0;
    auto back = TEditorObjects::CreateObjectFrom(&info, Data(b), uint64_t(b.size()), 0, used);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(calls, 1);
    auto* be = static_cast<TFEEquationObj*>(back.get());
    EXPECT_EQ(AnsiBufferToString(be->FontID().ftFaceName), "DejaVu Serif");
    EXPECT_EQ(test::Val(be->FontID().ftSize), 20);
    EXPECT_GT(test::Val(be->ObjectInfo().oiWidth), test::Val(e.ObjectInfo().oiWidth));
    TFontID saved;
    const QByteArray again = Bytes(*back);
    // The font record sits right behind the 200-byte header. Copying it out avoids alignment
    // trouble and shows that the changed face is also what gets saved.
    std::memcpy(&saved, again.constData() + 200, sizeof saved);
    EXPECT_EQ(AnsiBufferToString(saved.ftFaceName), "DejaVu Serif");
}

} // namespace
} // namespace pimoli
