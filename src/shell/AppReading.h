#pragma once
// AppReading: the application's BookReading, installed by the application
// object for its life. The record to read is found on a worker
// (recordToRead), copied for the reader with its page proportion
// (ReaderBook::of), and the reader window opens on it over window; nothing
// for anything else. With the early start of the web engine (the
// program's), the engine starts once the reader's window is on the screen.
//
// Event-loop thread, but for recordToRead.

#include "ebook/record/ZNTEBook.h"
#include "ui/shared/BookReading.h"

#include <QObject>
#include <QVariant>

class QWidget;

class AppReading : public QObject, public BookReading {
    Q_OBJECT
public:
    AppReading() = default;

    void bookRead(const QVariant& item, QWidget* window) override;
    // What item gives to read, tested in this order: a file item (a
    // FolderItem: the record of the file, read whole through
    // AppBookKinds::bookForFile); a library book (AppBook: its record itself
    // when it keeps a package reader; else the record of its main format's
    // file, resolved in its own library, whether or not the reader shows
    // that format, as for the file itself);
    // an e-book record (ZNTEBook: itself). None for anything else, a file
    // that gives no book or a main format without its file. Touches the
    // disk: any thread but the interface's.
    static ZNTEBookLib::ZNTEBookRef recordToRead(const QVariant& item);

    void setEarlyWebEngineStart(bool early) { mEarlyWebEngineStart = early; }

private:
    bool mEarlyWebEngineStart = false;
};
