#pragma once
// QpdfDocument: the PDF engine's editable copy of a document, in qpdf. An
// interface: qpdf is in the PDF module (PdfLibraries.h), whose
// libraries/QpdfEditor.cpp, the only file that includes qpdf's headers,
// implements it; open() asks the module (none when it cannot be loaded).
//
// QpdfEditor.cpp is compiled as C++17: qpdf 11.3's JSON.hh keeps a
// std::vector<JSON> inside JSON itself, and clang compiling C++20 needs the
// vector's constexpr destructor while JSON is still incomplete. So this
// header holds only what C++17 reads (Qt's value types and std), and no
// code: the module calls no function of ours.
//
// Pages are known by position, counted from 0; the engine checks positions
// before it asks. Nothing throws out of here: qpdf's failures give false,
// none or an empty value. One thread at a time.

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <memory>
#include <optional>

namespace ZNTPDFLib {

class QpdfDocument {
public:
    // The document in a file (path) or in bytes (used when path is empty),
    // opened with password when one is given; none when qpdf cannot read it.
    static std::unique_ptr<QpdfDocument> open(const QString& path, const QByteArray& bytes,
                                              const std::optional<QByteArray>& password = std::nullopt);
    virtual ~QpdfDocument() = default;
    QpdfDocument(const QpdfDocument&) = delete;
    QpdfDocument& operator=(const QpdfDocument&) = delete;

    virtual int pageCount() = 0;                                    // -1 when the page tree cannot be read
    // The bytes of the catalogue's /Metadata stream (the XMP packet), decoded
    // from its filters; none when there is no such stream or it cannot be read.
    virtual std::optional<QByteArray> metadataStream() = 0;

    // The document as it is now; empty when it cannot be written. Without
    // keepEncryption the copy is written in the clear.
    virtual QByteArray write(bool keepEncryption) = 0;
    // A new document of that page alone, with everything it refers to.
    virtual std::optional<QByteArray> onePageDocument(int position) = 0;

    // One entry of the document information dictionary ("Title", "ModDate"):
    // no text and no date removes it; a valid date is written in the PDF
    // date form, else the text.
    struct InfoValue {
        QByteArray key;
        std::optional<QString> text;
        std::optional<QDateTime> date;
    };
    virtual bool setInfo(const QList<InfoValue>& values) = 0;

    // Page `source` of from (which may be this document; made by the same
    // module) goes before page `before`, or after the last page when before
    // is -1.
    virtual bool insertPage(QpdfDocument& from, int source, int before) = 0;
    virtual bool removePage(int position) = 0;
    // first < second.
    virtual bool exchangePages(int first, int second) = 0;

    // Boxes by index: 0 MediaBox, 1 CropBox, 2 BleedBox, 3 TrimBox, 4 ArtBox;
    // the effective box (inherited, or the box a missing one falls back to).
    // Empty when unknown.
    virtual QRectF pageBox(int position, int box) = 0;
    virtual bool setPageBox(int position, int box, const QRectF& rect) = 0;
    virtual int pageRotation(int position) = 0;                     // as the file says; 0 when none
    virtual bool setPageRotation(int position, int degrees) = 0;

    // The outline, written in place of the document's own (none removes it).
    struct OutlineEntry {
        QString title;
        bool open = false;
        int page = -1;                                  // the destination page, -1 when none
        QPointF point;                                  // user space
        QList<OutlineEntry> children;
    };
    virtual bool setOutline(const QList<OutlineEntry>& entries) = 0;

protected:
    QpdfDocument() = default;
};

} // namespace ZNTPDFLib
