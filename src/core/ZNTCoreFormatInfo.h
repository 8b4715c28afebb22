#pragma once
// ZNTCoreFormatInfo: the descriptor of one file format: extension, display
// name, MIME type, uniform type identifier, magic bytes and content type.
// Every property is a view of one key of the property dictionary, which is
// what a serialised descriptor holds:
//     extension "extension", name "description", mimeType "mimetype",
//     utiType "uti", magicNumber "magik", contentType "contenttype"
// (frozen: format tables and settings files store these keys).
// Valid when a display name, extension, MIME type or type identifier is set.
// One thread at a time; held through std::shared_ptr. magicNumber() throws
// ZNTException -108 when "magik" holds something other than bytes (only a
// hand-made dictionary can put it there).

#include "core/ZNTObjectWithProperties.h"

#include <QByteArray>
#include <optional>

class ZNTCoreFormatInfo : public ZNTCoreLib::ZNTObjectWithProperties {
public:
    ZNTCoreFormatInfo();
    // A dictionary of its own holding the source's entries; the magic bytes
    // are copied into a block of their own, object values are shared.
    ZNTCoreFormatInfo(const ZNTCoreFormatInfo& source);
    ZNTCoreFormatInfo& operator=(const ZNTCoreFormatInfo&) = delete;

    bool isValid() const override;

    QString extension() const;
    void setExtension(const QString& extension);
    QString name() const;                           // the display name
    void setName(const QString& name);
    QString mimeType() const;
    void setMimeType(const QString& mimeType);
    QString utiType() const;
    void setUtiType(const QString& utiType);
    std::optional<QByteArray> magicNumber() const;  // none when absent
    void setMagicNumber(const std::optional<QByteArray>& magic);
    QString contentType() const;
    void setContentType(const QString& contentType);

protected:
    ZNTObjectRef p_clone() const override;
};
