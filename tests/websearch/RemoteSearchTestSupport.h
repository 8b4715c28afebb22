#pragma once
// What the tests of the remote metadata search share: books made to
// order, recording adapters (which adapter ran, with which request, and
// what each adds), and waiting for a search to end without an event loop.

#include "core/JsonItem.h"
#include "model/book/AppBook.h"
#include "webservices/googlebooks/ZNTGoogleBook.h"
#include "websearch/AppRemoteMDSearch.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QThread>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

namespace RemoteSearchTest {

struct BookSpec {
    QString title = QStringLiteral("Dune");
    QStringList authors{QStringLiteral("Frank Herbert")};
    QString type;
    QList<Pair> identifiers;
    QString citation;
    QString language = QStringLiteral("en");
};

inline AppBookRef bookOf(const BookSpec& spec)
{
    auto record = std::make_shared<ZNTEBookLib::ZNTEBook>();
    record->setTitle(spec.title);
    record->setAuthors(spec.authors);
    record->setType(spec.type);
    record->setIdentifiers(spec.identifiers);
    record->setCitationData(spec.citation);
    record->setLanguage(spec.language);
    return std::make_shared<AppBook>(record);
}

inline Pair id(const char* type, const char* value)
{
    return Pair(QString::fromUtf8(type), QString::fromUtf8(value));
}

// A record no other equals (the base class's equality), naming where it came from.
inline ZNTWebServicesCoreLib::ZNTWSObjectRef markerRecord(const QString& from)
{
    Dictionary data = Dictionary::create();
    data.setValue(QStringLiteral("from"), from);
    return std::make_shared<ZNTWebServicesCoreLib::ZNTWSObject>(data);
}

inline QImage markerPicture(const QString& from)
{
    QImage picture(12, 12, QImage::Format_RGB32);
    picture.fill(Qt::white);
    picture.setText(QStringLiteral("from"), from);
    return picture;
}

inline QStringList fromOf(const QList<ZNTWebServicesCoreLib::ZNTWSObjectRef>& records)
{
    QStringList from;
    for (const auto& record : records)
        from.append(record->valueForKey(QStringLiteral("from")).toString());
    return from;
}

inline QStringList fromOf(const QList<QImage>& pictures)
{
    QStringList from;
    for (const QImage& picture : pictures)
        from.append(picture.text(QStringLiteral("from")));
    return from;
}

// The identifier kinds each adapter takes out once used (the shared kinds stay).
inline QString ownKindOf(RemoteSearchAdapter adapter)
{
    using A = RemoteSearchAdapter;
    switch (adapter) {
    case A::listItemsByGoogleBooks:
    case A::searchCoverByGoogleBooks: return QStringLiteral("google");
    case A::listItemsByiTunes:
    case A::searchCoverByiTunes: return QStringLiteral("itunes");
    case A::listItemsByAmazon:
    case A::searchCoverByAmazon: return QStringLiteral("asin");
    case A::listItemsByOpenLibrary: return QStringLiteral("olid");
    case A::listItemsByGoodReads: return QStringLiteral("id_goodreads");
    case A::listItemsByLibraryThing: return QStringLiteral("id_librarything");
    case A::listItemsByIEEEXPlore: return QStringLiteral("ieee_id");
    case A::listItemsByMarvel:
    case A::searchImageByMarvel: return QStringLiteral("marvel_id");
    case A::searchMetaByComicVine:
    case A::searchImageByComicVine: return QStringLiteral("comicvine_id");
    default: return QString();
    }
}

// Every adapter records its call and then does what the script says; the
// default script takes out its own identifiers and adds nothing.
class Recorder {
public:
    struct Call {
        RemoteSearchAdapter adapter;
        qsizetype session;                   // position among the sources; -1 none
        RemoteSearchRequest request;         // as the adapter was given it
    };
    using Script = std::function<void(RemoteSearchAdapter adapter, RemoteSearchWork& work)>;

    explicit Recorder(Script script = {}) : mScript(std::move(script)) {}

    RemoteSearchAdapters adaptersFor(const AppRemoteMDSearch& search)
    {
        RemoteSearchAdapters adapters;
        for (int a = 0; a <= int(RemoteSearchAdapter::searchImageByWikipedia); ++a) {
            const auto adapter = RemoteSearchAdapter(a);
            adapters.insert(adapter, [this, adapter, &search](RemoteSearchWork& work, const RemoteSearchSession& session) {
                {
                    QMutexLocker lock(&mLock);
                    mCalls.append({adapter, session ? search.sources().indexOf(session) : -1, work.request});
                }
                if (!ownKindOf(adapter).isEmpty())
                    work.request.takeOutIdentifiers(ownKindOf(adapter));
                if (mScript)
                    mScript(adapter, work);
            });
        }
        return adapters;
    }

    // The calls by pass (those with identifiers first, when the search had
    // any), then by session: the order the search joins them in.
    QList<Call> calls() const
    {
        QMutexLocker lock(&mLock);
        QList<Call> sorted = mCalls;
        std::stable_sort(sorted.begin(), sorted.end(), [](const Call& a, const Call& b) {
            if (a.request.identifiers.isEmpty() != b.request.identifiers.isEmpty())
                return !a.request.identifiers.isEmpty();
            return a.session < b.session;
        });
        return sorted;
    }
    // "name" for a call with identifiers or in a search without any, "name (again)" for a second pass.
    QStringList asked(bool searchHadIdentifiers) const
    {
        QStringList names;
        for (const Call& call : calls()) {
            QString name = remoteSearchAdapterName(call.adapter);
            if (searchHadIdentifiers && call.request.identifiers.isEmpty())
                name += QStringLiteral(" (again)");
            names.append(name);
        }
        return names;
    }
    void clear()
    {
        QMutexLocker lock(&mLock);
        mCalls.clear();
    }

private:
    mutable QMutex mLock;
    QList<Call> mCalls;
    Script mScript;
};

// A recorder's script: the Google Books listing finds `books` volumes of
// the length services send ("The Found Book Number n", two authors, a
// publisher and a synopsis of some 300 characters); the others find nothing.
inline Recorder::Script foundVolumes(int books)
{
    return [books](RemoteSearchAdapter adapter, RemoteSearchWork& work) {
        if (adapter != RemoteSearchAdapter::listItemsByGoogleBooks)
            return;
        for (int b = 0; b < books; ++b)
            work.records.append(std::make_shared<ZNTGoogleBooksLib::ZNTGoogleBook>(JsonItem::parse(
                QStringLiteral(R"({"kind":"books#volume","id":"v%1","volumeInfo":{"title":"The Found Book Number %1",)"
                               R"("authors":["Author %2","Second Writer"],"publisher":"Publisher","description":"%3"}})")
                    .arg(b)
                    .arg(b % 37)
                    .arg(QStringLiteral("A synopsis of some length, as services send them. ").repeated(6))
                    .toUtf8())));
    };
}

// Waits (without an event loop) until search has ended; false after 20 s.
inline bool waitUntilEnded(const AppRemoteMDSearch& search)
{
    QElapsedTimer clock;
    clock.start();
    while (search.isRunning()) {
        if (clock.elapsed() > 20000)
            return false;
        QThread::msleep(1);
    }
    return true;
}

} // namespace RemoteSearchTest
