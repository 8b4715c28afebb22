#include "ui/forms/FormsFieldEditing.h"

#include "ui/forms/ReviewEditView.h"

ZNTContainerControl* FormsFieldEditing::newReviewEditor(const DBReviewsRef& review)
{
    return new ReviewEditView(review);
}
