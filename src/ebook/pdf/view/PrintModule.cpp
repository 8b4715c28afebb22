/*
 * Passes one description of the print module to LoadedModule's templates, so that every way of
 * loading it, and the query for the load error, speak of the same file, entry and interface
 * version.
 */
#include "ebook/pdf/view/PrintModule.h"

namespace PrintModule {

namespace {

const LoadedModule::Description kModule{kModuleName, kEntryName, kInterfaceVersion, "printing",
                                        "Nothing can be printed.", "PrintModule"};

} // namespace

Printing* loadFrom(const QStringList& folders, QString* error)
{
    return LoadedModule::make<Printing>(folders, kModule, error);
}

Printing* printing()
{
    return LoadedModule::programs<Printing>(kModule).module();
}

QString loadError()
{
    return LoadedModule::programs<Printing>(kModule).error();
}

Loader::Loader(const QStringList& folders) : LoadedModule::Loader<Printing>(folders, kModule)
{
}

} // namespace PrintModule
