#pragma once
// WSPagedListing: the bound every listing shares that a service answers in
// pages, each answer naming the next (a cursor, a page token, an offset):
// a server that always says there is more would otherwise be followed for
// ever, the listing growing in memory as it goes.
//   1. At most kMaxPages pages, and no page asked for once kMaxEntries
//      entries came (so a listing holds at most those and one page more:
//      its memory is bounded too; a page's answer is capped in bytes).
//   2. A page whose answer names, for the next one, a cursor that an
//      earlier answer of the same listing named ends it: the service
//      would give the same pages again (the same cursor, or a cycle).
// A listing so ended keeps what it gathered, and failure() says in words
// why it ended, for the person. Cursors are remembered as digests, so
// long ones cost no more than short ones.
//
// One object per listing, used on the listing's thread; nothing here fails
// otherwise.

#include <QByteArray>
#include <QSet>
#include <QString>

namespace ZNTWebServicesCoreLib {

class WSPagedListing {
public:
    static constexpr int kMaxPages = 2'000;
    static constexpr qsizetype kMaxEntries = 200'000;

    // service: the name the person knows it by ("Dropbox").
    explicit WSPagedListing(const QString& service);

    // Counts a page of `entries`, whose answer names `next` for the page
    // after it (empty: this was the last). Whether to ask for that page.
    [[nodiscard]] bool follow(qsizetype entries, const QString& next);

    // Why the listing was ended before the service said it was whole;
    // empty while it goes on or when it ended as the service said.
    const QString& failure() const { return mFailure; }

    // Smaller bounds for the listings made from here on (0: the real one).
    static void testOnlySetBounds(int pages, qsizetype entries);

private:
    const QString mService;
    const int mMaxPages;
    const qsizetype mMaxEntries;
    int mPages = 0;
    qsizetype mEntries = 0;
    QSet<QByteArray> mCursors;                        // digests of the cursors named so far
    QString mFailure;
};

} // namespace ZNTWebServicesCoreLib
