#pragma once
// How a collection or a contributor is written as its exchange file: the
// object's dictionary as an XML property list, named after the object
// (through AppFileNames::safeName) with its own extension, inside the chosen
// folder. The file is written to a temporary file in the same folder and
// renamed into place (the one writer, core/FileSaver.h), so a failed write
// leaves an earlier file
// whole and no working file behind; an earlier file of that name is replaced,
// but a link at that name (dangling or not) is refused, never written through.
// The name is cut so that name and extension fit the file system's limit.
//
// Any thread; writes nothing outside folder.
#include "core/Dictionary.h"
#include "core/FolderItem.h"
#include <QImage>
#include <optional>

namespace AppExchangeFile {

// The folder an export goes to: folderOrFile itself, or the folder holding
// it when it is a file; none when it is none or does not exist.
FolderItem exportFolder(const FolderItem& folderOrFile);

// One object's exchange file before it is written: made on the object's
// thread, written on any (data is the object's own fresh dictionary).
struct Form {
    Dictionary data;
    QString name;                                    // the object's name; fallbackName when it gives none
    QString fallbackName;
    QString extension;
};

// The file write() writes for form into folder; none when the name does not
// give an item inside folder.
FolderItem targetFile(const Form& form, const FolderItem& folder);
// Writes form.data into folder as its targetFile(). Returns the file
// written, or none when there is no target, data is none or the write failed
// (then why, in words, to why when given).
FolderItem write(const Form& form, const FolderItem& folder, QString* why = nullptr);

// The picture as JPEG in Base64 lines of 76; the empty text for none.
QString pictureText(const QImage& picture);
// The picture of a Base64 text: nullopt when the text decodes to no byte
// (keep what is there), a null picture when the bytes are no picture.
std::optional<QImage> pictureFromText(const QString& text);

} // namespace AppExchangeFile
