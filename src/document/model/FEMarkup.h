// Markup text of a document: the text with its format bytes written as tags, the form in which
// documents store their text and in which a whole document travels as one string.
#pragma once

#include "document/model/FEBuffer.h"

#include <QString>
#include <cstdint>

namespace pimoli {

// Tags (N, A, B decimal):
//   <fN>     ordinary characters from here on get format byte N
//   <pA:B>   paragraph break: CR with byte A, LF with byte B
//   <eA:B>   end of the text with its two bytes
//   <jN>     object anchor with object ID N
//   </>  <\> a literal "<" and ">"
//   <o...>   an object in its text form, <h...> a link in its text form (whole-document form only);
//            "<" and ">" inside them are written as </> and <\>, so a name or target holding
//            ">" survives, and a text form without them reads as before.

// The markup of the text through its end tag; empty for an empty document.
QString GetMarkupText(const TEditorBuffer& Buffer);
// Reads markup into the buffer from index 0, within the capacity the caller has given it; object
// and link tags go to the owning document's tables. Never grows the buffer.
void ParseMarkupText(TEditorBuffer& Buffer, const QString& Markup);
// Units the markup needs: what the whole-document setter sizes the buffer with.
uint32_t MarkupUnitCount(const QString& Markup);

// The whole document as one string: the markup, then each object's and each link's text form.
QString GetFormatText(const TEditorBuffer& Buffer);
// Replaces the text by the markup's; the object and link tables are not emptied first.
void SetFormatText(TEditorBuffer& Buffer, const QString& Markup);

// The escaped content of an <o> or <h> tag and its reading back.
QString EscapeTagText(const QString& Text);

} // namespace pimoli
