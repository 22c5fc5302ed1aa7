// Embedded objects of a document: for now only the table the state owns and empties.
#pragma once

#include "document/model/FETypes.h"

namespace pimoli {

class TEditorObjects {
public:
    explicit TEditorObjects(TEditorInfo* AInfo) : FEditorInfo(AInfo) {}

    TEditorInfo* EditorInfo() const { return FEditorInfo; }
    int Count() const { return 0; }
    void Clear() {}

private:
    TEditorInfo* FEditorInfo;
};

} // namespace pimoli
