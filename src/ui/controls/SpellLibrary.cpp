/*
 * Passes one description of the spelling module to the shared LoadedModule code, which does the
 * searching, loading and error keeping; library() and loadError() both go through
 * programs<Module>(kModule), so the error belongs to the load that library() answers from.
 */
#include "ui/controls/SpellLibrary.h"

namespace SpellLibrary {

namespace {

const LoadedModule::Description kModule{kModuleName, kEntryName, kInterfaceVersion, "spelling",
                                        "Spelling cannot be checked.", "SpellLibrary"};

} // namespace

QStringList searchFolders()
{
    return LoadedModule::searchFolders();
}

Module* loadFrom(const QStringList& folders, QString* error)
{
    return LoadedModule::make<Module>(folders, kModule, error);
}

Module* library()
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

} // namespace SpellLibrary
