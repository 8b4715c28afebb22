#pragma once
// AppFileTypes: the file types the application declares: its two groups of
// book files (comic archives and e-book documents, whose extension lists come
// from the format registry), four picture formats, PDF, its library database,
// its exported contributor and collection forms, its exported book packages
// and folders. initialize() builds and registers all eleven once, early in
// start-up; the accessors hand out the module's own objects (nullptr before
// initialize()). Read-only afterwards: read them on any thread.

#include "base/FileType.h"

#include <QStringList>
#include <optional>

namespace AppFileTypes {

// Builds the eleven types in order and registers each (FileType::toString());
// once: later calls change nothing.
void initialize();

const FileType* ApplicationComics();   // "application/comics"
const FileType* ApplicationEbooks();   // "application/ebooks"
const FileType* Jpeg();                // "image/jpeg"
const FileType* Png();                 // "image/png"
const FileType* ImageXBmp();           // "image/x-bmp"
const FileType* ImageTiff();           // "image/tiff"
const FileType* ApplicationDatabase(); // "application/database": ".fvl"
const FileType* ApplicationForm();     // "application/form": ".fvcnt;.fvser"

// The MIME types that the system's database and common e-book software
// register for a book extension (".azw3"), the system's own name first;
// empty when none does; none when the desktop cannot name the extension (a
// folder, a format that is no book file, anything unknown). The format
// registry's data: any thread, before initialize() too.
std::optional<QStringList> knownMimeTypes(const QString& dottedExtension);

void testOnlyReset();                  // back to "not built", registry emptied

} // namespace AppFileTypes
