/*
 * Turns a multipart/form-data body into named elements and back. fromData() cuts the body at its
 * delimiter lines and gives each finished part to p_addPart(), which reads the name and either
 * stores the content as a field or has p_storeUpload() write it to a file. Both kinds then go
 * through setElement(), where p_forgetUpload() first drops what the old value left behind.
 * toString() walks the elements in order and reads files back from disk. Client file names sit in
 * a second dictionary under the same element names, so the two must change together.
 */
#include "http/MultipartForm.h"

#include "http/ContentType.h"
#include "http/HTTP.h"
#include "http/TextScan.h"

#include "core/ZNTException.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace HTTP {

namespace {

// A parameter value of a part header: unquoted, with \" and \\ undone.
QByteArray unquoted(const QByteArray& raw)
{
    const QByteArray value = raw.trimmed();
    // A lone quote character both starts and ends with a quote, so the size is tested too.
    if (value.size() < 2 || !value.startsWith('"') || !value.endsWith('"'))
        return value;
    QByteArray out;
    for (qsizetype i = 1; i < value.size() - 1; ++i) {
        if (value[i] == '\\' && i + 1 < value.size() - 1)
            ++i;
        out += value[i];
    }
    return out;
}

// The parameters of a "Content-Disposition" value, split at ";" outside
// quoted strings; names lower-cased.
QList<std::pair<QByteArray, QByteArray>> dispositionParameters(const QByteArray& value)
{
    // For example, form-data; name="a;b"; x=1=2 makes three pieces and yields (name, a;b) and (x,
    // 1=2): the quoted semicolon does not cut, and the first equals sign alone separates name from
    // value.
    QList<QByteArray> pieces;
    QByteArray current;
    bool quoted = false;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const char c = value[i];
        // The pair is copied whole so that an escaped quote does not flip `quoted`; otherwise a
        // later semicolon inside the string would cut it in two.
        if (quoted && c == '\\' && i + 1 < value.size()) {
            current += c; // unquoted() undoes the escape
            current += value[++i];
            continue;
        }
        if (c == '"')
            quoted = !quoted;
        if (c == ';' && !quoted) {
            pieces.append(current);
            current.clear();
            continue;
        }
        current += c;
    }
    // The last piece has no semicolon after it. An empty value gives a single empty piece, and so
    // no parameters.
    pieces.append(current);

    QList<std::pair<QByteArray, QByteArray>> parameters;
    for (qsizetype i = 1; i < pieces.size(); ++i) { // the first piece is "form-data"
        const qsizetype equals = pieces[i].indexOf('=');
        if (equals < 0)
            continue;
        parameters.append({pieces[i].left(equals).trimmed().toLower(), unquoted(pieces[i].mid(equals + 1))});
    }
    return parameters;
}

// Names go back into a quoted header parameter: quotes and line breaks are
// escaped the way browsers escape them.
QByteArray quotedParameter(const QString& text)
{
    QByteArray bytes = text.toUtf8();
    bytes.replace('"', "%22");
    bytes.replace('\r', "%0D");
    bytes.replace('\n', "%0A");
    return '"' + bytes + '"';
}

} // namespace

// Defined here, where QTemporaryDir is a complete type: the header only declares it, and the
// unique_ptr needs the full type to delete the folder.
MultipartForm::MultipartForm() = default;
MultipartForm::~MultipartForm() = default; // the upload folder goes with its files

qsizetype MultipartForm::count() const
{
    return mFormElements.count();
}

bool MultipartForm::hasElement(const QString& name) const
{
    return mFormElements.hasKey(name);
}

QVariant MultipartForm::element(const QString& name) const
{
    if (!hasElement(name))
        throw ZNTCoreLib::ZNTException(-1, QStringLiteral("No form element named %1").arg(name));
    return mFormElements.value(name);
}

void MultipartForm::setElement(const QString& name, const QVariant& value)
{
    // Tested before anything changes, so a failed removal leaves the form as it was.
    if (!value.isValid() && !hasElement(name))
        throw ZNTCoreLib::ZNTException(-1, QStringLiteral("No form element named %1").arg(name));
    // Has to come before the new value is stored, as it looks up the old one to find its file.
    p_forgetUpload(name);
    if (value.isValid())
        mFormElements.setValue(name, value);
    else
        mFormElements.remove(name);
}

