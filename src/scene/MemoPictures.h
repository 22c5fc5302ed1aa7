// Pictures kept in database memos, as the scene and the script handle table read them.
#pragma once

#include <QString>
#include <memory>

namespace pimoli {

class TDibObject;
class TODFFile;

// The picture in memo field AName of the file's current record, by the memo's style: 3 a Windows
// DIB without file header, 5 JPEG and 12 PNG through the image codecs, 9 DEX. None for no file,
// a missing or non-memo field, an empty memo, another style or data that does not decode.
std::unique_ptr<TDibObject> ReadMemoPicture(const TODFFile* ODF, const QString& AName);

} // namespace pimoli
