/*
 * Keeps a library's settings as one dictionary with typed getters and setters, next to a list of
 * the keys changed since the last read or write. read() fills the dictionary and empties the list;
 * setters add to it through setValueForKey(), and removing the icon adds its key by hand. Both
 * ways of writing the remembered file pass the settings writer an edit that lays only the listed
 * keys over what the file holds at that moment, so several objects can share one file.
 * forLibrary() comes before all this when a library opens and moves a damaged file out of the way.
 */
#include "database/records/AppDatabaseSettings.h"

#include "core/ErrorReport.h"
#include "core/FileUtilities.h"
#include "core/PictureService.h"
#include "core/Variant.h"
#include "core/ZNTXmlPlistParser.h"
#include "database/records/RecordValues.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QRegularExpression>
#include <cmath>
#include <limits>

namespace {

// Frozen: the keys of every library's "info.plist".
const QString kKeyVersion = QStringLiteral("dbvers");
const QString kKeyDescription = QStringLiteral("dbDesc");
const QString kKeyName = QStringLiteral("dbName");
const QString kKeyLastBackupDate = QStringLiteral("lastBackupDate");
const QString kKeyLastBackupFolder = QStringLiteral("lastBackupDir");
const QString kKeyLastImportDate = QStringLiteral("lastImportDate");
const QString kKeyIcon = QStringLiteral("dbIcon");
const QString kKeyBooksIconScale = QStringLiteral("booksIconScale");
const QString kKeyWindowBounds = QStringLiteral("windowBounds");
const QString kKeyLastOrgListIndex = QStringLiteral("lastOrgListIdx");
const QString kKeyLastOrgListType = QStringLiteral("lastOrgListType");
const QString kKeyBooksViewType = QStringLiteral("booksViewType");

// The number a field begins with, cut to a whole number; 0 without one.
int leadingInteger(const QString& field)
{
    // An exponent or unit is not part of the match: "12.7px" gives 12, "-3.9" gives -3, "1e3"
    // gives 1 and ".5" gives 0.
    static const QRegularExpression number(QStringLiteral("^\\s*[+-]?(\\d+\\.?\\d*|\\.\\d+)"));
    const QRegularExpressionMatch match = number.match(field);
    if (!match.hasMatch())
        return 0;
    const double value = match.captured().trimmed().toDouble();
    // A run of digits too long for a double converts to infinity and reads as 0.
    if (!std::isfinite(value))
        return 0;
    // Bounded before the cast, because converting a double outside int's range is undefined;
    // "99999999999" becomes 2147483647.
    return int(qBound<double>(std::numeric_limits<int>::min(), std::trunc(value), std::numeric_limits<int>::max()));
}

} // namespace

AppDatabaseSettings::AppDatabaseSettings()
{
    // Going through setValueForKey() also lists the version as a change, so a later write carries
    // it.
    setValueForKey(kKeyVersion, kVersion);
}

AppDatabaseSettings::AppDatabaseSettings(const FolderItem& file)
{
    // The order matters: read() empties the list of changes, so the version has to be set after it
    // to count as one still to be written.
    read(file);
    if (version() == 0)
        setValueForKey(kKeyVersion, kVersion);
}

std::shared_ptr<AppDatabaseSettings> AppDatabaseSettings::forLibrary(const FolderItem& file)
{
    std::shared_ptr<AppDatabaseSettings> settings;
    QList<ErrorReport> said;
    {
        // What the reader says of a damaged file becomes part of the one report below.
        ScopedErrorCapture capture;
        settings = std::make_shared<AppDatabaseSettings>(file);
        said = capture.reports();
    }
    // QFileInfo reports size 0 for a missing file too, so fileExists() limits this to a file that
    // is really there.
    const bool empty = settings->fileExists() && QFileInfo(file.path()).size() == 0;
    if (!settings->fileExists() || (settings->isValid() && !empty)) {
        // The capture held these reports back; they are passed on here, or whatever the reader
        // said of a usable file would be lost.
        for (const ErrorReport& report : std::as_const(said))
            reportError(report);
        return settings;
    }
    QStringList damage;
    for (const ErrorReport& report : std::as_const(said))
        damage.append(report.message);
    const QString why = empty              ? QStringLiteral("The file is empty.")
                        : damage.isEmpty() ? QStringLiteral("The file holds no dictionary of settings.")
                                           : damage.join(u'\n');
    // The new name is built from the full path, so the damaged file stays in the same folder:
    // "info.plist" becomes "info.plist.damaged" when that name is free.
    const FolderItem aside = ZNTCoreLib::zntFileAutoRename(FolderItem(file.path() + kDamagedSuffix));
    const QString shown = QDir::toNativeSeparators(file.path());
    // QFile::rename() does not overwrite an existing file, so an earlier damaged copy survives
    // even if the name is taken in the meantime.
    if (aside.isNull() || !QFile::rename(file.path(), aside.path())) {
        reportError(ErrorReport{statusNumber(Status::DamagedFile),
                                QStringLiteral("The library's settings file “%1” is damaged and could not be set aside; "
                                               "the library opens without its settings.")
                                    .arg(shown),
                                QStringLiteral("AppDatabaseSettings"), why});
        return settings;
    }
    reportError(ErrorReport{statusNumber(Status::DamagedFile),
                            QStringLiteral("The library's settings file “%1” is damaged. It is kept as “%2”, and the "
                                           "library's settings start again from their defaults.")
                                .arg(shown, aside.name()),
                            QStringLiteral("AppDatabaseSettings"), why});
    // Constructed a second time on purpose: the path is free now, so this object finds no file,
    // starts with a dictionary of defaults and still remembers the path for the first write.
    return std::make_shared<AppDatabaseSettings>(file);
}

