#pragma once
// AppDatabaseSettings: a library's settings file "info.plist", kept beside
// its database file: the library's own name, description and icon, the
// dates of its last backup and import, and the state of its window when it
// was last closed. The whole dictionary is read from and written to the file
// (ZNTXmlPlistParser), so keys these settings do not use survive.
//
// Keys (frozen: every library's file holds them):
//   "dbvers"          integer  format version, 100
//   "dbDesc"          string   description
//   "dbName"          string   customName
//   "lastBackupDate"  string   "YYYY-MM-DD hh:mm:ss"
//   "lastBackupDir"   string   the folder the last backup was made in (its path)
//   "lastImportDate"  string   "YYYY-MM-DD hh:mm:ss"
//   "dbIcon"          string   PNG bytes in Base64, lines of 76 characters
//   "booksIconScale"  real     shelf cover scale, 40 to 100 (percent)
//   "windowBounds"    string   "left,top,width,height"
//   "lastOrgListIdx"  integer  selected row of the organiser list
//   "lastOrgListType" string   type key of the organiser list last shown
//   "booksViewType"   integer  1 book list, 0 cover shelf
//
// Reading never fails loudly: a missing or malformed value reads as its
// default (no date, no picture, no rectangle, 100, 0, the empty text).
// Nothing is written until write() is called.
//
// Status codes (error()): 1001 after a write() that had no file to go to, or
// whose save failed. A file that exists but is not a property list with a
// dictionary root leaves the settings read from it without a dictionary:
// every key reads its default, setters are ignored and write() writes
// nothing, so the damaged file stays as it is (the reader reports it through
// the error-report service). A library being opened sets such a file aside
// and starts anew (forLibrary).
// Pictures go through the installed picture service (core/PictureService.h).
// One thread at a time.

#include "core/SettingsWriter.h"
#include "core/ZNTObjectWithProperties.h"
#include "core/ZNTXmlPlistParser.h"

#include <QDateTime>
#include <QObject>
#include <QRect>
#include <functional>
#include <memory>
#include <optional>

class AppDatabaseSettings : public ZNTCoreLib::ZNTObjectWithProperties {
public:
    static constexpr qint64 kVersion = 100;
    enum class Status : qint64 {
        NoFile = 1001,
        // The code of the one report of a damaged settings file (forLibrary):
        // the property-list reader's for a file that is no property list.
        DamagedFile = statusNumber(ZNTCoreLib::ZNTXmlPlistParser::Status::NotAPropertyList),
    };
    static constexpr int kMinimumBooksViewScale = 40;
    static constexpr int kMaximumBooksViewScale = 100;
    static constexpr int kDefaultBooksViewScale = 100;

    AppDatabaseSettings();                           // version 100, no file
    // read(file), then version 100 when none is stored. The file is
    // remembered even when it does not exist yet; the first write creates it.
    explicit AppDatabaseSettings(const FolderItem& file);

    // The settings of a library being opened, from its file. A file that is
    // there but holds no settings (no property list with a dictionary root,
    // or nothing at all) is set aside beside itself as "<name>.damaged" (a
    // name already taken gets a number) and reported once, naming both and
    // saying what is wrong with it; the settings then start from their
    // defaults with no file yet, for the opening to write anew. A damaged
    // file that cannot be set aside stays as it is, and the settings hold no
    // dictionary (nothing overwrites it), as a plain read leaves them.
    static std::shared_ptr<AppDatabaseSettings> forLibrary(const FolderItem& file);
    static constexpr QLatin1String kDamagedSuffix{".damaged"};

