#pragma once
// HTTP::MultipartForm: the body of a "multipart/form-data" message: named
// elements, each a text field (QByteArray) or an uploaded file (FolderItem).
//
// Uploads: every file part is written into a private temporary folder that
// the form makes (readable by this user only), under a name the form chooses
// ("upload-1", "upload-2", ...). The name the client gave is kept as
// metadata only (clientFileName()); it never becomes a path. The files are
// removed with the form, that is when the request that holds it is gone.
// The bytes written for one form are capped (uploadLimit): a file part that
// would pass the cap is left out, as is one that cannot be written.
//
// Elements keep the order in which they were added; names compare without
// regard to case. A form belongs to the connection handler of its request
// and is used by one thread at a time. Reading an absent element or an index
// outside the list throws ZNTException; so does toString() when a file
// cannot be read. fromData never fails: what it cannot read is left out.

#include "core/Dictionary.h"
#include "core/FolderItem.h"

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <memory>

class QTemporaryDir;

namespace HTTP {

class MultipartForm {
public:
    static constexpr qint64 kDefaultUploadLimit = 64 * 1024 * 1024;

    MultipartForm();
    ~MultipartForm();
    MultipartForm(const MultipartForm&) = delete;
    MultipartForm& operator=(const MultipartForm&) = delete;

    QByteArray Boundary = QByteArrayLiteral("qUiLlSeRvEbOuNdArY");

    qsizetype count() const;
    bool hasElement(const QString& name) const;
    // The value: QByteArray for a field, FolderItem for an uploaded file.
    // Throws ZNTException when the form has no such element.
    QVariant element(const QString& name) const;
    // Stores a value under the name, replacing an earlier one; an invalid
    // QVariant removes the name (throws ZNTException when it is absent).
    void setElement(const QString& name, const QVariant& value);
    // The name at an index of the element order. Throws outside the list.
    QString name(qsizetype index) const;
    // The file name the client sent with an uploaded file; empty for a field.
    QString clientFileName(const QString& name) const;

    // The form as a multipart body: a "Content-Type" preamble line and an
    // empty line, one part per field or file (files with their type and every
    // byte), then the close delimiter. Other kinds of value are left out.
    QByteArray toString() const;

    // Reads a multipart body cut at "--" + boundary delimiters (RFC 2046);
    // the preamble and the epilogue are ignored, parts without a name are
    // skipped, and a part with a "filename" parameter is a file.
    static std::shared_ptr<MultipartForm> fromData(const QByteArray& body, const QByteArray& boundary,
                                                   qint64 uploadLimit = kDefaultUploadLimit);

private:
    void p_addPart(const QByteArray& part, qint64 uploadLimit);
    FolderItem p_storeUpload(const QByteArray& content);
    void p_forgetUpload(const QString& name);

    Dictionary mFormElements = Dictionary::create();
    Dictionary mClientFileNames = Dictionary::create(); // element name -> client's file name
    std::unique_ptr<QTemporaryDir> mUploadFolder;       // made on the first upload
    qint64 mUploadedBytes = 0;
    int mUploadCount = 0;
};

} // namespace HTTP
