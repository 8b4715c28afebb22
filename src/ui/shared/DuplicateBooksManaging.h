#pragma once
// DuplicateBooksManaging: how an import that found books like ones already
// stored reaches the duplicates manager (a pane of the library windows'
// area, which the import pane, the cloud browser and the library window's
// drop may not include). The shell installs the library area's one; before
// that instance() is none and the caller imports nothing of its pairs.
//
// Each pair: left the new book (objectVariant of an AppBook, not stored),
// right a QVariantList of the stored books whose titles matched it.
// forcedCopy is the caller's flag (false from the import pane and the cloud
// browser, true from a drop on the library window); it is kept, unused.
//
// Event-loop thread only.

#include "core/Pair.h"
#include "library/AppDatabaseRef.h"
#include "ui/shared/InstalledInterface.h"

#include <QList>

class QWidget;

class DuplicateBooksManaging : public InstalledInterface<DuplicateBooksManaging> {
public:
    virtual ~DuplicateBooksManaging() = default;

    // Shows the manager in a sheet modal over window and returns once the
    // sheet has closed (the person chose, or the ticked books were imported
    // and announced with "importBooks"). Nothing is shown without pairs.
    virtual void showDuplicates(const QList<Pair>& pairs, const AppDatabaseRef& library, bool forcedCopy,
                                QWidget* window) = 0;
};
