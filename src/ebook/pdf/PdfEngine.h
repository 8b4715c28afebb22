#pragma once
// One open PDF document behind every wrapper of it (document, pages,
// outline entries, selections, the view). poppler reads and draws; qpdf
// edits and writes; both are in the PDF module (PdfLibraries.h), loaded as
// the first document opens: when it cannot be loaded, no document opens. The qpdf copy is made on first need (a box, an edit, an
// unlock); after an edit the readers reopen from qpdf's bytes before their
// next read, so reads and drawings always show the document as it is now.
//
// Pages are known by an id that follows the page through inserts, removes
// and exchanges; positions here count from 0. The wrappers turn them into
// the program's positions from 1.
//
// Threads: one thread at a time (the caller's); no locks. Nothing throws
// out of here: a failure gives a neutral value or false.

#include "core/Dictionary.h"
#include "core/StyleRun.h"
#include "ebook/pdf/PdfGeometry.h"

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QString>
#include <memory>
#include <optional>

namespace ZNTPDFLib {

class PdfEngine;
namespace PdfLibraries {
class TextReader;
}

// One entry of the outline tree that the document keeps for itself.
struct PdfOutlineNode {
    struct Destination {
        std::weak_ptr<PdfEngine> engine; // the document whose page it is
        quint64 pageId = 0;
        QPointF point;          // user space
    };
    QString label;
    bool open = false;
    std::optional<Destination> destination;
    std::vector<std::shared_ptr<PdfOutlineNode>> children;
    std::weak_ptr<PdfOutlineNode> parent;
    std::weak_ptr<PdfEngine> owner; // none until the entry joins a document
};

// A page's characters, as poppler lays them out: character i of text has
// the rectangle rects[i] (user space). Counts in characters (code points).
struct PdfPageText {
    QList<uint> characters;
    QList<QRectF> rects;
    QString text() const { return QString::fromUcs4(reinterpret_cast<const char32_t*>(characters.constData()), characters.size()); }
};

class PdfEngine : public std::enable_shared_from_this<PdfEngine> {
public:
    enum Box { MediaBox = 0, CropBox = 1, BleedBox = 2, TrimBox = 3, ArtBox = 4 };

    // None when poppler cannot read the file or the bytes, or the PDF
    // module cannot be loaded (PdfLibraries::Front::loadError() says why).
    static std::shared_ptr<PdfEngine> openFile(const QString& path);
    static std::shared_ptr<PdfEngine> openBytes(const QByteArray& bytes);
    ~PdfEngine();
    PdfEngine(const PdfEngine&) = delete;
    PdfEngine& operator=(const PdfEngine&) = delete;

    QString filePath() const { return mPath; }          // empty for a document from bytes

    // --- pages by id
    int pageCount() const { return int(mPageIds.size()); }
    quint64 pageIdAt(int position) const;               // 0 outside the pages
    int positionOfPage(quint64 id) const;               // -1 for a page not in the document
    bool hasPage(quint64 id) const { return positionOfPage(id) >= 0; }

    // --- the document
    bool isLocked();
    bool isEncrypted() const { return mEncrypted; }
    bool allowsCopying() const { return mAllowsCopying; }
    bool allowsPrinting() const { return mAllowsPrinting; }
    QString version();                                  // "1.7"
    // True only when the password opens the document; it is not kept.
    bool unlock(const QString& password);
    Dictionary info();                                  // the eight standard keys that are set
    QString xmpPacket();                                // the catalogue's XMP metadata; empty when none or locked
    bool setInfo(const Dictionary& values);
    // The bytes of the document as it is now (edits and outline included).
    std::optional<QByteArray> currentBytes();
    // What another thread opens, with an engine of its own, to read the
    // pages as they are now: the file while nothing here changed it, else
    // the bytes the readers read (edited, or decrypted once unlocked).
    struct ReadingSource {
        QString path;
        QByteArray bytes;                               // when path is empty
    };
    std::optional<ReadingSource> readingSource();

    // --- editing (false: the document cannot be edited, e.g. still locked)
    bool insertPage(int position, PdfEngine& from, quint64 pageId);
    bool removePage(int position);
    bool exchangePages(int first, int second);
    bool setPageBox(quint64 id, Box box, const QRectF& rect);
    bool setPageRotation(quint64 id, int degrees);
    QRectF pageBox(quint64 id, Box box);                // user space; empty when unknown
    int pageRotation(quint64 id);                       // as the file says; 0 when unknown
    std::optional<QByteArray> onePageDocument(quint64 id);

    // --- reading a page
    PdfPageGeometry geometry(quint64 id);
    QSizeF displaySize(quint64 id);                     // points, rotation applied; kept until the readers reload
    QString pageLabel(quint64 id);
    // The whole page at dpi, rotation applied, on white.
    QImage render(quint64 id, double dpi, bool antialias);
    bool annotationsVisible(quint64 id) const { return !mHiddenAnnotations.contains(id); }
    void setAnnotationsVisible(quint64 id, bool visible);
    const PdfPageText& pageText(quint64 id);
    // Which characters a user-space rectangle takes (none: all of them):
    // those whose centres it holds, and the line endings of lines it took
    // something from, but not a last one.
    QList<bool> charactersIn(quint64 id, const std::optional<QRectF>& area);
    // The characters taken, as text and as styled runs.
    QString text(quint64 id, const QList<bool>& taken);
    StyledText styledText(quint64 id, const QList<bool>& taken);

    // --- outline: read on first use; none when the document has none
    std::shared_ptr<PdfOutlineNode> outlineRoot();
    void outlineChanged() { mOutlineChanged = true; }

private:
    PdfEngine();
    bool p_loadReaders();                               // poppler from the bytes now current
    bool p_fresh();                                     // readers reloaded after edits
    bool p_editable();                                  // the qpdf copy, made on first need
    void p_edited();
    QByteArray p_write(bool keepEncryption);
    bool p_writeOutline();                              // into the qpdf copy; false when it fails
    void p_snapshotPermissions();
    PdfLibraries::TextReader* p_textReader(quint64 id); // none when the page's text cannot be read

    struct Readers;
    std::unique_ptr<Readers> mReaders;                  // poppler and qpdf objects
    QString mPath;
    QByteArray mSourceBytes;                            // a document from bytes
    QByteArray mWorking;                                // what the readers read after an edit or unlock
    bool mStale = false;                                // qpdf changed since the readers loaded
    bool mEdited = false;
    bool mEncrypted = false;
    bool mAllowsCopying = true;
    bool mAllowsPrinting = true;
    QList<quint64> mPageIds;
    quint64 mNextPageId = 1;
    QHash<quint64, bool> mHiddenAnnotations;
    QHash<quint64, PdfPageText> mTextCache;             // emptied when the readers reload
    QHash<quint64, QSizeF> mDisplaySizes;               // emptied when the readers reload
    std::shared_ptr<PdfOutlineNode> mOutlineRoot;
    bool mOutlineRead = false;
    bool mOutlineChanged = false;
};

} // namespace ZNTPDFLib
