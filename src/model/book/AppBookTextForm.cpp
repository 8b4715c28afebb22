// AppBook: the text form that carries a book between library windows
// (drag and drop), also between two libraries.
#include "model/book/AppBook.h"

#include "model/book/AppBookKinds.h"
#include "core/ZNTException.h"
#include "core/ZNTXmlPlistParser.h"
#include "database/records/RecordValues.h"
#include "model/book/AppExchangeFile.h"
#include "model/book/AppFileNames.h"

#include <QUrl>

namespace {

QString pp_urlPath(const FolderItem& item)
{
    return item.isNull() ? QString() : QUrl::fromLocalFile(item.path()).toString();
}

FolderItem pp_itemOfUrl(const QString& text)
{
    const QUrl url(text);
    if (!url.isValid() || !url.isLocalFile())
        return {};
    return FolderItem(url.toLocalFile());
}

QVariantList pp_listValue(const Dictionary& data, const QString& key)
{
    const QVariant value = data.value(key);
    if (value.metaType() != QMetaType::fromType<QVariantList>())
        throw ZNTCoreLib::ZNTException(-1700, QStringLiteral("\"%1\" is missing or not a list").arg(key));
    return value.toList();
}

// A file of a dropped book is taken only when it exists inside the library
// folder the text names and is a book file (by its extension, or a folder
// holding an HTML book): a text from elsewhere must not make the receiving
// library copy arbitrary files.
bool pp_acceptable(const FolderItem& file, const FolderItem& library)
{
    return !file.isNull() && !library.isNull() && file.exists() && AppFileNames::isInside(file, library)
        && AppBookKinds::isBookFile(file);
}

} // namespace

QString AppBook::toString()
{
    Dictionary data = serialize();
    const FolderItem root = ownerDBRootFolder();
    const FolderItem first = firstAvailableFile();
    data.setValue(QStringLiteral("ownerdb_rootfolder"), pp_urlPath(root));
    data.setValue(QStringLiteral("book_rootfolder"), first.isNull() ? QString() : pp_urlPath(first.parent()));
    data.setValue(QStringLiteral("book_idsuffix"), QString(u'_' + QString::number(resource()->id())));
    const QString cover = AppExchangeFile::pictureText(imageForCover());
    if (!cover.isEmpty())
        data.setValue(QStringLiteral("book_cover"), cover);
    QVariantList urls;
    for (const DBResourceFormatRef& format : availableFormats()) {
        const FolderItem file = fileForFormat(format, root);
        if (!file.isNull())
            urls.append(pp_urlPath(file));
    }
    data.setValue(QStringLiteral("book_urls"), urls);
    QVariantList localized;
    for (const DBResourceFormatRef& format : availableLocalizations()) {
        const FolderItem file = fileForFormat(format, root);
        if (!file.isNull())
            localized.append(QString(format->localizedLanguage() + u'|' + pp_urlPath(file)));
    }
    data.setValue(QStringLiteral("book_locurls"), localized);
    ZNTCoreLib::ZNTXmlPlistParser writer;
    writer.setData(data.toVariant());
    return writer.toString();
}

void AppBook::fromString(const QString& text)
{
    const ZNTCoreLib::ZNTXmlPlistParser parser(text);
    const Dictionary data = Dictionary::fromVariant(parser.data());
    if (!parser.isValid() || data.isNull())
        return;
    deserialize(data);
    const QString rootText = RecordValues::text(data.value(QStringLiteral("ownerdb_rootfolder")));
    FolderItem root;
    if (!rootText.isEmpty()) {
        root = pp_itemOfUrl(rootText);
        if (root.isNull())
            throw ZNTCoreLib::ZNTException(-1700, QStringLiteral("\"ownerdb_rootfolder\" is no file URL"), this);
        mmOwnerDBRootFolder = root;
    }
    if (data.hasKey(QStringLiteral("book_cover")) && pp_book()) {
        const QByteArray bytes = RecordValues::fromBase64Text(RecordValues::text(data.value(QStringLiteral("book_cover"))));
        if (!bytes.isEmpty())
            pp_book()->setCover(bytes);
    }
    for (const QVariant& entry : pp_listValue(data, QStringLiteral("book_urls"))) {
        const FolderItem file = pp_itemOfUrl(RecordValues::text(entry));
        if (pp_acceptable(file, root))
            addFormat(std::make_shared<DBResourceFormat>(file, QString()));
    }
    for (const QVariant& entry : pp_listValue(data, QStringLiteral("book_locurls"))) {
        const QString value = RecordValues::text(entry);
        const qsizetype bar = value.indexOf(u'|');
        if (bar < 0)
            continue;
        const QString code = value.left(bar);
        if (!AppFileNames::isLanguageCode(code))
            continue;
        const FolderItem file = pp_itemOfUrl(value.mid(bar + 1));
        if (pp_acceptable(file, root))
            addFormat(std::make_shared<DBResourceFormat>(file, code));
    }
}
