#pragma once
// BookReading: how a window asks for something to be read in the reader
// window (which lives in the reader's area, which the library window and
// the application's notices may not include). The shell installs the
// application's one; before that instance() is none and nothing is read.
//
// What may be read (tested in this order): a book file or folder (a
// QVariant holding a FolderItem), a library book (objectVariant of an
// AppBook), an e-book record (objectVariant of a ZNTEBook). Anything else
// reads nothing. The book is found and read on a worker; the reader opens
// over window once it is ready, and bookRead returns at once. The caller
// hands the book over: it does not change it while it is being read.
//
// Event-loop thread only.

#include "ui/shared/InstalledInterface.h"

class QVariant;
class QWidget;

class BookReading : public InstalledInterface<BookReading> {
public:
    virtual ~BookReading() = default;

    virtual void bookRead(const QVariant& item, QWidget* window) = 0;
};
