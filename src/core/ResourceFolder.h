#pragma once
// Where the programs find their resources (tables, lists, the SQL scripts,
// the citation registry). Both programs use this one rule:
//  1. the folder named by FOLVANE_RESOURCES, when set (an absolute path;
//     tests set it to the source tree's resources/);
//  2. share/folvane/resources beside the program's bin/ folder (installed);
//  3. resources/ two levels above the program, as from <source>/build/bin.
// Never the current directory. Callable from any thread.

#include "core/FolderItem.h"

#include <QLatin1String>
#include <QStringList>

inline constexpr QLatin1String kResourcesVariable{"FOLVANE_RESOURCES"};

// Candidates 2 and 3 for a program in exeFolder; none for a relative folder.
QStringList resourceFolderCandidates(const QString& exeFolder);

// The first of the three that is a folder, or none. A relative
// FOLVANE_RESOURCES, or one that is not a folder, gives none.
FolderItem findResourceFolder(const QString& exeFolder);
