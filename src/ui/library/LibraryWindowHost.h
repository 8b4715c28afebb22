#pragma once
// LibraryWindowHost: what a library window's pieces ask of the window
// itself, the one interface the window (LibraryViewerWind) implements: the
// books view in front and the books it shows, the busy overlay, the status
// line, the view switch and the drawer, the menus following, the window's
// size and keyboard focus, its database task's state and the load's end.
// Each piece declares its own narrow part of it (its Host) and is given the
// window as that part, by its constructor. What a piece asks of a sibling piece goes straight to
// that sibling (LibraryPieceRef), never through here.
//
// Event-loop thread only.

#include "ui/library/LibraryBookActions.h"
#include "ui/library/LibraryBookEvents.h"
#include "ui/library/LibraryBookOpenings.h"
#include "ui/library/LibraryCards.h"
#include "ui/library/LibraryDropImport.h"
#include "ui/library/LibraryForms.h"
#include "ui/library/LibraryListRequests.h"
#include "ui/library/LibraryMenuState.h"
#include "ui/library/LibrarySideBar.h"
#include "ui/library/LibraryToolbar.h"

class LibraryWindowHost : public LibrarySideBar::Host,
                          public LibraryBookEvents::Host,
                          public LibraryBookActions::Host,
                          public LibraryBookOpenings::Host,
                          public LibraryDropImport::Host,
                          public LibraryCards::Host,
                          public LibraryForms::Host,
                          public LibraryListRequests::Host,
                          public LibraryMenuState::Host,
                          public LibraryToolbar::Host {
};