QString MultipartForm::name(qsizetype index) const
{
    if (index < 0 || index >= count())
        throw ZNTCoreLib::ZNTException(-1, QStringLiteral("Form element index %1 out of bounds").arg(index));
    return mFormElements.at(index).first.toString();
}

QString MultipartForm::clientFileName(const QString& name) const
{
    return mClientFileNames.value(name).toString();
}

void MultipartForm::p_forgetUpload(const QString& name)
{
    // A replaced upload of ours is removed at once rather than with the form.
    const QVariant old = mFormElements.value(name);
    // Only a file directly inside the form's own upload folder is deleted. A FolderItem that a
    // caller put in from elsewhere stays on disk.
    if (mUploadFolder && old.metaType() == QMetaType::fromType<FolderItem>()) {
        const FolderItem file = old.value<FolderItem>();
        if (file.parent().path() == QDir(mUploadFolder->path()).absolutePath())
            QFile::remove(file.path());
    }
    mClientFileNames.remove(name);
}

QByteArray MultipartForm::toString() const
{
    const QByteArray delimiter = "--" + Boundary + CRLF();
    QByteArray out = "Content-Type: multipart/form-data; boundary=" + Boundary + CRLF() + CRLF();
    for (const auto& [key, value] : mFormElements) {
        const QString name = key.toString();
        if (value.metaType() == QMetaType::fromType<FolderItem>()) {
            const FolderItem file = value.value<FolderItem>();
            QFile in(file.path());
            // One unreadable file fails the whole call; no shortened body is returned.
            if (file.isNull() || !in.open(QIODevice::ReadOnly))
                throw ZNTCoreLib::ZNTException(-1, QStringLiteral("The file could not be opened for reading."));
            const QString sentName = clientFileName(name).isEmpty() ? file.name() : clientFileName(name);
            // Stored uploads are called "upload-1" and so on, which says nothing about their type,
            // so the type is looked up from the client's name when that differs.
            const ContentType type = sentName == file.name() ? ContentType(file) : ContentType::getType(sentName);
            out += delimiter;
            out += "Content-Disposition: form-data; name=" + quotedParameter(name)
                + "; filename=" + quotedParameter(sentName) + CRLF();
            out += "Content-Type: " + type.toString() + CRLF() + CRLF();
            out += in.readAll();
            out += CRLF();
        } else if (value.metaType() == QMetaType::fromType<QByteArray>()
                   || value.metaType() == QMetaType::fromType<QString>()) {
            out += delimiter;
            out += "Content-Disposition: form-data; name=" + quotedParameter(name) + CRLF() + CRLF();
            out += value.metaType() == QMetaType::fromType<QString>() ? value.toString().toUtf8() : value.toByteArray();
            out += CRLF();
        }
    }
    out += "--" + Boundary + "--" + CRLF();
    return out;
}

std::shared_ptr<MultipartForm> MultipartForm::fromData(const QByteArray& body, const QByteArray& boundary,
                                                       qint64 uploadLimit)
{
    auto form = std::make_shared<MultipartForm>();
    form->Boundary = boundary;
    // With no boundary, every "--" at a line start could pass for a delimiter, so the form stays
    // empty.
    if (boundary.isEmpty())
        return form;

    const QByteArray dashBoundary = "--" + boundary;
    const QByteArray delimiter = CRLF() + dashBoundary;

    // A delimiter line is "--boundary", blanks or tabs, CR LF; the close
    // delimiter is "--boundary--". Returns the offset after the line (the
    // part's start), 0 for the close delimiter, -1 when it is no delimiter.
    auto lineAfter = [&](qsizetype at) -> qsizetype {
        qsizetype i = at + dashBoundary.size();
        if (body.mid(i, 2) == "--")
            return 0;
        while (i < body.size() && (body[i] == ' ' || body[i] == '\t'))
            ++i;
        return body.mid(i, 2) == "\r\n" ? i + 2 : -1;
    };
    // The next delimiter at or after `from` (pointing at its "--").
    auto nextDelimiter = [&](qsizetype from) -> qsizetype {
        // A match may be only the start of a longer line: with the boundary "ab", the text "--abc"
        // is refused by lineAfter() and the search goes on. The + 2 steps over the CR LF that
        // `delimiter` begins with.
        for (qsizetype at = body.indexOf(delimiter, from); at >= 0; at = body.indexOf(delimiter, at + 1)) {
            if (lineAfter(at + 2) >= 0)
                return at + 2;
        }
        return -1;
    };

    // The first delimiter may open the body with no CR LF before it, a case nextDelimiter() cannot
    // find.
    qsizetype at = body.startsWith(dashBoundary) && lineAfter(0) >= 0 ? 0 : nextDelimiter(0);
    while (at >= 0) {
        const qsizetype partStart = lineAfter(at);
        if (partStart <= 0)
            break; // the close delimiter: what follows is the epilogue
        const qsizetype next = nextDelimiter(partStart);
        if (next < 0)
            break; // an unterminated part is incomplete: left out
        // The CR LF before a delimiter belongs to the delimiter, not to the content. With the
        // boundary "b" and the body "--b", CR LF, "X", CR LF, "--b--", partStart is 5 and next is
        // 8, so the part is the 1 byte "X".
        form->p_addPart(body.mid(partStart, next - 2 - partStart), uploadLimit);
        at = next;
    }
    return form;
}

