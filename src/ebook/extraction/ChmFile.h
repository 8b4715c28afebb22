#pragma once
// ChmFile: a compiled HTML help book read in-process through libchm, in
// the unpacking module (UnpackLibraries.h) loaded with the first book. Entry
// names are the book's own paths ("/index.html", "/#WINDOWS"), matched
// exactly; every object of the book is listed, the internal ones included.
// Unpacked entries lose their leading "/" and land under the destination
// through an UnpackSink; a name ending in "/" is a folder.
//
// Nothing stays open between calls. Each call answers a status: 0 or an
// ExtractionStatus code (kUnreadable too when the module cannot be loaded). One thread at a time per object.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

class UnpackSink;

class ChmFile {
public:
    explicit ChmFile(const QString& path) : mPath(path) {}

    QStringList list();
    std::optional<QByteArray> read(const QString& name);
    bool extractTo(UnpackSink& sink, const QString& onlyName = QString());
    // Whether the book opens and its directory reads whole (every object it
    // lists lies inside the book: UnpackLibraries::HelpBook); kUnreadable
    // when not, kTooManyEntries past the entry cap.
    bool readsWhole();

    qint64 status() const { return mStatus; }

private:
    QString mPath;
    qint64 mStatus = 0;
};
