#pragma once
// FieldEditing: the makers of the forms area's editors and panels that other
// areas host (the import pane and the library window, which may not include
// the forms). The shell
// installs the application's one; before that instance() is none, and a
// maker whose editor does not exist yet answers none: the caller then does
// without (its command stays off).
//
// Event-loop thread only. An editor made here has no parent: the caller
// hosts it (a popover: it is ZNTPopoverable) and Qt owns it from then on.

#include "database/records/DBReviews.h"
#include "model/book/AppBook.h"

#include <QVariant>

class ZNTContainerControl;

class FieldEditing {
public:
    virtual ~FieldEditing() = default;

    static FieldEditing* instance();
    // Installs editing (none removes it) and returns the one replaced.
    static FieldEditing* install(FieldEditing* editing);

    // The popover editor of review (ReviewEditView): on commit it writes into
    // that record and posts "reviewchanged" with it.
    virtual ZNTContainerControl* newReviewEditor(const DBReviewsRef& review) = 0;
    // The floating reviews panel (BookReviewsEditorView): its host sets the
    // QObject property "source" to the item (a book, a collection or an
    // import item) once it has placed it.
    virtual ZNTContainerControl* newReviewsPanel() = 0;
    // The floating summary of item (BookSummaryDetachedView, a collection or
    // a contributor); the host sets its property "data" to the next item.
    virtual ZNTContainerControl* newSummaryPanel(const QVariant& item) = 0;
    // The popover editor of book's collections (BookCollectionEditView), to
    // be shown in a ZNTPopupView; it reads and stores the memberships itself
    // and posts "changedBookCollections" when they changed.
    virtual ZNTContainerControl* newCollectionsEditor(const AppBookRef& book) = 0;
    // The popover form of a record's citation data (CitationDataFormView),
    // in conference mode when conference: on commit it posts
    // "bookcitationchanged" with the new citation-data text.
    virtual ZNTContainerControl* newCitationDataForm(const QString& citationData, bool conference) = 0;

    // Whether a record of book type type (as stored: a type's localised
    // label or its key) edits its citation data in conference mode.
    static bool isConferenceType(const QString& type);
};
