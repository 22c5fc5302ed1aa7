// Document blocks shown by a document view: loaded, laid out, painted, placed at a second size,
// scrolled and painted again, in the mode and at the sizes that the input's last bytes pick. The loader ignores bytes after
// the block, so the same bytes are the end of the document and the view's steering.
#include "FuzzCommon.h"

#include "document/view/DocView.h"

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QResizeEvent>

using namespace pimoli;

namespace {

// Byte I from the end (0 = the last); 0 past the start.
uint8_t Tail(const uint8_t* Data, size_t Size, size_t I) { return I < Size ? Data[Size - 1 - I] : 0; }

void Paint(TDocumentView& View)
{
    QImage img(View.size(), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::white);
    QPainter p(&img);
    View.Paint(p);
}

// One scroll step of the kind the byte names, in any mode.
void Step(TDocumentView& View, uint8_t B)
{
    switch (B & 3) {
    case 0: View.MouseWheel(B & 4 ? 120 : -120); break;
    case 1: View.KeyDown(B & 4 ? Qt::Key_PageDown : Qt::Key_PageUp, false); break;
    case 2: View.KeyDown(B & 4 ? Qt::Key_End : Qt::Key_Home, false); break;
    default:
        if (View.UsingFixColumnWidth()) View.FixColumnWidthScrollTo(int32_t(B >> 2) * 37);
        else View.SetOriginY(View.Viewport().y() + (int32_t(B >> 2) - 32) * 53);
        break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    fuzz::EnsureApplication();
    // Its own copy, so that a read past the input is seen.
    const QByteArray input(reinterpret_cast<const char*>(Data), qsizetype(Size));
    const auto* bytes = reinterpret_cast<const uint8_t*>(input.constData());

    const uint8_t shape = Tail(bytes, Size, 0);
    static const int heights[] = {16, 40, 120, 300};
    static const int widths[] = {120, 260, 400, 640};
    const int w = widths[shape & 3], h = heights[(shape >> 2) & 3];

    TDocumentView view;
    const QSize old = view.size();
    view.resize(w, h);
    QResizeEvent resized(QSize(w, h), old);
    QCoreApplication::sendEvent(&view, &resized);
    if (!view.SetData(bytes, Size)) return 0;
    Paint(view);

    switch ((shape >> 4) & 3) {
    case 1: view.SetViewByPage(true); break;
    case 2: view.SetFixColumnWidth(200 + (shape >> 6) * 60); break;
    case 3: view.SetColumns(1 + (shape >> 6)); break;
    default: break;
    }
    Paint(view);
    // Placed again as a host places its hidden view, wider than a picture may be included.
    static const int wider[] = {100, 330, 900, 5000};
    const uint8_t again = Tail(bytes, Size, 5);
    view.SetBounds(QRect(0, 0, wider[again & 3], heights[(again >> 2) & 3]));
    Paint(view);
    for (size_t i = 1; i <= 4; ++i) {
        Step(view, Tail(bytes, Size, i));
        Paint(view);
    }
    (void)view.RenderToBitmap();
    return 0;
}
