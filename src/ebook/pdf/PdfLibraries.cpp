#include "ebook/pdf/PdfLibraries.h"

#include "core/LoadedModule.h"

namespace ZNTPDFLib {

namespace PdfLibraries {

namespace {

const LoadedModule::Description kModule{kModuleName, kEntryName, kInterfaceVersion, "PDF",
                                        "PDF documents cannot be opened.", "PdfLibraries"};

} // namespace

QStringList searchFolders()
{
    return LoadedModule::searchFolders();
}

Module* loadFrom(const QStringList& folders, QString* error)
{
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

} // namespace PdfLibraries

std::unique_ptr<QpdfDocument> QpdfDocument::open(const QString& path, const QByteArray& bytes,
                                                 const std::optional<QByteArray>& password)
{
    PdfLibraries::Module* module = PdfLibraries::libraries();
    return module ? module->openEditor(path, bytes, password) : nullptr;
}

} // namespace ZNTPDFLib
