#pragma once
// AppUnpackedBookConsumer: what the MOBI and Kindle readers share. They do
// not read their containers themselves: a binding has the extractor unpack
// the whole book into a private temporary folder of this reader (two
// readers of books of one name never share or delete each other's folder)
// and reads the unpacked files. The folder goes on the next binding and
// when the reader is destroyed; what callers keep (package, navigation
// document, picture bytes) is shared and outlives it.
//
// Pictures are kept as their encoded bytes with a key (a path inside the
// unpacked book), read while the folder is there; bytes that QImageReader
// cannot size are no picture. The cover is looked up once per binding, and
// only once a package is loaded. One thread at a time.
//
// The folders are named for the process (TemporaryFolders.h, prefix
// "folvane-book"), so that a start removes those that a crashed or killed
// run left (removeLeftoverFolders).

#include "ebook/metadata/ZNTNCXPackage.h"
#include "ebook/metadata/ZNTOPFPackage.h"
#include "ebook/readers/AppBookConsumer.h"

#include <QTemporaryDir>

class AppUnpackedBookConsumer : public AppBookConsumer {
public:
    ~AppUnpackedBookConsumer() override;

    virtual std::shared_ptr<ZNTDCElementsSet> dcElements() const;
    virtual std::shared_ptr<ZNTOPFLib::ZNTOPFMetadata> metadata() const;
    virtual std::optional<QByteArray> cover();               // picture bytes, or none
    virtual QStringList imagesPath() const;                  // the keys, in order
    // The bytes of the first picture whose key equals path, letter case ignored.
    virtual std::optional<QByteArray> imageForPath(const QString& path) const;
    virtual QList<QByteArray> images() const;
    virtual std::shared_ptr<ZNTNCXLib::ZNTNCXPackage> navigationPackage() { return mmPackageNavigation; }

    // The unpacked book while the reader holds it; none otherwise.
    FolderItem unpackedFolder() const { return mTempFolder; }
    // Where the next binding unpacks: a QTemporaryDir template (a path whose
    // name ends in "XXXXXX"); empty, the default: the process's folder of
    // kFolderPrefix. A caller that names the folder removes what a crash
    // leaves of it.
    void setUnpackFolderTemplate(const QString& pathTemplate) { mUnpackTemplate = pathTemplate; }

    static constexpr QLatin1String kFolderPrefix{"folvane-book"};
    // Removes the folders of unpacked books that no running process owns
    // (TemporaryFolders::removeLeftovers); answers how many went. Any
    // thread; it deletes, so never the interface thread.
    static qint64 removeLeftoverFolders();

protected:
    AppUnpackedBookConsumer() = default;

    // Drops everything read and deletes the unpacked folder.
    void p_reset();
    // Unpacks the source into a new private folder (mTempFolder); false
    // without source or when the extractor gives nothing.
    bool p_unpack();
    virtual std::optional<QByteArray> p_lookupCover() = 0;

    // The file that href names from folderPath (a "/"-terminated path inside
    // folder, or empty), resolved and confined as PackageReading::resolvedPath
    // says; none when it would leave folder or is not a file there.
    static FolderItem p_fileInside(const FolderItem& folder, const QString& folderPath, const QString& href);
    void p_addImage(const QString& key, const FolderItem& file);

    std::shared_ptr<ZNTOPFLib::ZNTOPFPackage> mPackageData;
    QList<std::pair<QString, QByteArray>> mImages;
    std::optional<QByteArray> mCover;
    bool mCoverSearched = false;
    FolderItem mTempFolder;
    std::shared_ptr<ZNTNCXLib::ZNTNCXPackage> mmPackageNavigation;

private:
    std::unique_ptr<QTemporaryDir> mmUnpackDir;
    QString mUnpackTemplate;
};
