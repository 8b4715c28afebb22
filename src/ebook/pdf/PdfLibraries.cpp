#include "ebook/pdf/PdfLibraries.h"

namespace ZNTPDFLib {

std::unique_ptr<QpdfDocument> QpdfDocument::open(const QString& path, const QByteArray& bytes,
                                                 const std::optional<QByteArray>& password)
{
    PdfLibraries::Module* module = PdfLibraries::Front::loaded();
    return module ? module->openEditor(path, bytes, password) : nullptr;
}

} // namespace ZNTPDFLib
