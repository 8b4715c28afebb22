/*
 * Locates the program's resources, localised texts and user folders, starting from the folder of
 * the executable. A request for a resource or text goes from the resource folder to the language
 * folders that fit the user's languages, and then to a file in them. Folder lists and parsed
 * tables are cached in members guarded by mMutex. Methods release that lock before they call
 * another method that takes it, and new code has to keep to this. shared() gives the rest of the
 * program one instance to ask.
 */
#include "base/ZNTBundledApp.h"

#include "core/ResourceFolder.h"

#include "base/StringsTable.h"
#include "core/FileUtilities.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QMutexLocker>
#include <QStandardPaths>
#include <atomic>

namespace ZNTApplicationLib {

namespace {

// Does not own the object; the constructor sets it and the destructor clears it.
std::atomic<ZNTBundledApp*> gRegistered{nullptr};

const QString kLprojExtension = QStringLiteral(".lproj");
const QString kDevelopmentLanguage = QStringLiteral("en");

QString executableFolder()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    // Before the application object exists, the process link is resolved instead, and the last
    // part is cut off: "/opt/app/bin/app" gives "/opt/app/bin". Where the link cannot be resolved
    // the result is empty, which contentsFolder() tests for.
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section(QLatin1Char('/'), 0, -2);
}

// "fr-CA" -> "fr-CA", "fr_CA", "fr"; "zh-Hant-TW" -> ... "zh-Hant", "zh_Hant", "zh".
QStringList languageFolderCandidates(const QString& language)
{
    // Both separators are made one first, so mixed spellings split alike. An empty language yields
    // no candidates.
    QStringList parts = QString(language).replace(QLatin1Char('_'), QLatin1Char('-')).split(QLatin1Char('-'), Qt::SkipEmptyParts);
    QStringList candidates;
    while (!parts.isEmpty()) {
        candidates.append(parts.join(QLatin1Char('-')));
        // A single part has no separator, so its second spelling would only repeat the first.
        if (parts.size() > 1)
            candidates.append(parts.join(QLatin1Char('_')));
        parts.removeLast();
    }
    return candidates;
}

} // namespace

ZNTBundledApp::ZNTBundledApp()
    : mDefaultLocalizedTable(QStringLiteral("localizable"))
{
    ZNTBundledApp* none = nullptr;
    // Succeeds only while nothing is registered, so the first instance stays the shared one when a
    // second is made. On failure the call overwrites none, which is why that is a local variable.
    gRegistered.compare_exchange_strong(none, this);
}

// Does not register: the fallback made by shared() would otherwise take the place of an
// application object created later.
ZNTBundledApp::ZNTBundledApp(DefaultInstance)
    : mDefaultLocalizedTable(QStringLiteral("localizable"))
{
}

ZNTBundledApp::~ZNTBundledApp()
{
    ZNTBundledApp* self = this;
    // Clears the registration only if it is this object's own; the end of a second instance leaves
    // the first one registered.
    gRegistered.compare_exchange_strong(self, nullptr);
}

ZNTBundledApp& ZNTBundledApp::shared()
{
    // A reference taken before an application object is registered stays bound to the fallback,
    // while later calls return the registered one. The registered object must outlive the
    // references handed out here.
    if (ZNTBundledApp* app = gRegistered.load())
        return *app;
    static ZNTBundledApp fallback{DefaultInstance{}};
    return fallback;
}

void ZNTBundledApp::Event_Open()
{
    // Comes first, so that onOpen() and the handler already find the type and creator set.
    p_init();
    onOpen();
    if (openHandler)
        openHandler();
}

void ZNTBundledApp::onOpen()
{
}

void ZNTBundledApp::p_init()
{
    // No package information exists outside a macOS bundle: the classic codes
    // of an application without a registered creator.
    QMutexLocker lock(&mMutex);
    mTypeCreator = Pair(QStringLiteral("APPL"), QStringLiteral("????"));
}

// ---- identity ----

QString ZNTBundledApp::bundleIdentifier() const
{
    return kBundleIdentifier;
}

QString ZNTBundledApp::bundleName() const
{
    return kBundleName;
}

QString ZNTBundledApp::bundleType() const
{
    QMutexLocker lock(&mMutex);
    return mTypeCreator.left.toString();
}

QString ZNTBundledApp::bundleCreator() const
{
    QMutexLocker lock(&mMutex);
    return mTypeCreator.right.toString();
}

QStringList ZNTBundledApp::bundleIconTypes() const
{
    return {QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("bmp")};
}

