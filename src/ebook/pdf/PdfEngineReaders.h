#pragma once
// The engine objects behind PdfEngine, shared by its own source files only
// (poppler's headers stay out of every other file; qpdf's stay inside
// QpdfDocument.cpp).

#include "ebook/pdf/PdfEngine.h"
#include "ebook/pdf/QpdfDocument.h"

#include <poppler-qt6.h>

namespace ZNTPDFLib {

struct PdfEngine::Readers {
    std::unique_ptr<Poppler::Document> poppler;
    std::unique_ptr<QpdfDocument> qpdf;
    void* glib = nullptr;       // PopplerDocument* of poppler-glib, for text; made on first need
};

// poppler-glib, kept to PdfEngineText.cpp.
void* pdfGlibOpen(const QString& path, const QByteArray& bytes); // PopplerDocument* or nullptr
void pdfGlibRelease(void* document);

} // namespace ZNTPDFLib
