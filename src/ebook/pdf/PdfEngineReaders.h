#pragma once
// The engine objects behind PdfEngine, shared by its own source files only:
// the PDF module's reader, text and editor (PdfLibraries.h).

#include "ebook/pdf/PdfEngine.h"
#include "ebook/pdf/PdfLibraries.h"

namespace ZNTPDFLib {

struct PdfEngine::Readers {
    std::unique_ptr<PdfLibraries::Reader> poppler;
    std::unique_ptr<QpdfDocument> qpdf;
    std::unique_ptr<PdfLibraries::TextReader> text; // made on first need
};

} // namespace ZNTPDFLib
