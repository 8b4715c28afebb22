#pragma once
// Private temporary folders that name the process that made them, so that
// the folders a run left behind (a crash, a kill: nothing removed them) can
// be told from those of a run still going, and removed at the next start.
//
// Name (frozen: a start removes what earlier runs, of any version, left):
//   <temp>/<prefix>-<pid>-XXXXXX   pid: the process, in decimal;
//                                  XXXXXX: QTemporaryDir's random letters
//   <temp>/<prefix>-XXXXXX         made by versions that did not name it
//
// Any thread. Nothing here reports an error: a folder that cannot be read
// or removed stays as it is.

#include <QString>

namespace TemporaryFolders {

// The template of a QTemporaryDir for a folder of this process, in parent
// (none: the temporary folder).
QString folderTemplate(const QString& prefix, const QString& parent = QString());

// Removes the folders <prefix>-* of the temporary folder that belong to
// this user and to no running process:
//  1. only real folders (never a link) owned by this user are looked at;
//  2. a named process keeps its folders while it runs: a process of that
//     number that started after the folder last changed only reuses the
//     number, and keeps nothing;
//  3. a folder that names no process goes once unchanged for a day.
// Answers how many folders went. Blocks while it deletes. parent: where
// to look instead of the temporary folder (a folder the work writes into).
qint64 removeLeftovers(const QString& prefix, const QString& parent = QString());

// The process number a folder's name gives for prefix; 0 for none.
qint64 processOfFolder(const QString& folderName, const QString& prefix);

} // namespace TemporaryFolders
