#include "ebook/pdf/PdfLibraries.h"

#include "core/LoadedModule.h"

namespace ZNTPDFLib {

namespace PdfLibraries {

namespace {

const QString kWhat = QStringLiteral("PDF");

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
    : Once(QStringLiteral("PDF documents cannot be opened."), QStringLiteral("PdfLibraries"),
           [folders](QString* error) { return loadFrom(folders, error); })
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
