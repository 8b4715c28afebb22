#include "ui/forms/FormsMetadataForms.h"

#include "ui/forms/BookContributorView.h"
#include "ui/forms/BookFormView.h"

QWidget* FormsMetadataForms::newBookForm(const AppDatabaseRef& library, ZNTViewableItemCollector* collector,
                                         const QList<AppBookRef>& books)
{
    auto* form = new BookFormView(library, collector);
    form->editBooks(books);
    return form;
}

QWidget* FormsMetadataForms::newContributorForm(const AppDatabaseRef& library, const AppBookContributorRef& contributor)
{
    auto* form = new BookContributorView(library);
    form->setCurrentContributor(contributor);
    return form;
}
