#pragma once
// ZNTBundledApp: what every part of the program asks of "the application":
// its identity, its resource files and its localised texts. A plain object
// (not a QObject and not a QApplication), so that this layer stays free of
// Qt Gui: the shell's application object derives from it or owns it. The
// pictures, sounds and dialogs of the application base need Qt Gui and live
// with the shell.
//
// One instance is the shared one (shared()): the first ZNTBundledApp made
// registers itself until it is destroyed; without one, a built-in default
// instance answers. Callers hold no ownership of what it returns.
//
// Resources. The resource folder is, in this order:
//   1. the folder named by the environment variable FOLVANE_RESOURCES;
//   2. <executable folder>/../share/folvane/resources (an installed program);
//   3. the source tree's resources/ that a build recorded beside its
//      programs (core/ResourceFolder.h), wherever the build folder lies;
// never the current directory. Language folders are "<code>.lproj" inside it.
// Every look-up asks the file system again and yields an existing file or
// folder, or none; a name that would leave the resource folder yields none.
//
// Localised texts. A key is the English text; localizedString() looks it up in
// the "<table>.strings" file of the first preferred language that has the
// table, then in "en", and answers the key itself when no table has it.
// Placeholders "^0" to "^9" stay in the text; replacePlaceholders() fills them.
//
// Threads: every look-up may be called from any thread (the table cache is
// guarded by a mutex). Nothing here throws or reports errors: absence is
// answered with none or the key.

#include "core/Dictionary.h"
#include "core/FolderItem.h"
#include "core/Pair.h"

#include <QHash>
#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QObject;

namespace ZNTApplicationLib {

class ZNTBundledApp {
public:
    // The identity is fixed, whatever the executable's file name is.
    static constexpr QLatin1String kBundleName{"Folvane"};
    static constexpr QLatin1String kBundleIdentifier{"quernfield.folvane"};

    ZNTBundledApp();
    virtual ~ZNTBundledApp();
    ZNTBundledApp(const ZNTBundledApp&) = delete;
    ZNTBundledApp& operator=(const ZNTBundledApp&) = delete;

    // The registered application object, or the built-in default one.
    static ZNTBundledApp& shared();

    // Life cycle: the shell calls Event_Open() once when the application
    // opens; it reads the bundle information, then raises Open (onOpen() and
    // openHandler), where the subclass's start-up runs.
    void Event_Open();
    std::function<void()> openHandler;

    // Identity.
    virtual QString bundleIdentifier() const;      // "quernfield.folvane"
    virtual QString bundleName() const;            // "Folvane"
    virtual QString bundleType() const;            // empty before Event_Open()
    virtual QString bundleCreator() const;         // empty before Event_Open()
    virtual QStringList bundleIconTypes() const;   // "png", "jpg", "bmp"
    // The icon file: the first of bundleName() with the types of
    // bundleIconTypes() that exists; none without one. The shell opens it.
    FolderItem bundleIconFile() const;

    // Folders.
    virtual FolderItem contentsFolder() const;     // the parent of the executable's folder
    virtual FolderItem resourceFolder() const;     // none when no candidate exists
    virtual FolderItem frameworksFolder() const;   // <contents>/lib when it exists
    // The language folder that serves the language ("fr-CA" is served by
    // "fr-CA.lproj", "fr_CA.lproj" or "fr.lproj"); the resource folder itself
    // when none does; none without a resource folder.
    virtual FolderItem resourceFolderLocalized(const QString& language) const;

    // Resources by name, type (the extension without its dot; empty when the
    // name is the whole file name) and sub-folder (empty: the resource folder
    // itself; may hold several levels, "DejaVu/bin").
    // resource() looks in the resource folder, then in the language folders
    // of the preferred languages and "en".
    virtual FolderItem resource(const QString& name, const QString& type, const QString& subFolder) const;
    // Only in the language folder that serves the localisation; none when no
    // language folder serves it.
    virtual FolderItem resourceLocalized(const QString& name, const QString& type, const QString& subFolder,
                                         const QString& localization) const;
    // The whole text of resource(); empty when missing.
    virtual QString textualResource(const QString& name, const QString& type, const QString& subFolder) const;

    // Localised texts. An empty table is the default table; an empty default
    // means none. Missing entry: the default, else the key.
    virtual QString localizedString(const QString& key, const QString& table = QString(),
                                    const QString& defaultText = QString()) const;
    // localizedString(key) with its placeholders filled.
    QString localizedFormat(const QString& key, const QStringList& values) const;
    // Replaces every "^n" (one digit) by values[n] in one pass; "^n" without a
    // value stays, and a value's own "^n" is never replaced again.
    static QString replacePlaceholders(const QString& text, const QStringList& values);

