// AppBook: the localised versions carried out of and into language folders
// (one sub-folder per two-letter code).
#include "model/book/AppBookFolder.h"

#include "model/book/AppBookKinds.h"
#include "model/book/AppFileNames.h"
#include "model/book/AppModelEnvironment.h"

#include <QDir>
#include <QFile>

// Carries localised copies out into sub-folders named by language code, and turns such folders
// back into format records. The export resolves each localisation to a file under the library root
// and leaves copying, naming and tallying to pp_exportFormatFile; a localisation without a file is
// skipped and is no failure. The import takes the code from the folder's own name and appends to
// the caller's list, so the caller decides whether the records join a book.
bool AppBookFolder::pp_exportFormatsLocalizedToFolder(const FolderItem& folder, FolderExportTally* tally)
{
    if (folder.isNull() || !folder.isFolder())
        return false;
    const AppBook::FormatList& list = mAppBook.availableLocalizations();
    const FolderItem root = mAppBook.ownerDBRootFolder();
    bool done = true;
    for (const DBResourceFormatRef& format : list) {
        const QString code = format->localizedLanguage();
        // Only a two-letter code may become a folder name.
        if (!AppFileNames::isLanguageCode(code))
            continue;
        const FolderItem file = AppBook::fileForFormat(format, root);
        if (file.isNull())
            continue;
        const FolderItem languageFolder = AppFileNames::confinedChild(folder, code);
        if (languageFolder.isNull() || !QDir().mkpath(languageFolder.path())) {
            done = false;
            continue;
        }
        // The copy stands left of && so that it still runs after an earlier failure; done then
        // stays false.
        done = pp_exportFormatFile(file, languageFolder, tally) && done;
    }
    return done;
}

void AppBookFolder::p_importFormatsLocalizedFromFolder(const FolderItem& folder, AppBook::FormatList& formats)
{
    if (folder.isNull() || !folder.isFolder())
        return;
    const QString code = folder.name();
    if (!AppFileNames::isLanguageCode(code))
        return;
    // A code whose long name comes back as the code itself counts as unknown: "zz" answered with
    // "ZZ" adds nothing.
    const QString longName = AppModelEnvironment::shared()->localizedLists().longLanguageName(code);
    if (longName.compare(code, Qt::CaseInsensitive) == 0)
        return; // not a language folder
    const QFileInfoList items = QDir(folder.path()).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot,
                                                                  QDir::Name);
    for (const QFileInfo& info : items) {
        if (info.isHidden() || info.fileName().startsWith(u'.'))
            continue;
        const FolderItem item(info.absoluteFilePath());
        if (!AppBookKinds::isComicBook(item) && !AppBookKinds::isEBook(item))
            continue;
        formats.append(std::make_shared<DBResourceFormat>(item, code));
    }
}
