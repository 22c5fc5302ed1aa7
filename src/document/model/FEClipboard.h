// Copying and pasting parts of a formatted document: a private fragment that keeps fonts,
// paragraph formats and objects, with the same text as plain text beside it.
#pragma once

#include "document/model/FETypes.h"

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>

class QMimeData;

namespace pimoli {

// The private format's name, under which other instances find the fragment.
inline const QString ClipboardFormatName = QStringLiteral("com.kqzfeclipboard");

// Fragment (little-endian, packed), for n units from S:
//   0   23            document header: $0701, 2n + 2, n, font count, paragraph count,
//                     text offset (not read), object count, 0
//   23  84 x fonts    the source's whole font table
//       722 x paras   its whole paragraph table
//       2n + 2        the units, then one zero unit
//       variable      the record of each anchored object that exists, in text order
//       n             the units' format bytes as they are
QByteArray GetClipboardFragment(TEditorInfo& Info, uint32_t S, uint32_t n);
// Fragment and plain text of the selection; null without a selection.
QMimeData* CreateClipboardData(TEditorInfo& Info);
void CopyToClipboard(TEditorInfo& Info);

// Inserts a fragment of Size bytes at the caret and returns the units inserted; 0, nothing
// changed, for a wrong identifier or sizes and counts that disagree with the bytes.
uint32_t InsertDataFrom(TEditorInfo& Info, const uint8_t* Buf, size_t Size);
// The fragment, else the plain text, of Data at the caret; the caret stays.
uint32_t PasteFromMimeData(TEditorInfo& Info, const QMimeData* Data);
uint32_t PasteFromClipboard(TEditorInfo& Info);
bool CanPaste();

} // namespace pimoli
