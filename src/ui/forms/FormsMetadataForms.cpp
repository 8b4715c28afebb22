/*
 * Makes the metadata forms in two steps: construct the form, then load the records it is to edit,
 * so the caller receives it already filled. No parent is passed and no pointer is kept, which
 * leaves the returned widget to the caller.
 */
#include "ui/forms/FormsMetadataForms.h"

#include "ui/forms/BookCollectionView.h"
#include "ui/forms/BookContributorView.h"
#include "ui/forms/BookFormView.h"

QWidget* FormsMetadataForms::newBookForm(const AppDatabaseRef& library, ZNTViewableItemCollector* collector,
                                         const QList<AppBookRef>& books)
{
    auto* form = new BookFormView(library, collector);
    form->editBooks(books);
    return form;
}

QWidget* FormsMetadataForms::newSelectionForm(const AppDatabaseRef& library, ZNTViewableItemCollector* collector,
                                              const AppBookRef& first, std::shared_ptr<const BookSelectionSummary> summary)
{
    auto* form = new BookFormView(library, collector);
    // The summary arrives by value, so moving it hands this function's share to the form without
    // another reference count change.
    form->editSelection(first, std::move(summary));
    return form;
}

QWidget* FormsMetadataForms::newContributorForm(const AppDatabaseRef& library, const AppBookContributorRef& contributor)
{
    auto* form = new BookContributorView(library);
    form->setCurrentContributor(contributor);
    return form;
}

QWidget* FormsMetadataForms::newCollectionForm(const AppDatabaseRef& library,
                                               const QList<AppBookCollectionRef>& collections,
                                               const QList<AppBookRef>& books)
{
    // The books go in at construction here, since editCollections takes the collections alone.
    auto* form = new BookCollectionView(library, books);
    form->editCollections(collections);
    return form;
}
