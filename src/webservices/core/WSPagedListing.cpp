/*
 * Decides after each page of a listing whether the next one may be asked for. The caller passes
 * the page's entry count and next cursor to follow(), stops at false, and then reads failure() to
 * tell a complete listing from one cut short.
 */
#include "webservices/core/WSPagedListing.h"

#include <QCryptographicHash>
#include <QLocale>

#include <atomic>

namespace ZNTWebServicesCoreLib {

namespace {

std::atomic<int> gTestPages{0};
std::atomic<qsizetype> gTestEntries{0};

} // namespace

WSPagedListing::WSPagedListing(const QString& service)
    : mService(service)
    , mMaxPages(gTestPages > 0 ? gTestPages.load() : kMaxPages)
    , mMaxEntries(gTestEntries > 0 ? gTestEntries.load() : kMaxEntries)
{
}

void WSPagedListing::testOnlySetBounds(int pages, qsizetype entries)
{
    gTestPages = pages;
    gTestEntries = entries;
}

bool WSPagedListing::follow(qsizetype entries, const QString& next)
{
    ++mPages;
    mEntries += entries;
    // Checked before the bounds, so a listing whose last page is exactly the 2,000th still ends
    // without a failure.
    if (next.isEmpty())
        return false;
    const QLocale locale = QLocale::c();     // the message's figures read the same on every machine
    const QString sofar = QStringLiteral("%1 pages and %2 entries").arg(locale.toString(mPages), locale.toString(mEntries));
    // The totals already include this page: at 199,999 entries another page may follow, at 200,000
    // none.
    if (mPages >= mMaxPages || mEntries >= mMaxEntries) {
        mFailure = QStringLiteral("%1's listing was ended after %2: a listing here holds at most %3 pages and %4 "
                                  "entries, and %1 still said there was more.")
                       .arg(mService, sofar, locale.toString(mMaxPages), locale.toString(mMaxEntries));
        return false;
    }
    const QByteArray digest = QCryptographicHash::hash(next.toUtf8(), QCryptographicHash::Sha256);
    // Any earlier cursor counts, not just the previous one, so a cycle A, B, A ends at the second
    // A.
    if (mCursors.contains(digest)) {
        mFailure = QStringLiteral("%1's listing was ended after %2: %1 named a next page it had given before, so the "
                                  "listing would never end.")
                       .arg(mService, sofar);
        return false;
    }
    mCursors.insert(digest);
    return true;
}

} // namespace ZNTWebServicesCoreLib
