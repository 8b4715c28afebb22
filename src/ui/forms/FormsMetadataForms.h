/*
 * Implements the MetadataForms interface for book, selection, contributor and collection forms, so
 * code that holds the interface can open them without knowing their views. The class declares no
 * fields, so it remembers nothing between calls.
 */
#pragma once
// FormsMetadataForms: the forms area's MetadataForms, which the shell installs.
// Event-loop thread only.

#include "ui/shared/MetadataForms.h"

class FormsMetadataForms final : public MetadataForms {
public:
    QWidget* newBookForm(const AppDatabaseRef& library, ZNTViewableItemCollector* collector,
                         const QList<AppBookRef>& books) override;
    // Takes one book and a shared read-only summary where newBookForm takes the whole list.
    QWidget* newSelectionForm(const AppDatabaseRef& library, ZNTViewableItemCollector* collector, const AppBookRef& first,
                              std::shared_ptr<const BookSelectionSummary> summary) override;
    QWidget* newContributorForm(const AppDatabaseRef& library, const AppBookContributorRef& contributor) override;
    QWidget* newCollectionForm(const AppDatabaseRef& library, const QList<AppBookCollectionRef>& collections,
                               const QList<AppBookRef>& books) override;
};
