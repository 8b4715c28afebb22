#include "ebook/extraction/UnpackLibraries.h"

namespace UnpackLibraries {

namespace {

const QString kWhat = QStringLiteral("archive");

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

Module* libraries()
{
    return programLoader().module();
}

QString loadError()
{
    return programLoader().error();
}

Loader::Loader(const QStringList& folders)
    : Once(QStringLiteral("Archives, compiled help books and MOBI books cannot be read."), QStringLiteral("UnpackLibraries"),
           [folders](QString* error) { return loadFrom(folders, error); })
{
}

} // namespace UnpackLibraries
