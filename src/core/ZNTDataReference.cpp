/*
 * Keeps a reference as entries of the base's property dictionary and turns it into a file item, a
 * URL or text on request. The constructors and fromString() write a kind and its content bytes;
 * file() reads them back and branches on the kind, and url() goes through file() for the kinds
 * that name a file without being a URL. Paths and file URLs pass the same absolute-path check
 * before an item is made. Resolving can set the status, so file() and url() are not const.
 */
#include "core/ZNTDataReference.h"

#include "core/FileUtilities.h"

#include <QDir>
#include <QStringDecoder>
#include <QUrl>

namespace ZNTCoreLib {

namespace {

// Frozen: libraries and the recent-libraries list store references by these keys.
const QString kTypeKey = QStringLiteral("type");
const QString kContentKey = QStringLiteral("content");
const QString kLabelKey = QStringLiteral("label");
const QString kUserDataKey = QStringLiteral("udata");

bool sameKind(const QString& kind, QLatin1String literal)
{
    return kind.compare(literal, Qt::CaseInsensitive) == 0;
}

QString fileUrlText(const FolderItem& item)
{
    return QUrl::fromLocalFile(item.path()).toString(QUrl::FullyEncoded);
}

} // namespace

QString ZNTDataReference::binaryType(const QString& identifier)
{
    // Works on a copy of the template; "image/png" gives "binaryType:image/png".
    return QString(kBinaryTypeTemplate).replace(QLatin1String("^mimetype"), identifier, Qt::CaseInsensitive);
}

ZNTDataReference::ZNTDataReference() = default;

ZNTDataReference::ZNTDataReference(const QByteArray& content, const QString& kind)
{
    setContent(content);
    setDataType(kind);
}

ZNTDataReference::ZNTDataReference(const ZNTDataReference& source)
    : ZNTObjectWithProperties() // a dictionary of its own, never the source's
{
    if (!source.isValid())
        return;
    setLabel(source.label());
    setDataType(source.dataType());
    // Absent content stays absent here instead of turning into 0 bytes.
    if (const std::optional<QByteArray> bytes = source.content())
        setContent(QByteArray(bytes->constData(), bytes->size())); // a block of its own
    setUserData(source.userData());
}

ZNTDataReference::ZNTDataReference(const FolderItem& item, const QString& kind)
{
    if (item.isNull())
        return;
    // Stores the constant rather than the caller's spelling, so "PATHTYPE" is kept as "pathType".
    if (sameKind(kind, kPathType)) {
        setContent(item.path().toUtf8());
        setDataType(kPathType);
    } else if (sameKind(kind, kMacBookmarkType)) {
        setDataType(kMacBookmarkType);
        // A virtual call made during construction runs this class's version, even when a subclass
        // object is being built.
        setContent(p_urlToMacBookmark(fileUrlText(item)));
    } else if (sameKind(kind, kSavedLinkType)) {
        setDataType(kSavedLinkType);
        // "/a/b" is stored as "folvane-savedlink:/a/b"; file() strips the same prefix.
        setContent(QByteArray(kSavedLinkPrefix.data(), kSavedLinkPrefix.size()) + item.path().toUtf8());
    } else {
        setContent(fileUrlText(item).toUtf8());
        setDataType(kUrlType);
    }
}

ZNTDataReference::ZNTDataReference(const QString& text)
{
    fromString(text);
}

bool ZNTDataReference::isValid() const
{
    return ZNTObjectWithProperties::isValid() && !dataType().isEmpty();
}

QString ZNTDataReference::dataType() const
{
    return valueForKey(kTypeKey).toString();
}

void ZNTDataReference::setDataType(const QString& kind)
{
    setValueForKey(kTypeKey, kind);
}

std::optional<QByteArray> ZNTDataReference::content() const
{
    const QVariant value = valueForKey(kContentKey);
    if (value.metaType().id() == QMetaType::QByteArray)
        return value.toByteArray();
    if (variantIsText(value)) // a hand-written property list may hold text
        return value.toString().toUtf8();
    // A value of any other type counts as no content.
    return std::nullopt;
}

void ZNTDataReference::setContent(const std::optional<QByteArray>& content)
{
    // None is written as an invalid QVariant and an empty array as a 0-byte value, so the two stay
    // distinct.
    setValueForKey(kContentKey, content ? QVariant(*content) : QVariant());
}

QString ZNTDataReference::label() const
{
    return valueForKey(kLabelKey).toString();
}

void ZNTDataReference::setLabel(const QString& label)
{
    setValueForKey(kLabelKey, label);
}

QVariant ZNTDataReference::userData() const
{
    return valueForKey(kUserDataKey);
}

void ZNTDataReference::setUserData(const QVariant& value)
{
    setValueForKey(kUserDataKey, value);
}

bool ZNTDataReference::empty() const
{
    const std::optional<QByteArray> bytes = content();
    return !bytes || bytes->isEmpty();
}

FolderItem ZNTDataReference::file()
{
    const QString kind = dataType();
    if (sameKind(kind, kPathType))
        return pp_itemFromPath(toString());
    if (sameKind(kind, kUrlType)) {
        const QByteArray bytes = content().value_or(QByteArray());
        if (!bytes.left(4).toLower().startsWith("file"))
            return FolderItem(); // a web URL: no file, and no fault either
        return pp_itemFromUrl(toString());
    }
    if (sameKind(kind, kMacBookmarkType)) {
        const QString url = p_macBookmarkToUrl(content());
        // This class's hook returns empty text after setting the status; a URL from an override is
        // resolved like "urlType" content.
        return url.isEmpty() ? FolderItem() : pp_itemFromUrl(url);
    }
    if (sameKind(kind, kSavedLinkType)) {
        const QByteArray bytes = content().value_or(QByteArray());
        if (!bytes.startsWith(QByteArray(kSavedLinkPrefix.data(), kSavedLinkPrefix.size()))) {
            setError(Status::MacOnlyReference); // a saved link written on macOS
            return FolderItem();
        }
        // The remainder is checked as a path, so a bare prefix ends in NotAPathOrUrl.
        return pp_itemFromPath(QString::fromUtf8(bytes.mid(kSavedLinkPrefix.size())));
    }
    return FolderItem();
}

FolderItem ZNTDataReference::fileRelativeTo(const FolderItem& base) const
{
    // The kind is not consulted: the content is read as a path whatever it is.
    return zntFolderitemFromRelativePath(toString(QStringConverter::Utf8), base);
}

QString ZNTDataReference::url()
{
    const QString kind = dataType();
    // Returned as stored, without checking that it parses.
    if (sameKind(kind, kUrlType))
        return toString();
    if (sameKind(kind, kPathType) || sameKind(kind, kMacBookmarkType) || sameKind(kind, kSavedLinkType)) {
        // A failed resolution leaves the status that file() set.
        const FolderItem item = file();
        return item.isNull() ? QString() : fileUrlText(item);
    }
    return QString();
}

QString ZNTDataReference::toString(std::optional<QStringConverter::Encoding> encoding) const
{
    const std::optional<QByteArray> bytes = content();
    if (!bytes || bytes->isEmpty())
        return QString();
    // ConvertInitialBom keeps a leading byte order mark in the text; by default the decoder would
    // strip it.
    QStringDecoder decoder(encoding.value_or(QStringConverter::Utf8), QStringConverter::Flag::ConvertInitialBom);
    return decoder.decode(*bytes);
}

void ZNTDataReference::fromString(const QString& text)
{
    setContent(text.toUtf8()); // the empty text gives 0 bytes, not none
    // Tested before the single slash, which every "://" also contains. "a/b" becomes "pathType",
    // although file() accepts only absolute paths; "notes" becomes
    // "binaryType:application/x-binary".
    if (text.contains(QLatin1String("://")))
        setDataType(kUrlType);
    else if (text.contains(QLatin1Char('/')))
        setDataType(kPathType);
    else
        setDataType(binaryType(kGenericBinaryIdentifier));
}

bool ZNTDataReference::p_checkForEquality(const ZNTObject& other) const
{
    const auto* that = dynamic_cast<const ZNTDataReference*>(&other);
    if (!that)
        return false;
    // No content and 0 bytes both read as the empty text.
    if (content().value_or(QByteArray()) != that->content().value_or(QByteArray()))
        return false;
    if (dataType().compare(that->dataType(), Qt::CaseInsensitive) != 0)
        return false;
    return label().compare(that->label(), Qt::CaseInsensitive) == 0;
}

ZNTObjectRef ZNTDataReference::p_clone() const
{
    // Goes through the copy constructor, so a reference that is not valid clones as an empty one.
    return std::make_shared<ZNTDataReference>(*this);
}

std::optional<QByteArray> ZNTDataReference::p_urlToMacBookmark(const QString&)
{
    setError(Status::MacOnlyReference);
    return std::nullopt;
}

QString ZNTDataReference::p_macBookmarkToUrl(const std::optional<QByteArray>&)
{
    setError(Status::MacOnlyReference);
    return QString();
}

FolderItem ZNTDataReference::pp_itemFromPath(const QString& path)
{
    // A relative path would be read against the working folder: refused.
    if (path.isEmpty() || !QDir::isAbsolutePath(path) || path.contains(QChar(0))) {
        setError(Status::NotAPathOrUrl);
        return FolderItem();
    }
    return FolderItem(path);
}

FolderItem ZNTDataReference::pp_itemFromUrl(const QString& text)
{
    QUrl url(text);
    // Only this machine's files: no host, or "localhost".
    if (url.host().compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        url.setHost(QString());
    if (!url.isValid() || !url.isLocalFile() || !url.host().isEmpty()) {
        setError(Status::NotAPathOrUrl);
        return FolderItem();
    }
    return pp_itemFromPath(url.toLocalFile());
}

} // namespace ZNTCoreLib
