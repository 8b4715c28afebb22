#pragma once
// FormsFieldEditing: the forms area's FieldEditing, which the shell
// installs: the makers of the editors that other areas host.
// Event-loop thread only.

#include "ui/shared/FieldEditing.h"

class FormsFieldEditing : public FieldEditing {
public:
    ZNTContainerControl* newReviewEditor(const DBReviewsRef& review) override;
    ZNTContainerControl* newReviewsPanel() override;
    ZNTContainerControl* newSummaryPanel(const QVariant& item) override;
    ZNTContainerControl* newCollectionsEditor(const AppBookRef& book) override;
    ZNTContainerControl* newCitationDataForm(const QString& citationData, bool conference) override;
};
