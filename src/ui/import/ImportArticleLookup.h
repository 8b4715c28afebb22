#pragma once
// ImportArticleLookup: what the import pane reads of a scholarly article in
// PDF form and how an import item takes it. The reading runs on a worker:
// one page's styled text goes to the article metadata extractor; a DOI found
// there (checked as the DOI resolver checks it) is looked up on IEEE Xplore,
// then Springer, then the DOI resolver, each with a 10-second time-out,
// until one gives a record. A result page counting items but listing none
// is a miss; a service that cannot be made is skipped.
//
// Cancelling (any thread) stops the look-up under way at once and asks no
// further service; a cancelled reading is never applied.
//
// read() on a worker; apply() on the thread that owns the item.

#include "core/FolderItem.h"
#include "ebook/record/ZNTEBook.h"
#include "staging/DBResourceForImport.h"
#include "webservices/core/ZNTMDSessionBase.h"

#include <QString>
#include <QStringList>
#include <atomic>
#include <memory>
#include <mutex>

namespace ImportArticleLookup {

// What one page gave.
struct Page {
    bool read = false;                               // the page had text
    QString title;
    QStringList authors;                             // trimmed, empty ones dropped
    QString source;
    QString synopsis;
    QStringList keywords;                            // trimmed, empty ones dropped
    QString doi;                                     // checked; empty without one
    ZNTEBookLib::ZNTEBookRef record;                 // the web record found, converted
};

// Shared between the pane and its worker.
class Cancel {
public:
    void cancel();
    bool cancelled() const { return mCancelled.load(); }
    // The session being asked, cancelled at once when the run is; false
    // when the run was cancelled already (the session is then not asked).
    bool track(const std::shared_ptr<ZNTWebServicesCoreLib::ZNTMDSessionBase>& session);

private:
    std::atomic_bool mCancelled{false};
    std::mutex mMutex;
    std::shared_ptr<ZNTWebServicesCoreLib::ZNTMDSessionBase> mSession;
};

// The keywords as the page prints them, split at the first of "," and ";"
// that occurs (else at blanks), trimmed, empty ones dropped.
QStringList splitKeywords(const QString& text);
// The names as the extractor joins them (", "), trimmed, empty ones dropped.
QStringList splitAuthors(const QString& text);

// Page position of file (from 1): none read when the file does not open
// as a PDF, the page is outside it or it has no text.
Page read(const FolderItem& file, qint64 position, Cancel& cancel);

// item takes page: the record when one was found, else what the page gave
// (type journal article, the DOI added to the identifiers); then language
// "en", and the page's abstract and keywords when it had them. False (and
// nothing changed) for a page not read.
bool apply(DBResourceForImport& item, const Page& page);

} // namespace ImportArticleLookup