    QString defaultLocalizedTable() const;         // "localizable"
    void setDefaultLocalizedTable(const QString& table);
    static QString p_localizedFolderExtension();   // ".lproj"
    // The language codes of the resource folder's ".lproj" folders, in the
    // folder's listing order (by name); the folder is listed once (every
    // resource looked up in a language folder asks).
    virtual QStringList availableLocalizations() const;

    // The class's own table reader, kept for the texts it was given: one
    // entry a line, "key"="value"; with every double quote removed, split at
    // "=" (lines with none or several are skipped), a final ";" dropped,
    // nothing trimmed, no escapes. A table read once is kept for the life of
    // the object; a missing table is looked for again on every call.
    QString p_localizedStringFromDictionary(const QString& table, const QString& key);

    // The six dialogs. Every text they show is a key looked up here
    // (localizedString, default table), except the suggested file name and
    // the filter, which are used unchanged; an empty optional text keeps the
    // platform's default. window: a QWidget to be modal within, or none for
    // the whole application. Each returns once the person has answered,
    // through the installed DialogService (none installed: a cancel).
    void localizedDialogAlert(const QString& message, const QString& explanation, const QString& actionCaption,
                              QObject* window) const;
    // True exactly when the action button (the default one) was pressed.
    bool localizedDialogConfirm(const QString& message, const QString& actionCaption, const QString& cancelCaption,
                                const QString& explanation, QObject* window) const;
    // "An error of type <code> has occurred", explained by the table's entry
    // for the code's decimal text (empty table: the default one), else by
    // "No further detail is available for this type of error.".
    void localizedDialogErrorCode(qint64 code, const QString& table) const;
    // The chosen file (which need not exist), or none when cancelled.
    FolderItem localizedDialogSave(const QString& prompt, const QString& suggestedName, QObject* window) const;
    // Never empty: the first element is the dialog's answer (none when
    // cancelled); with multiple on, the further chosen files follow. The
    // dialog opens in startIn when given, else where the platform chooses.
    QList<FolderItem> localizedDialogChooseFile(const QString& prompt, const QString& actionCaption,
                                                const QString& filter, bool multiple, QObject* window,
                                                const FolderItem& startIn = FolderItem()) const;
    FolderItem localizedDialogChooseFolder(const QString& prompt, const QString& actionCaption,
                                           QObject* window) const;

    // The languages texts are chosen by, most preferred first (the system's
    // UI languages, read once, unless a test sets them).
    virtual QStringList preferredLanguages() const;
    void testOnlySetPreferredLanguages(const std::optional<QStringList>& languages);

    // Where the user's own files of the program go: the XDG configuration
    // folder's "Folvane" (preferences, recent libraries), and the Documents
    // folder (the default library). Neither is created here.
    virtual FolderItem preferencesFolder() const;
    virtual FolderItem userDocumentsFolder() const;

    // The folders tried for the resources beside an executable in folder
    // exeFolder, in order of preference (after FOLVANE_RESOURCES).
    static QStringList resourceFolderCandidates(const QString& exeFolder);

protected:
    virtual void onOpen();
    void p_init();                                 // fills the package type and creator

private:
    struct DefaultInstance {};
    explicit ZNTBundledApp(DefaultInstance);       // the built-in instance: never registered

    FolderItem pp_resourceIn(const FolderItem& folder, const QString& name, const QString& type,
                             const QString& subFolder) const;
    QString pp_languageFolderName(const QString& language) const; // "" when none serves it
    QStringList pp_lookupLanguages() const;        // preferred, then "en", folder names
    QStringList pp_tableFolders() const;           // the language folders localizedString() reads, in order
    const QHash<QString, QString>& pp_table(const QString& path) const; // requires mMutex

    QString mWin_localeLanguageName;               // the table reader's language; empty here
    Dictionary mlocalizedStrings;                  // the table reader's cache; guarded by mMutex
    Pair mTypeCreator;                             // package type, creator; set by p_init()
    QString mDefaultLocalizedTable;                // guarded by mMutex
    std::optional<QStringList> mTestLanguages;     // guarded by mMutex

    mutable QMutex mMutex;
    // Table file path -> entries (empty for a missing table); read once.
    mutable QHash<QString, QHash<QString, QString>> mTables;   // guarded by mMutex
    // Resource folder and languages -> the language folders to read, in order.
    mutable QHash<QString, QStringList> mTableFolders;         // guarded by mMutex
    // Resource folder -> its language codes, listed once.
    mutable QHash<QString, QStringList> mLocalizations;        // guarded by mMutex
};

} // namespace ZNTApplicationLib
