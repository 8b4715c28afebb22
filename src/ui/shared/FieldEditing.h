#pragma once
// FieldEditing: the makers of the forms area's editors that other areas host
// (the import pane, say, which may not include the forms). The shell
// installs the application's one; before that instance() is none, and a
// maker whose editor does not exist yet answers none: the caller then does
// without (its command stays off).
//
// Event-loop thread only. An editor made here has no parent: the caller
// hosts it (a popover: it is ZNTPopoverable) and Qt owns it from then on.

#include "database/records/DBReviews.h"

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
};
