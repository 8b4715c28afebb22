#pragma once
// ZNTMetadataContainer: the abstract base of every metadata document. A
// document is read from a file or a text in one of its formats (the first
// format whose validateData() accepts the data wins), written back to a file,
// and turned into text or into an XML document. Every format-specific step
// belongs to a subclass; this base answers empty values.
//
// Status codes (Status, error()): 0 fine; Unreadable a file that exists but
// cannot be read (unreadable, or larger than kMaxFileSize); NotWritten a
// file that cannot be written. Subclasses add their own (the XML package: the XML error number).
// A missing file item, or a file that does not exist, is read as nothing and
// sets no status. A document is used by one thread at a time.
//
// Subclasses: C++ constructors reach the overrides of the class being
// constructed, so a subclass's constructor from a file calls read(), and its
// constructor from a text calls p_tryFormats(), itself.

#include "core/ZNTObject.h"

#include <QStringList>
#include <optional>

namespace ZNTMetadataLib {

class XmlNode;

class ZNTMetadataContainer : public ZNTCoreLib::ZNTObject {
public:
    static constexpr qint64 kMaxFileSize = 64LL * 1024 * 1024;
    enum class Status : qint64 {
        Unreadable = 1000,
        NotWritten = 1001,
    };

    using ZNTObject::deserialize;
    using ZNTObject::serialize;
    void deserialize(const FolderItem& file) override;  // read(file)
    void serialize(const FolderItem& file) override;    // write(file)

    virtual QString version() const;
    virtual QString fileExtension() const;              // without the dot
    virtual QStringList availableFormats() const;       // empty: none
    virtual QString currentFormat() const;
    virtual QString rootID() const;                     // the name of the root element

    // Writes the document to file; false when nothing was written (the base
    // writes nothing).
    virtual bool write(const FolderItem& file);
    // Reads file (as UTF-8 text here) and tries the formats on it.
    virtual void read(const FolderItem& file);
    virtual QString toString();
    // The XML form: p_createXml() when "xml" is one of the formats, else an
    // empty document.
    virtual std::shared_ptr<XmlNode> toXml();

protected:
    ZNTMetadataContainer() = default;

    // Tries each format in order with validateData() until one accepts data.
    void p_tryFormats(const QString& data);
    // Whether data in format was accepted (and taken); the base accepts nothing.
    virtual bool validateData(const QString& data, const QString& format);
    virtual std::shared_ptr<XmlNode> p_createXml();
    // The bytes of an existing file, or none with status Unreadable.
    std::optional<QByteArray> p_readFile(const FolderItem& file);
};

} // namespace ZNTMetadataLib
