#pragma once
// The one process-wide lock around libxml2.
//
// libxml2 keeps process-wide state (its encoding handlers among it), and
// two of the libraries of the unpacking module (UnpackLibraries.h) end their
// work with xmlCleanupParser(),
// which frees that state while another thread's libxml2 call may still use
// it (a double free, or a crash much later):
//   - libmobi, at the end of its parse of a book (mobi_parse_rawml);
//   - libarchive's xar reader, after reading the archive's table of contents.
// Every call that can reach libxml2 therefore holds this lock for as long as
// it runs: MobiUnpacker's parse and ArchiveFile's reading of a xar archive.
// Nothing else in the process uses libxml2 (Qt and its plug-ins, poppler,
// qpdf, libchm and zlib do not link it); a new user of it takes this lock
// too. Only those calls are serialised: everything else runs in parallel.
//
// Any thread; not recursive (a holder never calls another holder).

#include <QMutex>

namespace LibXmlLock {

// Held until the locker goes.
[[nodiscard]] QMutexLocker<QMutex> hold();

} // namespace LibXmlLock
