#pragma once
// MetadataForms: the makers of the forms area's metadata forms that the
// library window shows (it may not include the forms). The shell installs
// the application's one; before that instance() is none and the window shows
// no form.
//
// newBookForm: the book form of library for books (read in full; a book
// not stored yet as it is), stepping through collector (may be none). The
// caller puts it in a form window (AppShell::windowFormCreate) and shows
// it; the form closes that window when it is done.
//
// newSelectionForm: the book form of library for the stored books of a
// selection, from their summary (read from the library's rows on a worker)
// and the first of them read in full; it shows them as several books. None
// where the forms make no such form.
//
// newContributorForm: the contributor form of library showing contributor
// (an author or a publisher, read in full), filled at once; a portrait the
// contributor does not hold yet is read on a worker and shown when it comes.
// The caller hosts and shows it as the book form.
//
// newCollectionForm: the collection form of library showing collections
// (one, or several at once; read in full), filled at once; books are those
// a new collection is for (linked to it when it is saved), else none.
//
// Event-loop thread only. The form has no parent: its window owns it.

#include "library/AppDatabaseRef.h"
#include "model/book/AppBook.h"
#include "model/book/AppBookCollection.h"
#include "model/book/AppBookContributor.h"
#include "library/LibrarySelectionSummary.h"
#include "ui/shared/InstalledInterface.h"

#include <QList>

class QWidget;
class ZNTViewableItemCollector;

class MetadataForms : public InstalledInterface<MetadataForms> {
public:
    virtual ~MetadataForms() = default;

    virtual QWidget* newBookForm(const AppDatabaseRef& library, ZNTViewableItemCollector* collector,
                                 const QList<AppBookRef>& books) = 0;
    virtual QWidget* newSelectionForm(const AppDatabaseRef& library, ZNTViewableItemCollector* collector,
                                      const AppBookRef& first, std::shared_ptr<const BookSelectionSummary> summary)
    {
        Q_UNUSED(library) Q_UNUSED(collector) Q_UNUSED(first) Q_UNUSED(summary)
        return nullptr;
    }
    virtual QWidget* newContributorForm(const AppDatabaseRef& library, const AppBookContributorRef& contributor) = 0;
    virtual QWidget* newCollectionForm(const AppDatabaseRef& library, const QList<AppBookCollectionRef>& collections,
                                       const QList<AppBookRef>& books) = 0;
};
