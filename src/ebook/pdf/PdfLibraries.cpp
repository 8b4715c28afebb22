#include "ebook/pdf/PdfLibraries.h"

#include "core/ErrorReport.h"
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

Module* Loader::module()
{
    std::call_once(mLoaded, [this] { p_load(); });
    return mModule;
}

QString Loader::error()
{
    std::call_once(mLoaded, [this] { p_load(); });
    return mError;
}

void Loader::p_load()
{
    mModule = loadFrom(mFolders, &mError);
    if (!mModule)
        reportError(ErrorReport{0, QStringLiteral("PDF documents cannot be opened."), QStringLiteral("PdfLibraries"),
                                mError, QString()});
}

} // namespace PdfLibraries

std::unique_ptr<QpdfDocument> QpdfDocument::open(const QString& path, const QByteArray& bytes,
                                                 const std::optional<QByteArray>& password)
{
    PdfLibraries::Module* module = PdfLibraries::libraries();
    return module ? module->openEditor(path, bytes, password) : nullptr;
}

} // namespace ZNTPDFLib
