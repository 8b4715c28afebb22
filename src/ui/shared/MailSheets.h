#pragma once
// MailSheets: the mail sheet's view (of the web area) as a library window
// makes it; the window puts it in a form window of its own
// (AppShell::windowFormCreate) and shows that over itself. The view sends
// the mail and closes its window. The shell installs the application's
// one; before that instance() is none and sending by mail does nothing.
//
// Event-loop thread only.

#include "library/AppDatabaseRef.h"
#include "model/book/AppBook.h"

#include <QList>

class QWidget;

class MailSheets {
public:
    virtual ~MailSheets() = default;

    static MailSheets* instance();
    // Installs sheets (none removes them) and returns the ones replaced.
    static MailSheets* install(MailSheets* sheets);

    // The view that sends one book: its first available file attached and,
    // when the person asks, its metadata. The view keeps the book only when
    // the book has an available file; none is no book.
    virtual QWidget* newSendMailView(const AppBookRef& book) = 0;
    // The view that sends the metadata of books, in this order.
    virtual QWidget* newSendMailView(const QList<AppBookRef>& books) = 0;
};
