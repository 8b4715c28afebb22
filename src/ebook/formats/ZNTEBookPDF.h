#pragma once
// ZNTEBookPDF: the record of a PDF document ("pdf"). Loading reads the
// page count, whether the document is locked, and its metadata: the
// document's Info attributes when it has any, else its XMP packet (dc:title,
// dc:creator, dc:subject, dc:description, dc:language, dc:publisher,
// pdf:Keywords); page 1, rendered at one pixel per point, is the cover.
//
// Info values: "Author" and "Keywords" split as FormatRecords::
// authorsFromField and keywordsFromField say; "CreationDate" gives its
// local calendar day; "Subject" the category. "Creator" is the program that
// made the original, no publisher: a document with Info attributes takes
// its publisher from the XMP packet's dc:publisher, when it has one.
//
// Pages are rendered when asked for and kept in the base's bounded cache as
// PNG (written with little compression: quick to make). No file stays open
// between calls: a page that is not cached opens the document again, so a
// thousand records waiting in an import list hold no files. A record loaded
// for reading draws no cover and keeps the document it opened until the
// reader takes it (takeOpenedDocument), so the file is not opened twice.
//
// Status: the document's status when it cannot be opened
// (ZNTPDFDocument::Status::NoFile: missing file or a folder; 0: not a PDF).

#include "ebook/record/ZNTEBook.h"

#include <utility>

namespace ZNTPDFLib {
class ZNTPDFDocument;
}

namespace ZNTEBookLib {

class ZNTEBookPDF : public ZNTEBook {
public:
    static constexpr QLatin1String kRecordClass{"ZNTEBookPDF"}; // its name in the format table
    ZNTEBookPDF();                 // empty: its format entry and type label

    // Page number (from 1) as an encoded picture: image(number).
    virtual std::optional<QByteArray> page(qint64 number) { return image(number); }
    bool isProtected() const override { return mLocked; }
    // The document opened by a load for reading, given away: none after the
    // first call, and for a record not loaded for reading. A copy made
    // before shares it; only one of them may take it.
    std::shared_ptr<ZNTPDFLib::ZNTPDFDocument> takeOpenedDocument() { return std::exchange(mOpened, nullptr); }

protected:
    bool p_isValidSource(const FolderItem& file) override;
    void p_parseMetaInfo() override;
    std::optional<QByteArray> p_getImage(qint64 index) override;
    ZNTObjectRef p_clone() const override { return std::make_shared<ZNTEBookPDF>(*this); }

private:
    void pp_readXmp(const QString& packet);
    // Page index of document at one pixel per point, as PNG; none when it cannot be had.
    static std::optional<QByteArray> pp_renderPage(const ZNTPDFLib::ZNTPDFDocument& document, qint64 index);
    bool mLocked = false;
    std::shared_ptr<ZNTPDFLib::ZNTPDFDocument> mOpened;
};

} // namespace ZNTEBookLib
