/*
 * Looks through an ordered list of folders for a module's library file, loads the first one
 * present and resolves its entry by name. The outcome is an entry or a sentence for the user
 * saying why there is none.
 */
#include "core/LoadedModule.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>

#ifndef FV_MODULE_INSTALLED_FOLDER
#define FV_MODULE_INSTALLED_FOLDER "../lib/folvane"
#endif

namespace LoadedModule {

QStringList searchFolders()
{
    // The link is resolved to the real executable, so a program started through a symlink still
    // searches its own folder.
    const QString programs = QCoreApplication::instance()
                                 ? QCoreApplication::applicationDirPath()
                                 : QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath()).path();
    // For a program in /usr/bin the default gives /usr/lib/folvane.
    return {programs, QDir::cleanPath(programs + QLatin1Char('/') + QLatin1String(FV_MODULE_INSTALLED_FOLDER))};
}

QString fileIn(const QString& folder, QLatin1String name)
{
    return QDir(folder).filePath(QStringLiteral("lib%1.so").arg(name));
}

QString notOurs(const QString& file, const QString& what)
{
    return QStringLiteral("%1 is not the %2 module of this program.").arg(QDir::toNativeSeparators(file), what);
}

Opened open(const QStringList& folders, QLatin1String name, const char* entryName, const QString& what,
            QString* error)
{
    QStringList tried;
    for (const QString& folder : folders) {
        const QString file = fileIn(folder, name);
        // Only an absent file moves the search on; one that is present but fails to load ends it
        // with its own reason.
        if (!QFileInfo::exists(file)) {
            tried << QDir::toNativeSeparators(folder);
            continue;
        }
        QLibrary module(file);
        // The module stays for the process's life.
        if (!module.load()) {
            if (error)
                *error = QStringLiteral("The %1 module %2 could not be loaded: %3")
                             .arg(what, QDir::toNativeSeparators(file), module.errorString());
            return {nullptr, file};
        }
        const QFunctionPointer entry = module.resolve(entryName);
        if (!entry && error)
            *error = notOurs(file, what);
        // The entry may be null here with file set, so callers test entry, not file.
        return {entry, file};
    }
    if (error)
        *error = QStringLiteral("The %1 module (lib%2.so) is missing; it was looked for in %3.")
                     .arg(what, name, tried.join(QLatin1String(", ")));
    return {};
}

} // namespace LoadedModule
