// The documents' shared pictures.
#include "document/model/FEResources.h"

#include <QCoreApplication>

namespace pimoli {

namespace {

// FEPublicResources builds the shared picture lists on first use, as children of one module, and
// hands out that same module until its destructor clears the pointer.
TFEPublicResources* Shared = nullptr;

} // namespace

TFEPublicResources::TFEPublicResources(QObject* AOwner)
    : QObject(AOwner),
      dexSpeaker(NewResourceImage(this, &feresourcedata::Speaker, 2)),
      dexTools(NewResourceImage(this, nullptr, 46)),
      dexIDs(NewResourceImage(this, nullptr, 2)),
      dexIndents(NewResourceImage(this, nullptr, 3)),
      dexTabs(NewResourceImage(this, nullptr, 5)),
      dexSwitch(NewResourceImage(this, nullptr, 2))
{
}

TFEPublicResources::~TFEPublicResources()
{
    // An instance made separately by its own constructor must leave the shared pointer alone.
    if (Shared == this) Shared = nullptr;
}

TFEPublicResources* FEPublicResources()
{
    if (!Shared) Shared = new TFEPublicResources(QCoreApplication::instance());
    return Shared;
}

} // namespace pimoli
