#pragma once
// ZNTDataReference: a piece of data named by kind. A file by its native path,
// by the framework's saved link or by a URL, or the data itself as bytes with
// a type identifier; plus a display label and a free user value.
//
// The whole state is the property dictionary of the base ("type", "content",
// "label", "udata"), so the base serialises it to a dictionary and to a
// property list. Kinds are compared without regard to letter case.
//
// Kinds and their content:
//   "pathType"          the item's absolute native path, UTF-8
//   "urlType"           a URL text ("file:///..." for a file)
//   "tessellinkType"    a saved link; ours is kSavedLinkPrefix + the path
//   "macbookmarkType"   macOS bookmark data
//   "binaryType:<id>"   any bytes of the type identifier <id>
// Bookmark data and saved links written on macOS cannot be resolved here:
// file() gives none with status MacOnlyReference and the content is kept unchanged, so
// the reference survives a round trip through this program.
//
// Status codes (Status, error(); reset by defaultStatus()):
//   NotAPathOrUrl     file(): the content is not an absolute path or a local file URL
//   MacOnlyReference  file(): macOS bookmark data, or a saved link made on macOS
// Nothing here throws. One thread at a time; held through std::shared_ptr.
// A reference from a picture is made in the GUI layer (ZNTPictureReference.h).

#include "core/ZNTObjectWithProperties.h"

#include <QByteArray>
#include <QLatin1String>
#include <QStringConverter>
#include <optional>

namespace ZNTCoreLib {

class ZNTDataReference : public ZNTObjectWithProperties {
public:
    static constexpr QLatin1String kPathType{"pathType"};
    static constexpr QLatin1String kMacBookmarkType{"macbookmarkType"};
    static constexpr QLatin1String kSavedLinkType{"tessellinkType"};
    static constexpr QLatin1String kUrlType{"urlType"};
    static constexpr QLatin1String kBinaryTypeTemplate{"binaryType:^mimeType"};
    static constexpr QLatin1String kGenericBinaryIdentifier{"application/x-binary"};
    // Head of the saved links that this program writes: frozen, stored in
    // libraries.
    static constexpr QLatin1String kSavedLinkPrefix{"folvane-savedlink:"};
    enum class Status : qint64 {
        NotAPathOrUrl = 1000,
        MacOnlyReference = -2053,
    };

    // "binaryType:" followed by identifier (the template with "^mimeType"
    // replaced, matched without regard to case).
    static QString binaryType(const QString& identifier);

    ZNTDataReference();                                          // empty, not valid
    ZNTDataReference(const QByteArray& content, const QString& kind);
    // Label, kind, a separate copy of the content and the same user value;
    // nothing at all from a source that is not valid. The status starts at 0.
    ZNTDataReference(const ZNTDataReference& source);
    // The item in the asked kind: "pathType", "tessellinkType",
    // "macbookmarkType" (no content here, status MacOnlyReference); every other kind,
    // the empty and binary ones too, gives "urlType" with the file URL.
    // No item: an empty reference.
    ZNTDataReference(const FolderItem& item, const QString& kind);
    explicit ZNTDataReference(const QString& text);              // fromString(text)
    ZNTDataReference& operator=(const ZNTDataReference&) = delete;

    bool isValid() const override;                               // the kind is not empty

    QString dataType() const;                                    // "" when absent
    void setDataType(const QString& kind);
    std::optional<QByteArray> content() const;                   // none when absent
    void setContent(const std::optional<QByteArray>& content);
    QString label() const;
    void setLabel(const QString& label);
    QVariant userData() const;
    void setUserData(const QVariant& value);

    bool empty() const;                                          // no content, or 0 bytes

    // The item the reference names: "pathType", "urlType" with a "file" URL,
    // and our own saved links. The item need not exist. Web URLs and binary
    // kinds give none with status 0; see the status codes above.
    FolderItem file();
    // The content as a relative path under base (zntFolderitemFromRelativePath).
    FolderItem fileRelativeTo(const FolderItem& base) const;
    // "urlType": the content; kinds that name a file: that file's URL;
    // otherwise empty.
    QString url();
    // The content bytes as text in the encoding (UTF-8 when none); empty
    // without content.
    QString toString(std::optional<QStringConverter::Encoding> encoding = std::nullopt) const;
    // Content := the text's UTF-8 bytes; kind := "urlType" when the text holds
    // "://", "pathType" when it holds "/", else the generic binary kind.
    // Label and user value stay.
    void fromString(const QString& text);

protected:
    // Contents as bytes (exact: paths differ by case on this system), then
    // kinds and labels without regard to case. The user value is not compared.
    bool p_checkForEquality(const ZNTObject& other) const override;
    ZNTObjectRef p_clone() const override;

    // macOS bookmark data cannot be made or read here: none / empty text,
    // status MacOnlyReference.
    virtual std::optional<QByteArray> p_urlToMacBookmark(const QString& url);
    virtual QString p_macBookmarkToUrl(const std::optional<QByteArray>& bookmark);

private:
    FolderItem pp_itemFromPath(const QString& path);
    FolderItem pp_itemFromUrl(const QString& url);
};

} // namespace ZNTCoreLib
