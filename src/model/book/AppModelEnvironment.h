#pragma once
// AppModelEnvironment: what the book model asks of the application object:
// its static lists (skipped words of sort titles), its localised lists
// (book-type labels, language names) and the current library folder, the
// base of library-relative locations when a book names no library of its
// own. The application object lives in the shell, above this layer, so it
// installs its own environment at start-up (install()); until then the
// default one answers: the lists read from the resources (once, on first
// use; the localised lists of the interface language, see AppLocalizedLists)
// and "<bundle name> Library" in the user's Documents folder.
//
// Threads: shared() and install() may be called from any thread; a holder
// of shared()'s answer keeps that environment alive even when another is
// installed meanwhile. The lists are read-only. Nothing here fails.

#include "app/base/AppLists.h"
#include "app/base/AppLocalizedLists.h"
#include "core/FolderItem.h"

#include <memory>

class AppModelEnvironment {
public:
    AppModelEnvironment() = default;
    virtual ~AppModelEnvironment() = default;
    AppModelEnvironment(const AppModelEnvironment&) = delete;
    AppModelEnvironment& operator=(const AppModelEnvironment&) = delete;

    // The installed environment, or the default one.
    static std::shared_ptr<const AppModelEnvironment> shared();
    // Installs environment for everyone; none goes back to the default.
    static void install(const std::shared_ptr<const AppModelEnvironment>& environment);

    virtual const AppLists& lists() const;
    virtual const AppLocalizedLists& localizedLists() const;
    virtual FolderItem documentsFolder() const;      // may not exist
};
