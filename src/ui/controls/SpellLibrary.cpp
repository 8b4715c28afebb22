#include "ui/controls/SpellLibrary.h"

namespace SpellLibrary {

namespace {

const QString kWhat = QStringLiteral("spelling");

Loader& programLoader()
{
    static Loader loader(searchFolders());
    return loader;
}

} // namespace

QStringList searchFolders()
{
    return LoadedModule::searchFolders();
}

Module* loadFrom(const QStringList& folders, QString* error)
{
    return LoadedModule::make<Module>(folders, kModuleName, kEntryName, kInterfaceVersion, kWhat, error);
}

Module* library()
{
    return programLoader().module();
}

QString loadError()
{
    return programLoader().error();
}

Loader::Loader(const QStringList& folders)
    : Once(QStringLiteral("Spelling cannot be checked."), QStringLiteral("SpellLibrary"),
           [folders](QString* error) { return loadFrom(folders, error); })
{
}

} // namespace SpellLibrary