    // When file is a present item that is not a folder and the settings hold
    // a dictionary: an existing file replaces the dictionary (no merging), and
    // the file is remembered for write() either way. Otherwise nothing changes.
    void read(const FolderItem& file);
    // Writes the dictionary to file, or to the remembered file when none is
    // given. True when written. Without a dictionary nothing happens (false);
    // with no file to go to the status becomes 1001.
    // Several settings objects may stand for one library's file (the window's,
    // a worker's): writing the remembered file reads it again first and
    // changes only the keys set through this object since it last read or
    // wrote, so what another object wrote meanwhile is kept (and seen here).
    // Written through the settings writer on the calling thread, after the
    // writes of the file asked before: for workers; the event-loop thread
    // uses writeInBackground().
    bool write(const FolderItem& file = FolderItem());
    // The same write of the remembered file, done by the settings writer on
    // a worker (SettingsWriter: pending until written, a read of the file
    // meanwhile sees it), so that the calling (event-loop) thread neither
    // reads nor writes the file: the changes made here so far are taken
    // along. When the file was written, those changes count as written here
    // (a key set again meanwhile stays pending) and done gets true;
    // otherwise the status becomes 1001, the changes stay pending for the
    // next write and done gets false. done runs on the event-loop thread,
    // and only while context lives.
    static void writeInBackground(const std::shared_ptr<AppDatabaseSettings>& settings, QObject* context,
                                  std::function<void(bool written)> done = {});
    void setValueForKey(const QVariant& key, const QVariant& value) override;
    double version() const;                          // "dbvers"; 0 when absent
    bool fileExists() const;                         // a file is remembered and exists
    FolderItem sourceFile() const { return mSourceFile; }
    // A check the writes of the settings' own file ask on the thread that
    // saves them: false, and nothing is written (the library's folder is no
    // longer where it was opened: the settings go nowhere rather than into
    // another folder at its path). None: every write goes.
    void setWriteCondition(std::function<bool()> condition) { mWriteCondition = std::move(condition); }

    QString description() const;
    void setDescription(const QString& description);
    QString customName() const;
    void setCustomName(const QString& name);
    std::optional<QDateTime> lastBackupDate() const;
    void setLastBackupDate(const std::optional<QDateTime>& date); // none keeps the stored date
    // Where the backups are kept: the folder the last backup's folder was
    // made in; none before the first backup.
    FolderItem lastBackupFolder() const;
    void setLastBackupFolder(const FolderItem& folder); // none keeps the stored folder
    std::optional<QDateTime> lastImportDate() const;
    void setLastImportDate(const std::optional<QDateTime>& date); // none keeps the stored date
    // The icon as a picture; none when there is none, when the stored text
    // decodes to at most one byte, or when it is no picture.
    QVariant icon() const;
    // None removes the icon; a picture is stored as PNG (only when it
    // changes the text); a value that cannot be encoded changes nothing.
    void setIcon(const QVariant& picture);
    // The stored scale rounded to a whole number when it lies from 40 to
    // 100; 100 when absent or outside that range.
    int preferredBooksViewScale() const;
    void setPreferredBooksViewScale(double scale);   // only 40 to 100 is stored
    std::optional<QRect> libraryWindowCoord() const;
    void setLibraryWindowCoord(const std::optional<QRect>& bounds); // none stores ""
    qint64 lastOrganizerListIndex() const;
    void setLastOrganizerListIndex(qint64 index);
    QString lastOrgnizerListType() const;
    void setLastOrgnizerListType(const QString& type);
    qint64 preferredViewType() const;
    void setPreferredViewType(qint64 type);          // 1 stays 1, anything else stores 0

private:
    QList<std::pair<QVariant, QVariant>> p_changes() const; // each changed key and its value now (deep copies)
    SettingsWriter::Edit p_changesEdit() const;
    std::optional<QDateTime> p_date(const QString& key) const;
    void p_setDate(const QString& key, const std::optional<QDateTime>& date);
    std::optional<QRect> p_windowCoord(const QString& key) const;
    void p_setWindowCoord(const QString& key, const std::optional<QRect>& bounds);

    FolderItem mSourceFile;
    QList<QVariant> mChangedKeys;                    // set since the last read or write
    std::function<bool()> mWriteCondition;
};
