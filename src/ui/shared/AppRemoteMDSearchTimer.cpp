#include "ui/shared/AppRemoteMDSearchTimer.h"

#include "base/AppLocalization.h"
#include "library/AppLibraryReaders.h"
#include "services/AppSearchTerms.h"

#include <QWidget>

AppRemoteMDSearchTimer::AppRemoteMDSearchTimer(QObject* parent)
    : AppRemoteMDSearchTimer(std::make_unique<AppRemoteMDSearch>(), parent)
{
}

AppRemoteMDSearchTimer::AppRemoteMDSearchTimer(std::unique_ptr<AppRemoteMDSearch> search, QObject* parent)
    : QObject(parent), mSearchThread(std::move(search))
{
    // Run on the search's worker: a connection of its own, never the window's.
    mSearchThread->setLibraryLanguage([](const FolderItem& folder) {
        const std::shared_ptr<AppDatabase> reader = AppLibraryReaders::openReader(folder);
        return AppSearchTerms::bookDefaultLanguage(reader.get());
    });
    mTimer.setInterval(kPollMilliseconds);
    connect(&mTimer, &QTimer::timeout, this, [this] { p_webSearchUpdateGUI(); });
}

AppRemoteMDSearchTimer::~AppRemoteMDSearchTimer()
{
    actionHandler = nullptr;
    completedHandler = nullptr;
    mTimer.stop();
    mSearchThread->abort();
}

bool AppRemoteMDSearchTimer::isRunning() const
{
    return mSearchThread->isRunning();
}

qint64 AppRemoteMDSearchTimer::lastSearchTarget() const
{
    return mLastSearchTarget;
}

void AppRemoteMDSearchTimer::search(const QList<Pair>& identifiers)
{
    if (isRunning())
        return;
    mLastSearchTarget = qint64(Targets::BookMetadata);
    mTarget = std::monostate();
    mSearchThread->searchMetadataByIdentifier(identifiers);
    if (isRunning())
        p_webSearchUpdateGUI();
}

void AppRemoteMDSearchTimer::search(qint64 kind, const AppBookRef& book, bool flag)
{
    pp_search(kind, book, [this, &book, flag](Targets t) {
        switch (t) {
        case Targets::BookCover: mSearchThread->searchBookCover(book, flag); return true;
        case Targets::BookMetadata: mSearchThread->searchBookMetadata(book, flag); return true;
        case Targets::BuyableBook: mSearchThread->searchBuyableBookMetadata(book); return true;
        default: return false;
        }
    });
}

void AppRemoteMDSearchTimer::search(qint64 kind, const AppBookCollectionRef& collection, bool flag)
{
    pp_search(kind, collection, [this, &collection, flag](Targets t) {
        switch (t) {
        case Targets::CollectionImage: mSearchThread->searchCollectionImage(collection, flag); return true;
        case Targets::CollectionMetadata: mSearchThread->searchCollectionMetadata(collection, flag); return true;
        default: return false;
        }
    });
}

void AppRemoteMDSearchTimer::search(qint64 kind, const AppBookContributorRef& contributor)
{
    pp_search(kind, contributor, [this, &contributor](Targets t) {
        switch (t) {
        case Targets::ContributorImage: mSearchThread->searchAuthorImage(contributor); return true;
        case Targets::ContributorMetadata: mSearchThread->searchAuthorMetadata(contributor); return true;
        default: return false;
        }
    });
}

void AppRemoteMDSearchTimer::pp_search(qint64 kind, Target object, const std::function<bool(Targets)>& start)
{
    if (isRunning())
        return;                               // dropped without a sign
    if (!start(Targets(kind)))
        kind = 0;                             // a target this overload does not serve
    mLastSearchTarget = kind;
    if (isRunning())
        pp_afterStart(std::move(object));
}

void AppRemoteMDSearchTimer::pp_afterStart(Target started)
{
    mTarget = std::move(started);
    p_webSearchUpdateGUI();
}

void AppRemoteMDSearchTimer::p_webSearchUpdateGUI()
{
    if (isRunning()) {
        if (!mTimer.isActive())
            mTimer.start();
        if (actionHandler)
            actionHandler();
        return;
    }
    // Off first: a host may start the next search from its handler.
    mTimer.stop();
    if (completedHandler)
        completedHandler(mSearchThread->foundCount());
}

void AppRemoteMDSearchTimer::abort()
{
    mSearchThread->abort();
    mTimer.stop();
    if (completedHandler)
        completedHandler(0);
}

void AppRemoteMDSearchTimer::reset()
{
    if (isRunning())
        abort();
    if (mmResultsViewRef)
        mmResultsViewRef->close();
    mmResultsViewRef = nullptr;
    mLastSearchTarget = 0;
}

QList<QImage> AppRemoteMDSearchTimer::imagesFound() const
{
    const bool pictures = mLastSearchTarget == qint64(Targets::BookCover)
                          || mLastSearchTarget == qint64(Targets::CollectionImage)
                          || mLastSearchTarget == qint64(Targets::ContributorImage);
    if (!pictures || mSearchThread->foundCount() < 1)
        return {};
    return mSearchThread->coversFound();
}

QList<ZNTEBookLib::ZNTEBookRef> AppRemoteMDSearchTimer::booksFound() const
{
    const bool books = mLastSearchTarget == qint64(Targets::BookMetadata)
                       || mLastSearchTarget == qint64(Targets::BuyableBook);
    if (!books || mSearchThread->foundCount() < 1)
        return {};
    return mSearchThread->metadataBookFound();
}

QList<ZNTWebServicesCoreLib::ZNTWSObjectRef> AppRemoteMDSearchTimer::metadataFound() const
{
    return mSearchThread->metadataFound();
}

void AppRemoteMDSearchTimer::displayModalResultsView()
{
    if (modalResultsView)
        modalResultsView(*this);
}
