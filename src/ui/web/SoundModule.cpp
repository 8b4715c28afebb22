/*
 * Ties the generic module loader to one description, so that a load from given folders, the
 * program's shared player and its error text all refer to the same module and interface version.
 */
#include "ui/web/SoundModule.h"

#include "core/LoadedModule.h"

namespace SoundModule {

namespace {

const LoadedModule::Description kModule{kModuleName, kEntryName, kInterfaceVersion, "sound",
                                        "Sounds cannot be played.", "SoundModule"};

} // namespace

Player* loadFrom(const QStringList& folders, QString* error)
{
    return LoadedModule::make<Player>(folders, kModule, error);
}

Player* player()
{
    return LoadedModule::programs<Player>(kModule).module();
}

QString loadError()
{
    return LoadedModule::programs<Player>(kModule).error();
}

} // namespace SoundModule
