// The notifications a library window answers, and the dropped files that
// wait for its database task.
#include "ui/library/LibraryViewerWind.h"
#include "ui/library/LibraryBookIDList.h"
#include "ui/controls/ZNTViewableItemCollector.h"
#include "ui/library/BookListAccess.h"
#include "ui/library/LibraryBookEvents.h"
#include "ui/library/LibraryBookJobs.h"
#include "ui/library/LibraryCards.h"
#include "ui/library/LibraryForms.h"
#include "ui/library/LibraryDropImport.h"
#include "ui/library/LibraryLookups.h"
#include "ui/library/LibraryToolbar.h"

#include "core/Variant.h"
#include "library/AppDatabase.h"
#include "model/book/AppBookCollection.h"
#include "model/book/AppBookContributor.h"
#include "platform/gui/ZNTContainerControl.h"
#include "ui/shared/AppShell.h"
#include "ui/shared/GuardedCall.h"

#include <QFileInfo>
#include <QTimer>

namespace {

// Case is ignored but the whole name must match, so "WindClosed" and "windclosed" reach the same
// branch and "windclosed2" does not.
bool isName(const QString& name, const char* wanted)
{
    return name.compare(QLatin1String(wanted), Qt::CaseInsensitive) == 0;
}

// Null unless the variant holds exactly a QObject pointer; one stored under a derived class's
// pointer type counts as no sender.
QObject* senderObject(const QVariant& sender)
{
    return sender.metaType() == QMetaType::fromType<QObject*>() ? sender.value<QObject*>() : nullptr;
}

// The file's path with links resolved; the path as given when it does not exist.
QString canonicalPath(const FolderItem& item)
{
    const QString canonical = QFileInfo(item.path()).canonicalFilePath();
    return canonical.isEmpty() ? QFileInfo(item.path()).absoluteFilePath() : canonical;
}

// The exact type is asked for because toList() would also convert a string list, and would turn an
// unsuitable value into an empty list.
bool isList(const QVariant& data)
{
    return data.metaType() == QMetaType::fromType<QVariantList>();
}

} // namespace

// Tries the names in turn and returns whether this window answered. A request that belongs to
// another window or library gets false. One from this window's own library with unusable data,
// such as "addedBooks" without a list, is still answered with true and changes nothing.
bool LibraryViewerWind::handleNotification(const QString& name, const QVariant& sender, const QVariant& data)
{
    const bool fromWindow = senderObject(sender) == this;
    const auto senderDB = variantObject<AppDatabase>(sender);
    // Both pointers must be set: otherwise a window without a library would match a sender that is
    // no database, null against null.
    const bool fromLibrary = mLibraryDB && senderDB && senderDB == mLibraryDB;

    if (isName(name, "windclosed")) {
        // Nothing is done beyond the answer, which is true when the closed panel sits in this
        // window.
        auto* panel = qobject_cast<ZNTContainerControl*>(senderObject(sender));
        return panel && panel->window() == this;
    }
    if (isName(name, "appWantsOpenLibrary")) {
        // A closed window waiting for its settings write is never brought back.
        if (data.metaType() != QMetaType::fromType<FolderItem>() || !mLibraryDB || mClosed)
            return false;
        const FolderItem file = data.value<FolderItem>();
        // Both paths are resolved first, so a library asked for through a link is recognised as
        // the one this window already shows.
        if (file.isNull() || canonicalPath(file) != canonicalPath(databaseFile()))
            return false;
        show();
        raise();
        activateWindow();
        return true;
    }
    if (isName(name, "refsListCreationRequired")) {
        // The sender is not tested; the shell's active library window answers and the others
        // decline.
        AppShell* shell = AppShell::instance();
        if (!shell || shell->activeLibraryWindow() != this)
            return false;
        // With nothing selected the request still counts as answered, but no list is made. The
        // handler keeps its own copy of data because the books arrive through a callback.
        if (mCurBooksContainer && mCurBooksContainer->selectedCount() > 0)
            LibraryBookIDList::booksOfView(mCurBooksContainer, true, [this, data](const QList<AppBookRef>& books) {
                mJobs->references(books, data);
            });
        return true;
    }
    if (isName(name, "searchBookByQuery"))
        return mForms->filterByQuery(sender, data);
    // Posted under this spelling by the add-by-identifier view.
    if (isName(name, "searcBooksByIDs")) {
        if (!fromLibrary)
            return false;
        if (isList(data))
            mLookups->searchByIdentifiers(data.toList());
        return true;
    }
    // Answered whatever the sender, even when data is no FolderItem. taskIdle hands on what is
    // still queued.
    if (isName(name, "bookFileDropped")) {
        // Only an existing file or folder; it waits while the task runs.
        if (data.metaType() == QMetaType::fromType<FolderItem>())
            mDropImport->enqueue(data.value<FolderItem>());
        return true;
    }
    if (isName(name, "showrevieweditor")) {
        if (!fromWindow)
            return false;
        mCards->showReviewsEditor(data);
        return true;
    }
    if (isName(name, "dataeditingneeded")) {
        // The detached summary names the window's library as its sender, so the library is
        // accepted here as well as the window.
        if (!fromWindow && !fromLibrary)
            return false;
        // A collection is tried first, then a contributor; other data opens no form.
        if (auto collection = variantObject<AppBookCollection>(data))
            mForms->showCollectionForm({collection}, {});
        else if (auto contributor = variantObject<AppBookContributor>(data))
            mForms->showContributorForm(contributor);
        return true;
    }
    if (isName(name, "datafilteringneeded"))
        return mForms->filterByRecord(sender, data);
    if (isName(name, "summaryview")) {
        if (!fromWindow)
            return false;
        mCards->showSummary(data);
        return true;
    }
    if (isName(name, "addedBooks") || isName(name, "importBooks")) {
        if (!fromLibrary)
            return false;
        if (isList(data)) {
            // The two names share every check and differ only in the handler that takes the list.
            if (isName(name, "addedBooks"))
                mEvents->booksAdded(data.toList());
            else
                mEvents->booksImported(data.toList());
        }
        return true;
    }
    // The results view's "changedBooks" (a pair, its own sender) is the forms' business.
    if (isName(name, "changedBooks")) {
        if (!fromLibrary)
            return false;
        if (isList(data))
            mEvents->booksChanged(data.toList());
        return true;
    }
    if (isName(name, "contributorChanged")) {
        if (!fromLibrary)
            return false;
        mSideBar->contributorChanged(data);
        return true;
    }
    if (isName(name, "collectionChanged")) {
        if (!fromLibrary)
            return false;
        mSideBar->collectionsChanged(data);
        return true;
    }
    if (isName(name, "wsstatuschanged")) {
        runGuarded(QStringLiteral("web sharing status"), [&] { mToolbar->webServerStatusChanged(data); });
        return false;                            // every library window follows it
    }
    return false;
}
