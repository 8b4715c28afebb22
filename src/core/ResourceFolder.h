#pragma once
// Where the programs find their resources (tables, lists, the SQL scripts,
// the citation registry). Both programs use this one rule:
//  1. the folder named by FOLVANE_RESOURCES, when set (an absolute path;
//     tests set it to the source tree's resources/);
//  2. share/folvane/resources beside the program's bin/ folder (installed);
//  3. the folder that the build recorded in the file kBuildResourcesRecord
//     beside the program: a build, in whatever folder it lies, writes there
//     the absolute path of its source tree's resources/. The install never
//     copies that file, so an installed program has only 1 and 2.
// Never the current directory. Callable from any thread.

#include "core/FolderItem.h"

#include <QLatin1String>
#include <QStringList>

inline constexpr QLatin1String kResourcesVariable{"FOLVANE_RESOURCES"};
// The build's record: one line, an absolute path. Frozen: the build system
// (CMakeLists.txt) writes it under this name.
inline constexpr QLatin1String kBuildResourcesRecord{"folvane-build-resources"};

// Candidates 2 and 3 for a program in exeFolder, in that order; none for a
// relative folder. Candidate 3 is there only when the record names an
// absolute path. The record is read once per folder and remembered: a build
// writes it before any program of the build runs.
QStringList resourceFolderCandidates(const QString& exeFolder);

// The first of the three that is a folder, or none. A relative
// FOLVANE_RESOURCES, or one that is not a folder, gives none.
FolderItem findResourceFolder(const QString& exeFolder);
