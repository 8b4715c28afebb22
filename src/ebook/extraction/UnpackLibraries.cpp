/*
 * Ties the generic loader in LoadedModule to the unpack module by passing it kModule. libraries()
 * and loadError() ask the same program-wide holder, so the error belongs to that load.
 */
#include "ebook/extraction/UnpackLibraries.h"

namespace UnpackLibraries {

namespace {

const LoadedModule::Description kModule{kModuleName, kEntryName, kInterfaceVersion, "archive",
                                        "Archives, compiled help books and MOBI books cannot be read.", "UnpackLibraries"};

} // namespace

QStringList searchFolders()
{
    return LoadedModule::searchFolders();
}

Module* loadFrom(const QStringList& folders, QString* error)
{
    // Goes through make with the caller's folders, not through the holder libraries() uses.
    return LoadedModule::make<Module>(folders, kModule, error);
}

Module* libraries()
{
    return LoadedModule::programs<Module>(kModule).module();
}

QString loadError()
{
    return LoadedModule::programs<Module>(kModule).error();
}

Loader::Loader(const QStringList& folders) : LoadedModule::Loader<Module>(folders, kModule)
{
}

} // namespace UnpackLibraries