void MultipartForm::p_addPart(const QByteArray& part, qint64 uploadLimit)
{
    QByteArray head;
    QByteArray content;
    if (part.startsWith("\r\n")) {
        content = part.mid(2); // a part without header lines
    } else {
        // Headers end at the first empty line; a part without one is dropped. Later empty lines
        // belong to the content.
        const qsizetype blank = part.indexOf("\r\n\r\n");
        if (blank < 0)
            return;
        head = part.left(blank);
        content = part.mid(blank + 4);
    }

    QByteArray disposition;
    for (const QByteArray& line : head.split('\n')) {
        const QByteArray trimmed = line.trimmed();
        if (TextScan::startsWithIgnoringCase(trimmed, "Content-Disposition:")) {
            // 20 is the length of "Content-Disposition:".
            disposition = trimmed.mid(20);
            break;
        }
    }
    QByteArray fieldName;
    // Optional, because a missing filename means a text field while an empty one means a file
    // input with nothing chosen. When a parameter is repeated, the last one counts.
    std::optional<QByteArray> fileName;
    for (const auto& [key, value] : dispositionParameters(disposition)) {
        if (key == "name")
            fieldName = value;
        else if (key == "filename")
            fileName = value;
    }
    const QString name = QString::fromUtf8(fieldName);
    if (name.trimmed().isEmpty())
        return;

    if (!fileName) {
        setElement(name, content);
        return;
    }
    // The cap counts bytes written to files, not text fields, and replacing an upload gives
    // nothing back. With a limit of 100 and 60 written, a part of 50 is left out, yet a later one
    // of 40 still fits.
    if (fileName->isEmpty() || mUploadedBytes + content.size() > uploadLimit)
        return; // no file chosen, or over the cap
    const FolderItem file = p_storeUpload(content);
    if (file.isNull())
        return;
    // Reached only once the file is written, so a failed upload leaves an earlier element of that
    // name alone. The client's name must be set afterwards, since setElement() clears it.
    setElement(name, QVariant::fromValue(file));
    mClientFileNames.setValue(name, QString::fromUtf8(*fileName));
}

FolderItem MultipartForm::p_storeUpload(const QByteArray& content)
{
    if (!mUploadFolder) {
        mUploadFolder = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/folvane-upload-XXXXXX"));
        // The pointer is reset so that the next upload tries again to make the folder.
        if (!mUploadFolder->isValid()) {
            mUploadFolder.reset();
            return FolderItem();
        }
    }
    // The counter moves on even when the write fails, so no path is used twice within a form.
    const QString path = mUploadFolder->filePath(QStringLiteral("upload-%1").arg(++mUploadCount));
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return FolderItem();
    out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // QFile buffers writes, so an error such as a full disk may show only at the flush. A partial
    // file is removed and adds nothing to mUploadedBytes.
    if (out.write(content) != content.size() || !out.flush()) {
        out.close();
        QFile::remove(path);
        return FolderItem();
    }
    mUploadedBytes += content.size();
    return FolderItem(path);
}

} // namespace HTTP
