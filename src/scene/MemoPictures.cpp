// Pictures kept in database memos.
#include "scene/MemoPictures.h"

#include "core/XQDibObj.h"
#include "database/ODFFile.h"

#include <QImage>

namespace pimoli {

namespace {

// Turns a picture kept in a memo field into a TDibObject: the field and its style are checked
// before the memo is read, the style then picks one of three decoders, and every failure on the
// way ends in a null result.
constexpr uint8_t MemoBitmap = 3, MemoJpeg = 5, MemoDex = 9, MemoPng = 12;

} // namespace

std::unique_ptr<TDibObject> ReadMemoPicture(const TODFFile* ODF, const QString& AName)
{
    if (!ODF) return nullptr;
    const TStructItem* field = ODF->GetStructOfName(AName);
    if (!field || field->FieldType() != ftMemo) return nullptr;
    const uint8_t style = ODF->GetFm(AName).mfStyle;
    if (style != MemoBitmap && style != MemoJpeg && style != MemoDex && style != MemoPng) return nullptr;
    const QByteArray data = ODF->ReadFromMemo(AName);
    if (data.isEmpty()) return nullptr;

    auto dib = std::make_unique<TDibObject>(true);
    bool ok = false;
    switch (style) {
    case MemoBitmap:
        ok = dib->AssignDib(reinterpret_cast<const uint8_t*>(data.constData()), size_t(data.size()));
        break;
    case MemoDex:
        ok = dib->LoadFromBytes(data);
        break;
    // JPEG and PNG share this branch. loadFromData gets no format name and so detects the codec
    // from the bytes: PNG data stored under style 5 still decodes.
    default: {
        auto image = std::make_unique<QImage>();
        if (image->loadFromData(data) && !image->isNull()) {
            dib->AssignBitmap(image.release(), true);
            ok = true;
        }
        break;
    }
    }
    if (!ok || dib->IsEmpty()) return nullptr;
    return dib;
}

} // namespace pimoli
