#pragma once
// ReportLinks: what a click on a link of a report does. The report viewer
// never follows a link: route() turns the address into one action, from
// the address, whether Option was down at the click and, for a file
// address, what the disk says of the file (asked on a worker with
// fileFacts(); the interface thread never does). The viewer then posts the
// action's notification or shows the folder.
//
//   address                         action
//   book://12, book://12/           Summary of book 12 (Option is not read)
//   contributor://7_aut, 7_pbl/     Summary of contributor 7 in that role;
//                                   Filter by it with Option
//   collection://3                  Summary; Filter with Option
//   http, https, mailto             ShowURL, with the Option state
//   file: a book or comic file      ReadBook; RevealFolder (its folder) with Option
//   file: a folder                  RevealFolder
//   anything else                   Nothing: another scheme (javascript:,
//                                   smb:, ftp:, a custom one), text without
//                                   a scheme, an internal address naming no
//                                   record (an id of 0 or none, a contributor
//                                   without "_" and role), a file that is
//                                   missing or no book.
//
// The address is the link's text as the page wrote it: a parsed QUrl would
// read "book://12" as a host address ("0.0.0.12"). The internal schemes are
// compared without regard to case; an id is the number at the start of its
// text. Pure: any thread, no state.

#include "core/FolderItem.h"

#include <QString>
#include <QUrl>

struct ReportLinkFile {
    bool exists = false;
    bool isBook = false;                             // an e-book or comic-book file, by its extension
    bool isFolder = false;
};

struct ReportLinkAction {
    enum class Kind { Nothing, ReadBook, RevealFolder, ShowURL, Summary, Filter };
    enum class Record { None, Book, Contributor, Collection };

    Kind kind = Kind::Nothing;
    Record record = Record::None;                    // Summary, Filter: what the address names
    qint64 id = 0;
    QString role;                                    // a contributor's role ("aut", "pbl")
    FolderItem file;                                 // ReadBook: the book; RevealFolder: the folder
    QString url;                                     // ShowURL: the whole address
    bool optionDown = false;                         // ShowURL: Option at the click
};

namespace ReportLinks {

ReportLinkAction route(const QString& address, bool optionDown, const ReportLinkFile& file);
// Whether route() needs fileFacts() of the address (a file address).
bool namesFile(const QString& address);
// What the disk says of the file the address names. Touches the disk: a
// worker's call.
ReportLinkFile fileFacts(const QString& address);

} // namespace ReportLinks
