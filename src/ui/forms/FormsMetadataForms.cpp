#include "ui/forms/FormsMetadataForms.h"

#include "ui/forms/BookFormView.h"

QWidget* FormsMetadataForms::newBookForm(const AppDatabaseRef& library, ZNTViewableItemCollector* collector,
                                         const QList<AppBookRef>& books)
{
    auto* form = new BookFormView(library, collector);
    form->editBooks(books);
    return form;
}
