#pragma once
// AppPreference: the application's preferences, one store (ZNTPreference)
// named "quernfield.<bundle name in lower case>.prefs" ("quernfield.folvane.prefs.plist"
// in the preferences folder), layout version "101". The application object
// makes one at start-up and keeps it for the life of the process.
//
// Keys of the file, frozen (older files and other programs read them), with
// their defaults:
//   "PreferenceVersion"        "101"
//   "quitOnClosure"            true    quitOnClosure
//   "libraryPath"              ""      defaultLibrary (the folder's file URL)
//   "copyFiles"                true    copyFiles
//   "modifyFileNameAtStoring"  true    changeFileNameAfterCopy
//   "moveToTrash"              false   moveToTrashAfterCopy
//   "autoUploadToBestCloud"    false   autoUploadToBestCloudAvail
//   "viewBooksScale"           100     preferredBooksViewScale
//   "checkupdatesatlaunch"     false   checkUpdatesAtLaunch
//   "recentEmailAddresses"     {"lastIdx" -1, "maxNum" 20; "addresses" once one is added}
//   "libraryWindCoord"         absent  libraryWindowCoord ("left,top,width,height")
//   "webWindCoord"             absent  webWindowCoord
//
// Every setter asks for the file to be written at once (see ZNTPreference:
// on a worker, through the settings writer). Getters read what
// is stored: a Boolean entry holding something else reads true only for a
// non-zero number or the texts "true", "yes" and "1"; an absent one reads
// false. Readers on worker threads (copyFiles) are safe.

#include "base/ZNTPreference.h"

#include <QRect>
#include <QStringList>
#include <optional>

class AppPreference : public ZNTApplicationLib::ZNTPreference {
public:
    static constexpr int kMinimumBooksViewScale = 40;
    static constexpr int kMaximumBooksViewScale = 100;
    static constexpr int kDefaultBooksViewScale = 100;
    static constexpr qint64 kDefaultRecentAddressesMax = 20;

    AppPreference();                               // reads the file or loads the defaults

    // None when "libraryPath" is empty; otherwise the folder of the stored
    // file URL (an absolute path is accepted too), whether or not it exists.
    FolderItem defaultLibrary() const;
    void setDefaultLibrary(const FolderItem& folder); // a missing item stores ""
    // The same for the folder of a library that has just opened from it
    // (so it exists): the disk is not asked, on the event-loop thread.
    void setDefaultLibraryOpened(const FolderItem& folder);

    bool copyFiles() const;
    void setCopyFiles(bool value);
    bool autoUploadToBestCloudAvail() const;
    void setAutoUploadToBestCloudAvail(bool value);
    std::optional<QRect> libraryWindowCoord() const;
    void setLibraryWindowCoord(const std::optional<QRect>& frame);
    bool moveToTrashAfterCopy() const;
    void setMoveToTrashAfterCopy(bool value);
    bool quitOnClosure() const;
    void setQuitOnClosure(bool value);
    // The stored percentage when it is 40 or more, else 100. The setter
    // takes only 40 to 100 and ignores anything else.
    int preferredBooksViewScale() const;
    void setPreferredBooksViewScale(int percent);
    std::optional<QRect> webWindowCoord() const;
    void setWebWindowCoord(const std::optional<QRect>& frame);
    bool changeFileNameAfterCopy() const;
    void setChangeFileNameAfterCopy(bool value);
    bool checkUpdatesAtLaunch() const;
    void setCheckUpdatesAtLaunch(bool value);

    // The recent mail addresses in slot order (not in order of use); empty
    // when there are none or the entry is damaged.
    QStringList recentEmailAddresses() const;
    // Puts the address into the ring unless it is empty or already there
    // (letter case ignored). A full ring overwrites the address written
    // longest ago. The change is written at once whatever writeNow says.
    void recentEmailAddressesAdd(const QString& address, bool writeNow = true);

protected:
    void p_init() override;

private:
    bool p_boolValue(const QString& key) const;
    std::optional<QRect> p_windowCoord(const QString& key) const;
    void p_setWindowCoord(const QString& key, const std::optional<QRect>& frame);
    qint64 pp_recentEmailAddressesMax() const;     // "maxNum"; 20 when missing or below 1
    qint64 pp_recentEmailAddressesLastIdx() const; // "lastIdx"; -1 when missing
};

