#pragma once
// Archives made at test time, small. Hostile ones (names out of the
// destination, links, devices) come from libarchive's writers, which store
// any name as given; stored RAR 4, RAR 5 and LHA (-lh0-) archives come from
// the small writers here, which follow the published format notes, since
// Debian has no free RAR writer.

#include <QByteArray>
#include <QList>
#include <QString>

struct FixtureEntry {
    enum Kind { File, Folder, Symlink, Hardlink, CharDevice };
    QString name;
    QByteArray data;        // a file's bytes
    Kind kind = File;
    QString target;         // a link's target
};

namespace ArchiveFixtures {

// format: "zip", "tar" (pax), "7z".
bool writeWithLibarchive(const QString& path, const char* format, const QList<FixtureEntry>& entries);
// Plain files and folders only, method "store".
QByteArray rar4(const QList<FixtureEntry>& entries);
QByteArray rar5(const QList<FixtureEntry>& entries);
QByteArray lha(const QList<FixtureEntry>& entries);
// A small MOBI book: one text record of html (which shows its picture by
// recindex), one JPEG picture that is also the cover, the author, title and
// language in EXTH records. encryption: 0 none, 2 (a DRM scheme) marks it
// encrypted without really encrypting anything.
QByteArray mobi(const QString& title, const QByteArray& html, const QByteArray& jpeg, int encryption = 0);

} // namespace ArchiveFixtures
