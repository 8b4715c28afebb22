#pragma once
// A picture read from a file of the program's own (a resource: an icon, a
// control's picture), its format taken from the file's suffix.
//
// Qt's reader, left to find the format, loads every image-format plugin
// installed and asks each whether it reads the named format; the first
// picture read that way costs the loading of them all (and of the
// libraries under them) on the thread that reads it, which at start-up is
// the interface thread building the first window. Read here, a PNG needs
// no plugin and a TIFF only its own. A file whose suffix does not say its
// format (or no suffix) is read as Qt finds it, so the picture is the one
// QImage(path) gives in every case. A file read ahead at start-up
// (PicturesAhead.h) is answered from that read. Any thread; none when the
// file is missing or no picture.

#include <QImage>
#include <QString>

#include <future>

namespace ZNTCoreLib {

QImage zntPictureFromFile(const QString& path);

// Loads Qt's image-format plugins on a worker of the global pool and
// returns at once; the future is ready once they are loaded. Qt's own
// readers that find a format (an icon of the style, added from its file)
// load them all on the thread that asks, the interface thread included;
// asked once the first window is painted, they are there for the windows
// after it. Not before: a plugin loads under locks that the interface
// thread also takes (a picture read, a thread started), and it would wait
// for them on its way to that window. Requires the application object.
std::shared_future<void> zntLoadPictureFormatsAhead();

} // namespace ZNTCoreLib