FolderItem ZNTBundledApp::bundleIconFile() const
{
    // The order of the types decides before the place does: resource() also searches the language
    // folders, so a png found there wins over a jpg in the resource folder itself.
    for (const QString& type : bundleIconTypes()) {
        const FolderItem icon = resource(bundleName(), type, QString());
        if (!icon.isNull())
            return icon;
    }
    return FolderItem();
}

// ---- folders ----

QStringList ZNTBundledApp::resourceFolderCandidates(const QString& exeFolder)
{
    // The leading :: selects the global function; without it this method would call itself without
    // end.
    return ::resourceFolderCandidates(exeFolder);
}

FolderItem ZNTBundledApp::resourceFolder() const
{
    return findResourceFolder(executableFolder());
}

FolderItem ZNTBundledApp::contentsFolder() const
{
    const QString exe = executableFolder();
    // One level above the executable: "/opt/app/bin" gives "/opt/app".
    return exe.isEmpty() ? FolderItem() : FolderItem(exe).parent();
}

FolderItem ZNTBundledApp::frameworksFolder() const
{
    const FolderItem lib = contentsFolder().child(QStringLiteral("lib"));
    return lib.isFolder() ? lib : FolderItem();
}

QString ZNTBundledApp::p_localizedFolderExtension()
{
    return kLprojExtension;
}

