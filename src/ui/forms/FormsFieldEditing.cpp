/*
 * Builds the forms area's editor views on the heap and returns each through its base control type,
 * so callers need none of the view headers. Nothing is kept here and no parent is passed, so
 * whoever receives a view must place it or delete it.
 */
#include "ui/forms/FormsFieldEditing.h"

#include "ui/forms/BookCollectionEditView.h"
#include "ui/forms/BookReviewsEditorView.h"
#include "ui/forms/BookSummaryDetachedView.h"
#include "ui/forms/CitationDataFormView.h"
#include "ui/forms/ReviewEditView.h"

ZNTContainerControl* FormsFieldEditing::newReviewEditor(const DBReviewsRef& review)
{
    return new ReviewEditView(review);
}

ZNTContainerControl* FormsFieldEditing::newReviewsPanel()
{
    return new BookReviewsEditorView;
}

ZNTContainerControl* FormsFieldEditing::newCollectionsEditor(const AppBookRef& book)
{
    auto* editor = new BookCollectionEditView;
    editor->setBook(book);
    return editor;
}

ZNTContainerControl* FormsFieldEditing::newSummaryPanel(const QVariant& item)
{
    return new BookSummaryDetachedView(item);
}

ZNTContainerControl* FormsFieldEditing::newCitationDataForm(const QString& citationData, bool conference)
{
    return new CitationDataFormView(citationData, conference);
}
