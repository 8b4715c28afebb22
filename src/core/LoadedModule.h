#pragma once
// LoadedModule: finds and opens a module of the program's own (a library it
// loads on first use rather than links: the web engine's, the PDF
// libraries', the sound's) and resolves its one entry. Each module's own
// loader checks what the entry answers and keeps the module.
//
// Where a module is looked for: beside the program (the build tree, where
// the tests and benches run too), else in the installed layout's library
// folder (relative to the program's). A module once opened stays for the
// process's life. Any thread; nothing throws.

#include "core/ErrorReport.h"

#include <QFunctionPointer>
#include <QLatin1String>
#include <QString>
#include <QStringList>

#include <functional>
#include <mutex>

namespace LoadedModule {

// The folders searched, in order: the program's, then the installed one.
// A program without an application object finds its folder from its file.
QStringList searchFolders();

// The file of module name ("fv_pdf_module") in folder.
QString fileIn(const QString& folder, QLatin1String name);

struct Opened {
    QFunctionPointer entry = nullptr;            // null on failure
    QString file;                                // the module's file, when one was found
};
// Opens name from the first of folders that holds it and resolves entryName.
// On failure error (when given) says why, naming the module by what ("PDF",
// "web engine"): missing (with the folders looked in), not loadable (with
// the loader's reason), or without the entry (notOurs()).
Opened open(const QStringList& folders, QLatin1String name, const char* entryName, const QString& what,
            QString* error);
// The reason for a module file that is not the module of this program (no
// entry, or the entry answers another interface).
QString notOurs(const QString& file, const QString& what);

// The interface a module's entry makes (a pointer it keeps for the process's
// life), when the module is found and its interface is of version; else
// null, with why in error as open() says.
template <class Interface>
Interface* make(const QStringList& folders, QLatin1String name, const char* entryName, int version,
                const QString& what, QString* error)
{
    const Opened opened = open(folders, name, entryName, what, error);
    if (!opened.entry)
        return nullptr;
    using Entry = Interface* (*)();
    Interface* made = reinterpret_cast<Entry>(opened.entry)();
    if (!made || made->interfaceVersion() != version) {
        if (error)
            *error = notOurs(opened.file, what);
        return nullptr;
    }
    return made;
}

// The program's one copy of a module: load (a module's loadFrom over the
// search folders) runs once, on the first call of module() or error() on
// whichever thread (the others wait for it); a failure is reported once
// through the error-report service as message, with its reason. Any thread.
template <class Interface>
class Once {
public:
    Once(QString message, QString sender, std::function<Interface*(QString* error)> load)
        : mMessage(std::move(message)), mSender(std::move(sender)), mLoad(std::move(load))
    {
    }
    Once(const Once&) = delete;
    Once& operator=(const Once&) = delete;

    Interface* module()
    {
        std::call_once(mLoaded, [this] { pp_load(); });
        return mModule;
    }
    QString error()                                  // empty while the module loaded
    {
        std::call_once(mLoaded, [this] { pp_load(); });
        return mError;
    }

private:
    void pp_load()
    {
        mModule = mLoad(&mError);
        if (!mModule)
            reportError(ErrorReport{0, mMessage, mSender, mError, QString()});
    }

    const QString mMessage;
    const QString mSender;
    const std::function<Interface*(QString* error)> mLoad;
    std::once_flag mLoaded;
    Interface* mModule = nullptr;                    // set once, under mLoaded
    QString mError;                                  // set once, under mLoaded
};

// What names a module of the program: its file ("fv_pdf_module"), its
// entry, its interface's version, what it serves in a reason ("PDF"), and
// the sentence a failure to load it is reported with, by sender.
struct Description {
    QLatin1String name;
    const char* entryName;
    int version;
    const char* what;
    const char* failure;
    const char* sender;
};

// make() of the module described.
template <class Interface>
Interface* make(const QStringList& folders, const Description& module, QString* error)
{
    return make<Interface>(folders, module.name, module.entryName, module.version, QString::fromUtf8(module.what),
                           error);
}

// The module described, from the first of folders that holds it, kept once
// (Once over make()). The program keeps one over searchFolders()
// (programs()); a test makes its own over the folders it wants.
template <class Interface>
class Loader : public Once<Interface> {
public:
    Loader(const QStringList& folders, const Description& module)
        : Once<Interface>(QString::fromUtf8(module.failure), QString::fromUtf8(module.sender),
                          [folders, module](QString* error) { return make<Interface>(folders, module, error); })
    {
    }
};

// The program's loader of the module described, over searchFolders(): made
// on first use, kept for the process's life (one per interface).
template <class Interface>
Loader<Interface>& programs(const Description& module)
{
    static Loader<Interface> loader(searchFolders(), module);
    return loader;
}

// The front of a module, over its description (an inline constexpr of the
// module's header, which names what it offers after these):
//   loaded()     the program's copy (programs()), loaded on first call; null
//                when it cannot be;
//   loadError()  why loaded() answered null (empty while it did not);
//   loadFrom()   the module of the first of folders that holds it, not kept
//                as the program's; error (when given) says why on failure;
//   Loader       one kept over folders of one's choosing (a test's).
// Any thread.
template <class Interface, const Description& module>
struct Front {
    static Interface* loaded() { return programs<Interface>(module).module(); }
    static QString loadError() { return programs<Interface>(module).error(); }
    static Interface* loadFrom(const QStringList& folders, QString* error)
    {
        return make<Interface>(folders, module, error);
    }
    class Loader : public LoadedModule::Loader<Interface> {
    public:
        explicit Loader(const QStringList& folders) : LoadedModule::Loader<Interface>(folders, module) {}
    };
};

} // namespace LoadedModule