QStringList ZNTBundledApp::availableLocalizations() const
{
    const FolderItem folder = resourceFolder();
    if (folder.isNull())
        return {};
    {
        // Held only for the lookup, not while the disk is read. Two threads may both list the
        // folder, and the later one then stores its list over the other's. A language folder added
        // after the first call is not noticed.
        QMutexLocker lock(&mMutex);
        const auto found = mLocalizations.constFind(folder.path());
        if (found != mLocalizations.constEnd())
            return *found;
    }
    QStringList codes;
    const QStringList names = QDir(folder.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (QString name : names) {
        // "de.lproj" gives "de"; folders without the extension are left out.
        const qsizetype at = name.indexOf(kLprojExtension, 0, Qt::CaseInsensitive);
        if (at >= 0)
            codes.append(name.remove(at, kLprojExtension.size()));
    }
    QMutexLocker lock(&mMutex);
    mLocalizations.insert(folder.path(), codes);
    return codes;
}

QString ZNTBundledApp::pp_languageFolderName(const QString& language) const
{
    if (language.isEmpty())
        return QString();
    const QStringList available = availableLocalizations();
    // The candidates form the outer loop, so the most specific one wins whatever the order of the
    // folders. For "fr-CA", a folder "fr_CA.lproj" is chosen before "fr.lproj", which serves when
    // it is the only one. The name is built from the folder's own code, not from the spelling
    // asked for.
    for (const QString& candidate : languageFolderCandidates(language)) {
        for (const QString& code : available) {
            if (code.compare(candidate, Qt::CaseInsensitive) == 0)
                return code + kLprojExtension;
        }
    }
    return QString();
}

FolderItem ZNTBundledApp::resourceFolderLocalized(const QString& language) const
{
    const FolderItem folder = resourceFolder();
    if (folder.isNull())
        return FolderItem();
    const QString name = pp_languageFolderName(language);
    // With no fitting language the resource folder itself is returned, whereas resourceLocalized()
    // finds nothing in that case.
    return name.isEmpty() ? folder : folder.child(name);
}

// ---- resources ----

FolderItem ZNTBundledApp::pp_resourceIn(const FolderItem& folder, const QString& name, const QString& type,
                                        const QString& subFolder) const
{
    if (folder.isNull() || name.isEmpty())
        return FolderItem();
    // The type is an extension without its dot: sub folder "a", name "b" and type "txt" give
    // "a/b.txt".
    QString relative = subFolder.isEmpty() ? name : subFolder + QLatin1Char('/') + name;
    if (!type.isEmpty())
        relative += QLatin1Char('.') + type;
    if (QDir::isAbsolutePath(relative))
        return FolderItem();
    // Cleaning resolves ".." before the comparison: "../x" below "/r" becomes "/x" and is refused.
    // The slash in the prefix keeps "/r2/x" from counting as inside "/r". The folder's own path
    // must already be clean and without a trailing slash, or nothing would match.
    const QString path = QDir::cleanPath(folder.path() + QLatin1Char('/') + relative);
    // The names come from our own code, but a resource never lies outside its folder.
    if (!path.startsWith(folder.path() + QLatin1Char('/')))
        return FolderItem();
    const FolderItem item(path);
    return item.exists() ? item : FolderItem();
}

QStringList ZNTBundledApp::pp_lookupLanguages() const
{
    QStringList folders;
    QStringList languages = preferredLanguages();
    // The development language comes last, as the fallback for texts and files that the user's
    // languages lack.
    languages.append(kDevelopmentLanguage);
    for (const QString& language : languages) {
        const QString name = pp_languageFolderName(language);
        // "fr-CA" and "fr" may both lead to "fr.lproj", which is then searched only once, at its
        // earlier place.
        if (!name.isEmpty() && !folders.contains(name))
            folders.append(name);
    }
    return folders;
}

FolderItem ZNTBundledApp::resource(const QString& name, const QString& type, const QString& subFolder) const
{
    const FolderItem folder = resourceFolder();
    if (folder.isNull())
        return FolderItem();
    // A file directly in the resource folder wins over the localised ones of the same name.
    FolderItem item = pp_resourceIn(folder, name, type, subFolder);
    if (!item.isNull())
        return item;
    for (const QString& language : pp_lookupLanguages()) {
        item = pp_resourceIn(folder.child(language), name, type, subFolder);
        if (!item.isNull())
            return item;
    }
    return FolderItem();
}

FolderItem ZNTBundledApp::resourceLocalized(const QString& name, const QString& type, const QString& subFolder,
                                            const QString& localization) const
{
    const FolderItem folder = resourceFolder();
    const QString language = pp_languageFolderName(localization);
    if (folder.isNull() || language.isEmpty())
        return FolderItem();
    // Only this one folder is searched. "fr-CA" can be served by "fr.lproj" when it has no folder
    // of its own, but a file missing from the chosen folder is not looked for in another.
    return pp_resourceIn(folder.child(language), name, type, subFolder);
}

QString ZNTBundledApp::textualResource(const QString& name, const QString& type, const QString& subFolder) const
{
    return ZNTCoreLib::zntLoadText(resource(name, type, subFolder));
}

// ---- localised texts ----

QStringList ZNTBundledApp::preferredLanguages() const
{
    {
        QMutexLocker lock(&mMutex);
        // A list set for tests replaces the system's languages, even when it is empty.
        if (mTestLanguages)
            return *mTestLanguages;
    }
    // The system's languages stay the same while the program runs; asking Qt
    // costs microseconds, and the book model asks for every book it saves.
    static const QStringList system = QLocale::system().uiLanguages();
    return system;
}

void ZNTBundledApp::testOnlySetPreferredLanguages(const std::optional<QStringList>& languages)
{
    QMutexLocker lock(&mMutex);
    mTestLanguages = languages;
    // The folder order depends on the languages and is dropped; the parsed tables are keyed by
    // path and stay valid.
    mTableFolders.clear();
}

QString ZNTBundledApp::defaultLocalizedTable() const
{
    QMutexLocker lock(&mMutex);
    return mDefaultLocalizedTable;
}

void ZNTBundledApp::setDefaultLocalizedTable(const QString& table)
{
    QMutexLocker lock(&mMutex);
    mDefaultLocalizedTable = table;
}

QStringList ZNTBundledApp::pp_tableFolders() const
{
    const FolderItem folder = resourceFolder();
    if (folder.isNull())
        return {};
    // The key holds all that the result depends on, such as "/r", a line end and "fr,en", so
    // another folder or language list gets an entry of its own.
    const QString cacheKey = folder.path() + QLatin1Char('\n') + preferredLanguages().join(QLatin1Char(','));
    {
        QMutexLocker lock(&mMutex);
        const auto found = mTableFolders.constFind(cacheKey);
        if (found != mTableFolders.constEnd())
            return *found;
    }
    QStringList folders;
    for (const QString& language : pp_lookupLanguages())
        folders.append(folder.child(language).path());
    QMutexLocker lock(&mMutex);
    mTableFolders.insert(cacheKey, folders);
    return folders;
}

// The caller must hold mMutex, since mTables is read and changed here without locking. The
// reference points into mTables, and a later insert may move the entries, so it must not be used
// after the lock is released.
const QHash<QString, QString>& ZNTBundledApp::pp_table(const QString& path) const
{
    auto found = mTables.find(path);
    if (found != mTables.end())
        return *found;
    const FolderItem file(path);
    StringsTable table;
    if (file.isFile()) {
        table = StringsTable::fromFile(file);
        for (const QString& problem : table.problems())
            qWarning().noquote() << QStringLiteral("%1, %2").arg(path, problem);
    }
    // A missing file is stored as an empty table, so later lookups do not ask the disk again.
    // Changes to a file already read are not seen while the program runs.
    return *mTables.insert(path, table.entries());
}

QString ZNTBundledApp::localizedString(const QString& key, const QString& table, const QString& defaultText) const
{
    const QString tableName = table.isEmpty() ? defaultLocalizedTable() : table;
    if (tableName.isEmpty() && key.isEmpty())
        return defaultText;
    const QString fileName = tableName + QStringLiteral(".strings");
    for (const QString& folder : pp_tableFolders()) {
        // Taken anew for each folder and held until the found text has been copied out of the
        // table.
        QMutexLocker lock(&mMutex);
        const QHash<QString, QString>& entries = pp_table(folder + QLatin1Char('/') + fileName);
        const auto found = entries.constFind(key);
        // An entry with an empty value ends the search and gives the key, even if a later language
        // has a text. Only a missing entry moves on to the next folder.
        if (found != entries.constEnd())
            return found->isEmpty() ? key : *found;
    }
    return defaultText.isEmpty() ? key : defaultText;
}

QString ZNTBundledApp::localizedFormat(const QString& key, const QStringList& values) const
{
    return replacePlaceholders(localizedString(key), values);
}

// Replaces "^0" to "^9" in one pass: "^0 of ^1" with "3" and "10" gives "3 of 10". Inserted values
// are not scanned again, so a "^1" inside one stays as it is. Only one digit is read, so "^10" is
// value 1 followed by "0", and a number without a value is left in the text.
QString ZNTBundledApp::replacePlaceholders(const QString& text, const QStringList& values)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'^' && i + 1 < text.size() && text.at(i + 1).isDigit()) {
            const int n = text.at(i + 1).digitValue();
            if (n >= 0 && n < values.size()) {
                out += values.at(n);
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

QString ZNTBundledApp::p_localizedStringFromDictionary(const QString& table, const QString& key)
{
    QMutexLocker lock(&mMutex);
    if (mlocalizedStrings.isNull())
        mlocalizedStrings = Dictionary::create();
    Dictionary entries = Dictionary::fromVariant(mlocalizedStrings.value(table));
    if (entries.isNull()) {
        // Copied while the lock is held, because the lock is given up next:
        // resourceFolderLocalized() takes mMutex itself, and the file is read without blocking
        // other threads.
        const QString language = mWin_localeLanguageName;
        lock.unlock();
        const FolderItem folder = resourceFolderLocalized(language);
        const QString text = ZNTCoreLib::zntLoadText(folder.child(table + QStringLiteral(".strings")));
        lock.relock();
        // Nothing is stored for an empty or missing file, so the next call tries to read it again.
        if (text.isEmpty())
            return key;
        entries = Dictionary::fromVariant(mlocalizedStrings.value(table)); // another thread may have read it meanwhile
        if (entries.isNull()) {
            entries = Dictionary::create();
            // Stored while still empty and filled afterwards. This relies on the stored variant
            // and entries referring to the same dictionary, and the lock is held until the filling
            // is done.
            mlocalizedStrings.setValue(table, entries.toVariant());
            for (QStringView line : QStringView(text).split(u'\n')) {
                if (line.endsWith(u'\r'))
                    line.chop(1);
                // The line "a"="b"; loses its quotes and splits into a and b; and the final
                // semicolon is cut off below. A line with no "=" or with more than one is passed
                // over.
                const QStringList pieces = line.toString().remove(QLatin1Char('"')).split(QLatin1Char('='));
                if (pieces.size() != 2)
                    continue;
                QString value = pieces.at(1);
                if (value.endsWith(QLatin1Char(';')))
                    value.chop(1);
                entries.setValue(pieces.at(0), value);
            }
        }
    }
    const QVariant value = entries.value(key);
    // Only an absent key falls back to the key; an empty value is returned as empty, unlike in
    // localizedString().
    return value.isValid() ? value.toString() : key;
}

// ---- the user's folders ----

FolderItem ZNTBundledApp::preferencesFolder() const
{
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (config.isEmpty())
        return FolderItem();
    // The generic location is shared by all programs, so the bundle name is added to get a folder
    // of our own.
    return FolderItem(config).child(bundleName());
}

FolderItem ZNTBundledApp::userDocumentsFolder() const
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return documents.isEmpty() ? FolderItem() : FolderItem(documents);
}

} // namespace ZNTApplicationLib
