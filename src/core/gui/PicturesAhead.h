#pragma once
// Pictures of the program's own files read ahead on a worker: the start-up
// names the resources its first window and menu bar read, a worker of the
// global pool reads them (zntPictureFromFile's way) while the interface
// thread builds, and zntPictureFromFile then answers those files from what
// was read. Nothing ever waits: a file not read yet when it is asked for is
// read by the caller as before. The pictures are those the files give, so
// they are meant for files that do not change while the program runs (its
// resources); zntForgetPicturesAhead() lets them go once the window is up.
//
// Any thread. Requires the application object (the pool, the plugins).

#include <QImage>
#include <QStringList>

#include <optional>

namespace ZNTCoreLib {

// Starts a worker that reads each of paths in order (a path already read or
// waiting is not read again); returns at once.
void zntReadPicturesAhead(const QStringList& paths);

// The picture read ahead from path; none when path was not read ahead (not
// asked, not read yet, forgotten, or no picture there).
std::optional<QImage> zntPictureReadAhead(const QString& path);

// Drops every picture read ahead; the paths still waiting are not read.
void zntForgetPicturesAhead();

} // namespace ZNTCoreLib
