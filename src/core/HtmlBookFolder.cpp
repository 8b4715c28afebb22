/*
 * Judges a folder by its own extension and its items' names, opening no item; the extension test
 * compares against a record class looked up once in the format table.
 */
#include "core/HtmlBookFolder.h"

#include "core/FormatRegistry.h"

#include <QDir>
#include <QFileInfo>

namespace {

const QString& htmlRecordClass()
{
    // Filled at the first call; threads that arrive meanwhile wait for that one lookup.
    static const QString name = [] {
        const FormatRegistry::Format* html = FormatRegistry::find(QStringLiteral("html"));
        return html ? html->recordClass : QString();
    }();
    return name;
}

} // namespace

bool isHtmlBookExtension(const QString& extension)
{
    return !extension.isEmpty() && FormatRegistry::recordClassReads(htmlRecordClass(), extension);
}

bool isHtmlBookFolder(const FolderItem& folder)
{
    if (folder.isNull() || !folder.isFolder())
        return false;
    bool pages = isHtmlBookExtension(folder.extension());
    const QStringList names = QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        const QString extension = QFileInfo(name).suffix();
        // Tested before the book test, so index.html counts as a page and cannot reach the branch
        // that rejects the folder.
        if (isHtmlBookExtension(extension))
            pages = true;
        else if (FormatRegistry::isBookExtension(extension))
            return false;                            // a book of its own lies beside the pages
    }
    return pages;
}