void AppDatabaseSettings::read(const FolderItem& file)
{
    // Settings that have lost their dictionary stay that way: a later read() on the same object
    // does nothing, and a new object is needed.
    if (file.isNull() || file.isFolder() || !isValid())
        return;
    const ZNTCoreLib::ZNTXmlPlistParser reader(file);
    // No input: no file and none being written. No dictionary for a damaged file:
    // nothing can then overwrite it.
    if (reader.error() != statusNumber(ZNTCoreLib::ZNTXmlPlistParser::Status::NoInput))
        setData(Dictionary::fromVariant(reader.data()));
    mSourceFile = file;
    // Changes made before a read are no longer listed. Where there was no file their values remain
    // in the dictionary, and they reach a new file as part of the whole that p_changesEdit() takes
    // along.
    mChangedKeys.clear();
}

void AppDatabaseSettings::setValueForKey(const QVariant& key, const QVariant& value)
{
    ZNTObjectWithProperties::setValueForKey(key, value);
    // A key is listed once however often it is set, and it is listed even when the value is the
    // one already held. Only the key is kept; p_changes() looks up the value when a write is
    // prepared.
    if (!mChangedKeys.contains(key))
        mChangedKeys.append(key);
}

QList<std::pair<QVariant, QVariant>> AppDatabaseSettings::p_changes() const
{
    QList<std::pair<QVariant, QVariant>> changes;
    // A key whose entry was removed yields an invalid value here, which p_changesEdit() takes as
    // an order to delete it from the file.
    for (const QVariant& key : std::as_const(mChangedKeys))
        changes.append({key, Dictionary::cloneValue(valueForKey(key))});
    return changes;
}

SettingsWriter::Edit AppDatabaseSettings::p_changesEdit() const
{
    // What the file holds when it is saved, with this object's changes on
    // top; the whole of these settings where it holds no dictionary.
    return [changes = p_changes(), whole = data().clone(), condition = mWriteCondition](const SettingsWriter::Stored& stored) {
        if (condition && !condition())
            return QVariant();                       // the file stays as it is
        const Dictionary onDisk = Dictionary::fromVariant(stored.root);
        // If the file has gained a new "lastImportDate" from another object and only "dbName" was
        // changed here, the result holds both. Without a dictionary on disk there is nothing to
        // merge with, so everything is written.
        Dictionary edited = onDisk.isNull() ? whole.clone() : onDisk.clone();
        for (const auto& [key, value] : changes) {
            if (value.isValid())
                edited.setValue(key, Dictionary::cloneValue(value));
            else
                edited.remove(key);
        }
        return edited.toVariant();
    };
}

bool AppDatabaseSettings::write(const FolderItem& file)
{
    if (!isValid())
        return false;
    const FolderItem target = file.isNull() ? mSourceFile : file;
    if (target.isNull()) {
        setError(Status::NoFile);
        return false;
    }
    // Only the remembered file is merged with its present content; any other target receives this
    // object's whole dictionary, and the write condition is not asked.
    const bool own = target == mSourceFile;
    const std::optional<QVariant> written =
        own ? SettingsWriter::writeNow(target, p_changesEdit(), SettingsWriter::Folder::MustExist)
            : SettingsWriter::writeWholeNow(target, data().toVariant(), SettingsWriter::Folder::MustExist);
    // Returning before the list is emptied keeps the changes pending, so the next write tries them
    // again.
    if (!written) {
        setError(Status::NoFile);
        return false;
    }
    if (own)
        setData(Dictionary::fromVariant(*written));  // what another holder wrote meanwhile is seen here
    mChangedKeys.clear();
    return true;
}

