#pragma once
// AppModelEnvironment: what the book model asks of the application, and the
// only way it reaches it: the application object's name, localised texts
// and resource files, its static lists (skipped words of sort titles), its
// localised lists (book-type labels, language names) and the current
// library folder, the base of library-relative locations when a book names
// no library of its own. The application object lives in the shell, above
// this layer, so the shell installs an environment over it at start-up
// (install(), from installApplicationServices()); until then the default
// one answers: the shared application object (ZNTBundledApp::shared()),
// the lists read from the resources (once, on first use; the localised
// lists of the interface language, see AppLocalizedLists) and
// "<bundle name> Library" in the user's Documents folder.
//
// Threads: shared() and install() may be called from any thread; a holder
// of shared()'s answer keeps that environment alive even when another is
// installed meanwhile. The lists are read-only; the application object's
// look-ups may be called from any thread. Nothing here fails: absence is
// answered with none or the key.

#include "base/AppLists.h"
#include "base/AppLocalizedLists.h"
#include "core/FolderItem.h"

#include <QString>
#include <memory>

namespace ZNTApplicationLib {
class ZNTBundledApp;
}

class AppModelEnvironment {
public:
    // Over the shared application object, asked anew at every call.
    AppModelEnvironment() = default;
    // Over application, which must outlive the environment.
    explicit AppModelEnvironment(const ZNTApplicationLib::ZNTBundledApp& application);
    virtual ~AppModelEnvironment() = default;
    AppModelEnvironment(const AppModelEnvironment&) = delete;
    AppModelEnvironment& operator=(const AppModelEnvironment&) = delete;

    // The installed environment, or the default one.
    static std::shared_ptr<const AppModelEnvironment> shared();
    // Installs environment for everyone (none goes back to the default) and
    // returns the one it replaces (the default one once shared() made it;
    // none before), so that a scoped installer can put it back.
    static std::shared_ptr<const AppModelEnvironment> install(std::shared_ptr<const AppModelEnvironment> environment);

    // The application's name ("Folvane"), a localised text of its default
    // table (the key when no table has it), and a resource file (none when
    // missing; see ZNTBundledApp::resource for the look-up).
    virtual QString bundleName() const;
    virtual QString localizedString(const QString& key) const;
    virtual FolderItem resource(const QString& name, const QString& type, const QString& subFolder) const;
    // The style sheet of the book pages (the resource "bookForm.css"), read
    // anew at every call (so an edited sheet shows at the next page); the
    // empty text when it is missing or unreadable.
    virtual QString bookFormStyles() const;

    virtual const AppLists& lists() const;
    virtual const AppLocalizedLists& localizedLists() const;
    virtual FolderItem documentsFolder() const;      // may not exist

protected:
    const ZNTApplicationLib::ZNTBundledApp& application() const;

private:
    const ZNTApplicationLib::ZNTBundledApp* const mApplication = nullptr; // none: the shared one
};

// The localised text of key (the English text; UTF-8 for the second) in the
// shared environment's default table: the key when no table has it. The
// one helper of the layers over the model for it (a file's own would clash
// with a neighbour's in a merged source). Any thread.
QString environmentText(const QString& key);
QString environmentText(const char* key);
