#pragma once
// ZNTPDFDocument: the program's handle on one PDF document. Opens a file or
// bytes; counts, fetches, inserts, removes and exchanges pages; tells the
// lock state, permissions, version, text and attributes; writes the
// document; hands out its outline root; draws a page into a picture.
//
// Several wrappers may stand for one open document (a page's
// ownerDocument, the view's document): they share it, and an edit made
// through one is seen through all. Every operation that returns a page, an
// entry or a dictionary makes a new object on each call.
//
// Page positions count from 1 and never wrap: page(0) or a position past
// the count gives an invalid page; insert, remove and exchange with a
// position outside the document raise ZNTException -50 "Invalid page index"
// with the document as sender.
//
// An invalid document (no file, a file that is no PDF, empty bytes, a
// picture) answers neutrally: 0, false, empty text, none, "0.0".
//
// Status codes (Status, error()):
//  0               fine
//  Locked          an edit was refused, the document is locked
//  NoFile          deserialize: no file, a missing file or a folder
//  NothingToWrite  serialize: no file given, or nothing to write
//  NotWritten      serialize: the file could not be written (the old one stays whole)
//
// Threads: one thread at a time; pages render on the caller's thread.

#include "core/Dictionary.h"
#include "core/FolderItem.h"
#include "core/ZNTObject.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <memory>
#include <optional>

namespace ZNTPDFLib {

class PdfEngine;
class ZNTPDFOutline;
class ZNTPDFPage;

class ZNTPDFDocument : public ZNTCoreLib::ZNTObject {
public:
    enum class Status : qint64 {
        Locked = -54,
        NoFile = 1000,
        NothingToWrite = 1001,
        NotWritten = 1002,
    };

    ZNTPDFDocument();                                   // invalid
    explicit ZNTPDFDocument(const FolderItem& file);
    explicit ZNTPDFDocument(const QByteArray& data);    // invalid for empty bytes
    explicit ZNTPDFDocument(const QImage& picture);     // invalid: pictures are not turned into documents
    // Another wrapper over a document that is open already.
    explicit ZNTPDFDocument(std::shared_ptr<PdfEngine> engine);

    using ZNTObject::deserialize;
    using ZNTObject::serialize;
    bool isValid() const override;
    // Opens file in place of what the wrapper held.
    void deserialize(const FolderItem& file) override;
    // Writes the document as it is now; the status tells how it went.
    void serialize(const FolderItem& file) override;
    // The same, answering whether the file was written (through the one
    // writer, zntSaveFile: a failed save leaves the old file whole).
    [[nodiscard]] bool writeToFile(const FolderItem& file);
    // Why the last writeToFile() failed, in words; empty after one that did not.
    QString writeFailure() const { return mWriteFailure; }

    FolderItem file() const;                            // none for a document made from bytes
    quint32 pageCount() const;
    std::shared_ptr<ZNTPDFPage> page(quint32 position) const; // none for an invalid document
    bool locked() const;
    bool encrypted() const;
    // True only when the password opens the document; it is never kept.
    bool unlock(const QString& password);
    bool allowsCopying() const;
    bool allowsPrinting() const;
    bool isFinding() const { return false; }            // searches are not run in the background
    QString text() const;                               // the pages' texts, one line ending between pages
    void insert(quint32 position, const std::shared_ptr<ZNTPDFPage>& page); // 1 to pageCount + 1
    void remove(quint32 position);
    void exchange(quint32 position1, quint32 position2);
    QString version() const;
    std::optional<QByteArray> data() const;             // the document's bytes as it is now
    quint32 indexOfPage(const std::shared_ptr<ZNTPDFPage>& page) const; // 0: not a page of this document
    // The page at 1 px per point, with its rotation and box corner, on white,
    // cut to size (white beyond the page). A null picture for an empty size;
    // a transparent one when the position or the document is no good.
    QImage renderPage(quint32 position, const QSize& size) const;
    // The whole page at dpi, its rotation applied, on white; what the view draws.
    QImage renderPageAtResolution(quint32 position, double dpi, bool antialias = true) const;
    std::shared_ptr<ZNTPDFOutline> outlineRoot() const; // none when the document has no outline

    // "Title", "Author", "Subject", "Keywords", "Creator", "Producer" (texts),
    // "CreationDate", "ModDate" (dates, in the offset from UTC they were
    // written in; UTC when they name none), those that are set. Null when invalid.
    Dictionary metaInfo() const;
    // The document's XMP metadata packet as text; empty when it has none,
    // when locked, or when invalid.
    QString xmpPacket() const;
    // Replaces those eight attributes: a key missing from values is removed.
    void setMetaInfo(const Dictionary& values);

    // For the other PDF wrappers: the open document, none when invalid.
    const std::shared_ptr<PdfEngine>& engine() const { return mEngine; }

protected:
    bool p_checkForEquality(const ZNTObject& other) const override; // the same open document

private:
    void p_checkPosition(quint32 position, quint32 last) const;

    std::shared_ptr<PdfEngine> mEngine;
    QString mWriteFailure;
};

} // namespace ZNTPDFLib