void AppDatabaseSettings::writeInBackground(const std::shared_ptr<AppDatabaseSettings>& settings, QObject* context,
                                            std::function<void(bool)> done)
{
    const bool valid = settings && settings->isValid() && !settings->mSourceFile.isNull();
    // What this object changed, as it stands now (none: the key goes).
    QList<std::pair<QVariant, QVariant>> changes;
    // This snapshot is kept for the answer, which needs the values as they were sent to tell them
    // from values set while the write was running.
    if (valid)
        changes = settings->p_changes();
    QPointer<QObject> receiver(context);
    // A QPointer is null both when no context was given and when the context has been destroyed;
    // this flag separates the two, so that done still runs in the first case.
    const bool guarded = context != nullptr;
    // Holding the shared pointer keeps the settings alive until the answer has updated their list
    // of changes.
    const auto answer = [settings, changes, receiver, guarded, done = std::move(done)](bool written) {
        if (settings) {
            if (written) {
                for (const auto& [key, value] : changes) {
                    // Exactly: a name set again in another letter case is a change still to write.
                    if (settings->valueForKey(key) == value)
                        settings->mChangedKeys.removeAll(key);
                }
            } else {
                settings->setError(Status::NoFile);
            }
        }
        if (done && (!guarded || receiver))
            done(written);
    };
    // p_changesEdit() collects the changes again, but nothing runs on this object in between, so
    // they equal the snapshot above. The call is made even without a file or an edit, and the
    // answer is left to the writer in that case too.
    SettingsWriter::write(valid ? settings->mSourceFile : FolderItem(), valid ? settings->p_changesEdit() : nullptr,
                          SettingsWriter::Folder::MustExist, nullptr, answer);
}

double AppDatabaseSettings::version() const
{
    return RecordValues::real(valueForKey(kKeyVersion));
}

bool AppDatabaseSettings::fileExists() const
{
    return !mSourceFile.isNull() && mSourceFile.exists();
}

QString AppDatabaseSettings::description() const { return RecordValues::text(valueForKey(kKeyDescription)); }
void AppDatabaseSettings::setDescription(const QString& description) { setValueForKey(kKeyDescription, description); }
QString AppDatabaseSettings::customName() const { return RecordValues::text(valueForKey(kKeyName)); }
void AppDatabaseSettings::setCustomName(const QString& name) { setValueForKey(kKeyName, name); }
std::optional<QDateTime> AppDatabaseSettings::lastBackupDate() const { return p_date(kKeyLastBackupDate); }
void AppDatabaseSettings::setLastBackupDate(const std::optional<QDateTime>& date) { p_setDate(kKeyLastBackupDate, date); }
FolderItem AppDatabaseSettings::lastBackupFolder() const
{
    const QString path = RecordValues::text(valueForKey(kKeyLastBackupFolder));
    return path.isEmpty() ? FolderItem() : FolderItem(path);
}
void AppDatabaseSettings::setLastBackupFolder(const FolderItem& folder)
{
    if (!folder.isNull())
        setValueForKey(kKeyLastBackupFolder, folder.path());
}
std::optional<QDateTime> AppDatabaseSettings::lastImportDate() const { return p_date(kKeyLastImportDate); }
void AppDatabaseSettings::setLastImportDate(const std::optional<QDateTime>& date) { p_setDate(kKeyLastImportDate, date); }

std::optional<QDateTime> AppDatabaseSettings::p_date(const QString& key) const
{
    const QVariant stored = valueForKey(key);
    if (stored.metaType().id() == QMetaType::QDateTime) // a hand-edited file may hold a plist date
        return stored.toDateTime().isValid() ? std::optional<QDateTime>(stored.toDateTime()) : std::nullopt;
    // Text is the form p_setDate() stores, so a plist date from an edited file turns into text the
    // next time that date is set.
    return RecordValues::parseSqlDateTime(RecordValues::text(stored));
}

void AppDatabaseSettings::p_setDate(const QString& key, const std::optional<QDateTime>& date)
{
    if (date && date->isValid())
        setValueForKey(key, RecordValues::sqlDateTimeText(*date));
}

QVariant AppDatabaseSettings::icon() const
{
    const QByteArray bytes = RecordValues::fromBase64Text(RecordValues::text(valueForKey(kKeyIcon)));
    if (bytes.size() <= 1)
        return QVariant();
    return decodedPicture(bytes);
}

