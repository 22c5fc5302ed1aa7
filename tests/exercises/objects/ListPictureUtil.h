// Shared pieces of the list box and arranger tests: the list as its content picture shows it,
// where its ink lies, and a table of script properties, each checked by what it does to the list.
#pragma once

#include "../../objects/motion/MotionTestUtil.h"
#include "../models/ExModelsTestUtil.h"
#include "core/XQDibObj.h"
#include "exercises/objects/Listbox.h"

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <vector>

namespace pimoli::test {

// The list as its content picture shows it now (one pixel per unit).
inline QImage ListPicture(TXQObjListBox& L)
{
    L.RefreshContent();
    const QImage* img = L.ContentDib() ? L.ContentDib()->Image() : nullptr;
    return img ? img->copy() : QImage();
}

// Pixels inside R whose colour is within Tolerance of C.
inline int CountNear(const QImage& Img, const QRect& R, QRgb C, int Tolerance = 24)
{
    const QRect r = R.intersected(Img.rect());
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) n += Near(Color(Img, x, y), C, Tolerance) ? 1 : 0;
    return n;
}

// The first and the last column inside R holding ink (a pixel at least half opaque); -1 when none.
inline int FirstInkX(const QImage& Img, const QRect& R)
{
    const QRect r = R.intersected(Img.rect());
    for (int x = r.left(); x <= r.right(); ++x)
        for (int y = r.top(); y <= r.bottom(); ++y)
            if (qAlpha(Img.pixel(x, y)) >= 128) return x;
    return -1;
}
inline int LastInkX(const QImage& Img, const QRect& R)
{
    const QRect r = R.intersected(Img.rect());
    for (int x = r.right(); x >= r.left(); --x)
        for (int y = r.top(); y <= r.bottom(); ++y)
            if (qAlpha(Img.pixel(x, y)) >= 128) return x;
    return -1;
}
inline bool HasInk(const QImage& Img, const QRect& R) { return FirstInkX(Img, R) >= 0; }

// Row k of a list 300 wide whose rows are 44 high, above the line under it, and the part of that
// left of the default indent of 30, where its number is drawn.
inline QRect RowBox(int k) { return QRect(0, 44 * k, 300, 42); }
inline QRect NumberBox(int k) { return QRect(0, 44 * k, 22, 42); }
inline QImage NumberPicture(const QImage& Img, int k) { return Img.copy(NumberBox(k)); }

// Script writes, in order.
struct TWrite {
    uint16_t Id;
    double Value;
    const char* Text = nullptr;
};
inline std::function<void(TXQObjListBox&)> Writes(std::initializer_list<TWrite> List)
{
    return [list = std::vector<TWrite>(List)](TXQObjListBox& L) {
        for (const TWrite& w : list) L.SetValue(w.Id, w.Value, w.Text ? QString::fromUtf8(w.Text) : QString(), nullptr);
    };
}

// One row of a property table. Two lists are made alike and given Before; the property is written
// to the first only, then both are given After. The first must read Read back, and Check gets both
// with their pictures: it looks for what the write changed. Rows whose point is the value read back
// (a clamp, a rounding, a read-only property) have no Check.
struct TEffectRow {
    uint16_t Id;
    double Write, Read;
    std::function<void(TXQObjListBox&)> Before = {}, After = {};
    std::function<void(TXQObjListBox& With, TXQObjListBox& Without, const QImage& WithPic, const QImage& WithoutPic)>
        Check = {};
};

template <class F> void ExpectEffects(F Make, const std::vector<TEffectRow>& Rows)
{
    for (size_t i = 0; i < Rows.size(); ++i) {
        const TEffectRow& r = Rows[i];
        SCOPED_TRACE(::testing::Message() << "row " << i << ": property " << r.Id << " := " << r.Write);
        TXQObjListBox* with = Make();
        TXQObjListBox* without = Make();
        for (TXQObjListBox* l : {with, without})
            if (r.Before) r.Before(*l);
        with->SetValue(r.Id, r.Write, QString(), nullptr);
        for (TXQObjListBox* l : {with, without})
            if (r.After) r.After(*l);
        EXPECT_EQ(ReadNumber(with, r.Id), r.Read);
        if (r.Check) r.Check(*with, *without, ListPicture(*with), ListPicture(*without));
    }
}

} // namespace pimoli::test
