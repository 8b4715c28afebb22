#pragma once
// The engine objects behind PdfEngine, shared by its two source files only
// (poppler and qpdf headers stay out of every other file).

#include "ebook/pdf/PdfEngine.h"

// Only the std::shared_ptr forms of qpdf are used.
#define POINTERHOLDER_TRANSITION 4
#include <poppler-qt6.h>
#include <qpdf/QPDF.hh>

namespace ZNTPDFLib {

struct PdfEngine::Readers {
    std::unique_ptr<Poppler::Document> poppler;
    std::unique_ptr<QPDF> qpdf;
    void* glib = nullptr;       // PopplerDocument* of poppler-glib, for text; made on first need
};

// poppler-glib, kept to PdfEngineText.cpp.
void* pdfGlibOpen(const QString& path, const QByteArray& bytes); // PopplerDocument* or nullptr
void pdfGlibRelease(void* document);

} // namespace ZNTPDFLib
