/*
 * Turns one page of an article PDF into metadata and puts it on an import item. read() extracts
 * the page's fields and, when they hold a usable DOI, asks the web services through lookUp();
 * apply() then prefers the web record and falls back to the page's fields. The two meet only in
 * the Page value, so no item is touched while reading. Cancel is the one object shared between
 * threads: it holds the flag and the session being asked. apply() does not look at it, so a caller
 * has to check for cancellation before applying.
 */
#include "ui/import/ImportArticleLookup.h"

#include "model/book/AppBookKinds.h"
#include "ebook/pdf/ZNTArticleMetadataExtractor.h"
#include "ebook/pdf/ZNTPDFDocument.h"
#include "ebook/pdf/ZNTPDFPage.h"
#include "model/book/AppBook.h"
#include "model/book/AppModelEnvironment.h"
#include "model/conversions/AppBookWSConversion.h"
#include "staging/ImportItemBooks.h"
#include "webservices/doi/ZNTDOINegotiationContentSession.h"
#include "webservices/doi/ZNTDOINegotiationLib.h"
#include "webservices/ieeexplore/ZNTIEEEXPloreQueryResults.h"
#include "webservices/ieeexplore/ZNTIEEEXPloreSession.h"
#include "webservices/sessions/AppMetadataSessions.h"
#include "webservices/springer/ZNTSpringerQueryResult.h"
#include "webservices/springer/ZNTSpringerSession.h"

#include <QThread>

