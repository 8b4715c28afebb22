/*
 * Sends deserialize() and serialize() on to the virtual read() and write(), and turns the bytes of
 * a file into text that is offered to one format after another. read() takes the bytes from
 * p_readFile(), decodes them as UTF-8 and passes them to p_tryFormats(), which stops at the first
 * validateData() that answers true. With the answers given here the format list is empty, so a
 * subclass must override both availableFormats() and validateData() to take in anything.
 */
#include "ebook/metadata/ZNTMetadataContainer.h"

#include "ebook/metadata/XmlNode.h"

#include <QFile>

namespace ZNTMetadataLib {

void ZNTMetadataContainer::deserialize(const FolderItem& file)
{
    read(file);
}

void ZNTMetadataContainer::serialize(const FolderItem& file)
{
    write(file);
}

QString ZNTMetadataContainer::version() const
{
    return QString();
}

QString ZNTMetadataContainer::fileExtension() const
{
    return QString();
}

QStringList ZNTMetadataContainer::availableFormats() const
{
    return {};
}

QString ZNTMetadataContainer::currentFormat() const
{
    return QString();
}

QString ZNTMetadataContainer::rootID() const
{
    return QString();
}

bool ZNTMetadataContainer::write(const FolderItem&)
{
    return false;
}

void ZNTMetadataContainer::read(const FolderItem& file)
{
    // An empty file still gives a value (zero bytes), so the formats are tried on an empty text;
    // they are skipped just when p_readFile() answers nullopt.
    if (const std::optional<QByteArray> bytes = p_readFile(file))
        p_tryFormats(QString::fromUtf8(*bytes));
}

QString ZNTMetadataContainer::toString()
{
    return QString();
}

std::shared_ptr<XmlNode> ZNTMetadataContainer::toXml()
{
    // The name is matched without regard to case, so "XML" counts too. A subclass that lists it
    // must also override p_createXml(), whose answer here is nullptr and would reach the caller as
    // it is.
    if (availableFormats().contains(QLatin1String("xml"), Qt::CaseInsensitive))
        return p_createXml();
    return XmlNode::createDocument();
}

void ZNTMetadataContainer::p_tryFormats(const QString& data)
{
    const QStringList formats = availableFormats();
    for (const QString& format : formats) {
        if (validateData(data, format))
            return;
    }
}

bool ZNTMetadataContainer::validateData(const QString&, const QString&)
{
    return false;
}

std::shared_ptr<XmlNode> ZNTMetadataContainer::p_createXml()
{
    return nullptr;
}

std::optional<QByteArray> ZNTMetadataContainer::p_readFile(const FolderItem& file)
{
    if (file.isNull() || !file.isFile())
        return std::nullopt;
    QFile in(file.path());
    // The size is checked before opening, so an oversized file is never loaded; a file of exactly
    // 67,108,864 bytes still passes.
    if (in.size() > kMaxFileSize || !in.open(QIODevice::ReadOnly)) {
        setError(Status::Unreadable);
        return std::nullopt;
    }
    QByteArray bytes = in.readAll();
    // readAll() returns what it got even after a failure, so error() is what keeps a partly read
    // file from being taken as a whole one.
    if (in.error() != QFileDevice::NoError) {
        setError(Status::Unreadable);
        return std::nullopt;
    }
    return bytes;
}

} // namespace ZNTMetadataLib