void AppDatabaseSettings::setIcon(const QVariant& picture)
{
    // The removal below works on data() directly and not through setValueForKey(), so it needs a
    // dictionary to be there.
    if (!isValid())
        return;
    const QString stored = RecordValues::text(valueForKey(kKeyIcon));
    if (!picture.isValid()) {
        if (!stored.isEmpty()) {
            data().remove(kKeyIcon);
            // The key must be listed by hand, since data().remove() bypasses setValueForKey();
            // otherwise the icon would go from memory but stay in the file at the next write.
            if (!mChangedKeys.contains(QVariant(kKeyIcon)))
                mChangedKeys.append(kKeyIcon);
        }
        return;
    }
    const QByteArray png = encodedPicture(picture, "PNG");
    if (png.isEmpty())
        return;
    const QString text = RecordValues::base64Lines(png);
    // An unchanged icon is not listed as a change, so a later write does not put it over one that
    // another object has stored meanwhile.
    if (text != stored)
        setValueForKey(kKeyIcon, text);
}

int AppDatabaseSettings::preferredBooksViewScale() const
{
    const QVariant stored = valueForKey(kKeyBooksIconScale);
    if (!variantIsNumber(stored) && !variantIsText(stored))
        return kDefaultBooksViewScale;
    bool ok = variantIsNumber(stored);
    const double scale = ok ? stored.toDouble() : stored.toString().trimmed().toDouble(&ok);
    // Written as a negated range so that a NaN, which fails both comparisons, also gives the
    // default. The range is tested before rounding: 72.6 gives 73, but 39.8 gives 100 and not 40.
    if (!ok || !(scale >= kMinimumBooksViewScale && scale <= kMaximumBooksViewScale))
        return kDefaultBooksViewScale;
    return qRound(scale);
}

void AppDatabaseSettings::setPreferredBooksViewScale(double scale)
{
    // A value out of range is dropped, not clamped: after 80, setting 120 leaves 80 stored.
    // Fractions are stored as they are and rounded only on reading.
    if (scale >= kMinimumBooksViewScale && scale <= kMaximumBooksViewScale)
        setValueForKey(kKeyBooksIconScale, scale);
}

std::optional<QRect> AppDatabaseSettings::libraryWindowCoord() const { return p_windowCoord(kKeyWindowBounds); }

void AppDatabaseSettings::setLibraryWindowCoord(const std::optional<QRect>& bounds)
{
    p_setWindowCoord(kKeyWindowBounds, bounds);
}

std::optional<QRect> AppDatabaseSettings::p_windowCoord(const QString& key) const
{
    const QString text = RecordValues::text(valueForKey(key));
    if (text.isEmpty())
        return std::nullopt;
    const QStringList fields = text.split(QLatin1Char(','));
    // The count of fields is strict but their content is not: "10,,800px,600" gives left 10, top
    // 0, width 800 and height 600, while "10,20,800" gives no rectangle.
    if (fields.size() != 4)
        return std::nullopt;
    return QRect(leadingInteger(fields.at(0)), leadingInteger(fields.at(1)), leadingInteger(fields.at(2)),
                 leadingInteger(fields.at(3)));
}

void AppDatabaseSettings::p_setWindowCoord(const QString& key, const std::optional<QRect>& bounds)
{
    if (!bounds) {
        // The key is kept with an empty text, which p_windowCoord() reads back as no rectangle.
        setValueForKey(key, QString());
        return;
    }
    // Width and height are stored, not right() and bottom(), which in QRect lie one less than left
    // plus width and top plus height. The order matches the QRect constructor used for reading.
    const QStringList fields = {QString::number(bounds->left()), QString::number(bounds->top()),
                                QString::number(bounds->width()), QString::number(bounds->height())};
    setValueForKey(key, fields.join(QLatin1Char(',')));
}

qint64 AppDatabaseSettings::lastOrganizerListIndex() const { return RecordValues::integer(valueForKey(kKeyLastOrgListIndex)); }
void AppDatabaseSettings::setLastOrganizerListIndex(qint64 index) { setValueForKey(kKeyLastOrgListIndex, index); }
QString AppDatabaseSettings::lastOrgnizerListType() const { return RecordValues::text(valueForKey(kKeyLastOrgListType)); }
void AppDatabaseSettings::setLastOrgnizerListType(const QString& type) { setValueForKey(kKeyLastOrgListType, type); }
qint64 AppDatabaseSettings::preferredViewType() const { return RecordValues::integer(valueForKey(kKeyBooksViewType)); }
// The limit to 0 or 1 is applied only here, so 2 is stored as 0; preferredViewType() returns
// whatever whole number the file holds.
void AppDatabaseSettings::setPreferredViewType(qint64 type) { setValueForKey(kKeyBooksViewType, qint64(type == 1 ? 1 : 0)); }