namespace ImportArticleLookup {

namespace {

constexpr qint64 kTimeout = 10;                      // seconds, each look-up
// Ids for cloudMetadataSessionGet. lookUp() casts each session to the type expected for its id; a
// mismatch gives null and the service is passed over without an error.
constexpr qint64 kSpringer = 8;
constexpr qint64 kIeee = 13;

QStringList trimmedPieces(const QString& text, const QString& separator)
{
    QStringList pieces;
    for (const QString& piece : text.split(separator)) {
        const QString trimmed = piece.trimmed();
        if (!trimmed.isEmpty())
            pieces.append(trimmed);
    }
    return pieces;
}

ZNTWebServicesCoreLib::ZNTWSObjectRef firstItem(const ZNTWebServicesCoreLib::ZNTWSQueryIteratorRef& page)
{
    if (!page || page->count() <= 0)
        return nullptr;
    const QList<ZNTWebServicesCoreLib::ZNTWSObjectRef> items = page->items();
    return items.isEmpty() ? nullptr : items.first();
}

// The first record a service gives for doi: IEEE Xplore, Springer, then
// the resolver.
ZNTWebServicesCoreLib::ZNTWSObjectRef lookUp(const QString& doi, Cancel& cancel)
{
    using namespace ZNTWebServicesCoreLib;
    if (const auto ieee = std::dynamic_pointer_cast<ZNTIEEEXPloreLib::ZNTIEEEXPloreSession>(
            AppMetadataSessions::cloudMetadataSessionGet(kIeee))) {
        // Tracked before the search starts, so that cancel() can reach a search that is blocking
        // this thread. A refusal ends the whole look-up instead of moving on to the next service.
        if (!cancel.track(ieee))
            return nullptr;
        if (ZNTWSObjectRef found = firstItem(ieee->searchByIdentifier(doi, ZNTIEEEXPloreLib::ieeeidentifierTypes::doi, kTimeout)))
            return found;
    }
    QThread::yieldCurrentThread();
    if (const auto springer = std::dynamic_pointer_cast<ZNTSpringerLib::ZNTSpringerSession>(
            AppMetadataSessions::cloudMetadataSessionGet(kSpringer))) {
        if (!cancel.track(springer))
            return nullptr;
        if (ZNTWSObjectRef found = firstItem(
                springer->lookupMetadata(doi, ZNTSpringerLib::ZNTSpringerSession::identifierTypes::doi, kTimeout)))
            return found;
    }
    QThread::yieldCurrentThread();
    auto resolver = std::make_shared<ZNTDOINegotiationLib::ZNTDOINegotiationContentSession>();
    if (!cancel.track(resolver))
        return nullptr;
    return resolver->search(doi, kTimeout);
}

} // namespace

void Cancel::cancel()
{
    // The flag is set before the lock is taken. A track() that still saw it clear has stored its
    // session by the time this gets the mutex, so that session is cancelled here; a later track()
    // sees the flag and refuses. Set after the lock was released, a session could slip in between.
    mCancelled = true;
    std::lock_guard lock(mMutex);
    if (mSession)
        mSession->cancel();
}

bool Cancel::track(const std::shared_ptr<ZNTWebServicesCoreLib::ZNTMDSessionBase>& session)
{
    std::lock_guard lock(mMutex);
    if (mCancelled)
        return false;
    mSession = session;
    return true;
}

QStringList splitKeywords(const QString& text)
{
    // A comma wins over a semicolon wherever they stand: "optics; lasers, fibre" gives "optics;
    // lasers" and "fibre". Blanks separate only when neither occurs, so "solar cells" becomes two
    // keywords.
    QString separator = QStringLiteral(" ");
    if (text.contains(QLatin1Char(',')))
        separator = QStringLiteral(",");
    else if (text.contains(QLatin1Char(';')))
        separator = QStringLiteral(";");
    return trimmedPieces(text, separator);
}

QStringList splitAuthors(const QString& text)
{
    return trimmedPieces(text, QStringLiteral(","));
}

Page read(const FolderItem& file, qint64 position, Cancel& cancel)
{
    Page page;
    if (!AppBookKinds::isPDFBook(file) || cancel.cancelled())
        return page;
    const ZNTPDFLib::ZNTPDFDocument document(file);
    // Checked while position is still 64 bits wide, before the cast to quint32 below could wrap a
    // large or negative value.
    if (!document.isValid() || position < 1 || position > qint64(document.pageCount()))
        return page;
    const std::shared_ptr<ZNTPDFLib::ZNTPDFPage> pdfPage = document.page(quint32(position));
    if (!pdfPage || !pdfPage->isValid())
        return page;
    const StyledText text = pdfPage->textStyled();
    bool any = false;
    for (const StyleRun& run : text)
        any = any || !run.text.trimmed().isEmpty();
    if (!any)
        return page;
    const ZNTArticleMetadataExtractor extractor(text, false);
    // Set before the look-up: a page whose DOI finds nothing still counts as read, and its own
    // fields are used.
    page.read = true;
    page.title = extractor.title().trimmed();
    page.authors = splitAuthors(extractor.authors());
    page.source = extractor.source().trimmed();
    page.synopsis = extractor.synopsis().trimmed();
    page.keywords = splitKeywords(extractor.keywords());
    page.doi = ZNTDOINegotiationLib::requestDoi(extractor.doi());
    if (!page.doi.isEmpty() && !cancel.cancelled()) {
        // Checked again because a search may return a record just as the run is cancelled; that
        // record is dropped.
        if (const ZNTWebServicesCoreLib::ZNTWSObjectRef found = lookUp(page.doi, cancel); found && !cancel.cancelled())
            page.record = AppBookWSConversion::ebookForWSObject(found);
    }
    return page;
}

bool apply(DBResourceForImport& item, const Page& page)
{
    if (!page.read)
        return false;
    const auto environment = AppModelEnvironment::shared();
    if (page.record && page.record->isValid()) {
        ImportItemBooks::updateMetadataWithBook(item, page.record);
        // The item keeps a type's label, as its form shows it.
        if (environment && environment->localizedLists().hasBookType(item.type()))
            item.setType(environment->localizedLists().bookLabelForType(item.type()));
    } else {
        // Empty fields are skipped, so what the item already had stays.
        if (!page.title.isEmpty())
            item.setTitle(page.title);
        if (!page.source.isEmpty())
            item.setSource(page.source);
        if (environment)
            item.setType(environment->localizedLists().bookLabelForType(QStringLiteral("jrnalart")));
        if (!page.authors.isEmpty())
            item.setAuthors(page.authors);
        if (!page.doi.isEmpty()) {
            QList<Pair> identifiers = item.identifiers();
            identifiers.append(Pair(QStringLiteral("doi"), page.doi));
            item.setIdentifiers(identifiers);
        }
    }
    item.setLanguage(QStringLiteral("en"));
    // Comes after both branches, so the page's abstract and keywords replace those of a web
    // record.
    if (!page.synopsis.isEmpty())
        item.setSynopsis(page.synopsis);
    if (!page.keywords.isEmpty())
        item.setKeywords(page.keywords);
    return true;
}

} // namespace ImportArticleLookup
