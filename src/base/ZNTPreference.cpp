/*
 * Keeps the preferences as one dictionary in memory and hands it whole to the settings writer
 * after a change. p_read() fills it from the file and adds the defaults it lacks, or takes the
 * defaults alone when the file yields no dictionary. mMutex guards the dictionary and is not
 * recursive, so a method here releases it before calling another that locks it. mLoading holds
 * back the writes setValue() would otherwise start while defaults are being filled in.
 */
#include "base/ZNTPreference.h"

#include "base/ZNTBundledApp.h"
#include "core/SettingsWriter.h"
#include "core/ZNTXmlPlistParser.h"

#include <QDebug>
#include <QMutexLocker>

namespace ZNTApplicationLib {

const QString ZNTPreference::kVersionKey = QStringLiteral("PreferenceVersion");

ZNTPreference::ZNTPreference(const QString& identifier, const QString& version, const FolderItem& defaultFile)
    : mBundleID(identifier), mVersion(version), mWrites(std::make_unique<QObject>())
{
    // A default file that does not exist at this moment is forgotten: pp_loadDefaults() then goes
    // straight to p_init(), even if the file appears later.
    if (!defaultFile.isNull() && defaultFile.exists())
        mDefaultFile = defaultFile;
}

bool ZNTPreference::isValid() const
{
    QMutexLocker lock(&mMutex);
    return !mBundleID.isEmpty() && !mPreferences.isNull();
}

QVariantList ZNTPreference::keys() const
{
    if (!isValid())
        return {};
    QMutexLocker lock(&mMutex);
    return mPreferences.keys();
}

QVariant ZNTPreference::value(const QString& key) const
{
    if (!isValid())
        return QVariant();
    QMutexLocker lock(&mMutex);
    return mPreferences.value(key);
}

void ZNTPreference::setValue(const QString& key, const QVariant& value)
{
    if (!isValid())
        return;
    {
        QMutexLocker lock(&mMutex);
        mPreferences.setValue(key, value);
    }
    // A subclass's p_init() may come through here during a load, when the dictionary is only
    // partly filled; writing then would put an incomplete set on the disk.
    if (!mLoading)
        write();
}

void ZNTPreference::deserialize(const Dictionary& data)
{
    if (data.isNull())
        return;
    QMutexLocker lock(&mMutex);
    mPreferences = data;
}

Dictionary ZNTPreference::serialize() const
{
    QMutexLocker lock(&mMutex);
    return mPreferences;
}

FolderItem ZNTPreference::p_prefFile() const
{
    if (mBundleID.isEmpty())
        return FolderItem();
    const FolderItem folder = ZNTBundledApp::shared().preferencesFolder();
    return folder.isNull() ? FolderItem() : folder.child(mBundleID + QStringLiteral(".plist"));
}

bool ZNTPreference::write()
{
    if (!isValid())
        return false;
    const FolderItem file = p_prefFile();
    if (file.isNull()) {
        setError(Status::NotWritten);
        return false;
    }
    const auto answer = [this, file](bool written) {
        if (written)
            return;
        setError(Status::NotWritten);
        qWarning().noquote() << QStringLiteral("The preferences could not be written to %1.").arg(file.path());
    };
    // Copied under the lock; the preferences folder is ours to create on the first write.
    QMutexLocker lock(&mMutex);
    // The answer captures this, so mWrites goes along as the object that bounds its life.
    SettingsWriter::writeWhole(file, mPreferences.toVariant(), SettingsWriter::Folder::Create, mWrites.get(), answer);
    // True means handed over, not yet on the disk; a later failure shows only through the answer
    // above.
    return true;
}

bool ZNTPreference::p_initFromFile(const FolderItem& file)
{
    // Must run before the lock, since the dictionary form locks mMutex itself. An unreadable file
    // leaves the old dictionary in place, so callers clear it first; otherwise old entries would
    // count as success.
    ZNTObject::deserialize(file); // the dictionary form adopts the root; 1000 when unreadable
    QMutexLocker lock(&mMutex);
    return !mPreferences.isNull();
}

bool ZNTPreference::p_checkPrefVersion() const
{
    QMutexLocker lock(&mMutex);
    const QVariant stored = mPreferences.value(kVersionKey);
    // Compared as text: a version stored as the integer 101 is "101".
    return stored.isValid() && stored.toString() == mVersion;
}

void ZNTPreference::p_updateRequired()
{
    QMutexLocker lock(&mMutex);
    mPreferences.setValue(kVersionKey, mVersion);
}

void ZNTPreference::p_init()
{
    QMutexLocker lock(&mMutex);
    mPreferences = Dictionary::create();
    mPreferences.setValue(kVersionKey, mVersion);
}

void ZNTPreference::pp_loadDefaults()
{
    if (!mDefaultFile.isNull() && p_initFromFile(mDefaultFile))
        return;
    p_init();
}

// Borrows mPreferences to build the defaults, then puts the loaded dictionary back. Call it only
// with mLoading set, as p_read() does: a write in between would save the defaults over the user's
// entries.
Dictionary ZNTPreference::pp_defaults()
{
    const Dictionary loaded = serialize();
    {
        QMutexLocker lock(&mMutex);
        mPreferences = Dictionary(); // so that a default file is read afresh
    }
    pp_loadDefaults();
    Dictionary defaults = serialize();
    QMutexLocker lock(&mMutex);
    mPreferences = loaded;
    return defaults;
}

void ZNTPreference::defaultStatus()
{
    // The earlier value is restored rather than false, so a call made during a load neither writes
    // nor ends the load's hold on writes.
    const bool wasLoading = mLoading;
    mLoading = true;
    {
        QMutexLocker lock(&mMutex);
        mPreferences = Dictionary();
    }
    pp_loadDefaults();
    mLoading = wasLoading;
    if (!mLoading)
        write();
}

void ZNTPreference::p_read()
{
    mLoading = true;
    const FolderItem file = p_prefFile();
    const bool fileExisted = !file.isNull() && file.exists();
    bool changed = false;
    if (p_initFromFile(file)) {
        const Dictionary defaults = pp_defaults();
        QMutexLocker lock(&mMutex);
        for (const auto& [key, value] : defaults) {
            // Presence decides, not the value: a file with A=false against defaults A=true, B=5
            // keeps A=false and gains B=5.
            if (!mPreferences.hasKey(key)) {
                mPreferences.setValue(key, value);
                changed = true;
            }
        }
        lock.unlock();
        // A file stamped 100 against version 101 is restamped 101 and written back with its other
        // entries kept.
        if (!p_checkPrefVersion()) {
            p_updateRequired();
            changed = true;
        }
    } else {
        pp_loadDefaults();
        if (fileExisted)
            qWarning().noquote() << QStringLiteral("%1 is no readable preferences file; the defaults are used "
                                                   "until a preference changes.").arg(file.path());
        else
            changed = true; // the first start: the file is made with every default
    }
    // Cleared only now, so a load starts at most one write however many keys it added.
    mLoading = false;
    if (changed)
        write();
}

} // namespace ZNTApplicationLib
