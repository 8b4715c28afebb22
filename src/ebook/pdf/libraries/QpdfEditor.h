#pragma once
// QpdfEditor: the PDF module's QpdfDocument, a document opened in qpdf.
// Compiled as C++17 with QpdfEditor.cpp (see ebook/pdf/QpdfDocument.h).

#include "ebook/pdf/QpdfDocument.h"

class QPDF;

namespace ZNTPDFLib {

class QpdfEditor final : public QpdfDocument {
public:
    // As QpdfDocument::open.
    static std::unique_ptr<QpdfDocument> open(const QString& path, const QByteArray& bytes,
                                              const std::optional<QByteArray>& password);
    ~QpdfEditor() override;

    int pageCount() override;
    std::optional<QByteArray> metadataStream() override;
    QByteArray write(bool keepEncryption) override;
    std::optional<QByteArray> onePageDocument(int position) override;
    bool setInfo(const QList<InfoValue>& values) override;
    // from is a QpdfEditor too (made by this module).
    bool insertPage(QpdfDocument& from, int source, int before) override;
    bool removePage(int position) override;
    bool exchangePages(int first, int second) override;
    QRectF pageBox(int position, int box) override;
    bool setPageBox(int position, int box, const QRectF& rect) override;
    int pageRotation(int position) override;
    bool setPageRotation(int position, int degrees) override;
    bool setOutline(const QList<OutlineEntry>& entries) override;

private:
    QpdfEditor();

    std::unique_ptr<QPDF> mQpdf;
    QByteArray mBytes;                                  // qpdf reads a document from bytes in place
};

} // namespace ZNTPDFLib
