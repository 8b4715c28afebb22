#pragma once
// BooksImportMenuRules: what the import pane's options menu and list context
// menu offer for a selection, as values the pane applies to its menus. Kept
// apart from the pane so that the rules read (and are tested) as a table.
//
// Options entries, by tag, enabled when:
//   the button                          a row is selected
//   "editmulti", "delete"                always
//   "merge"                              more than one row is selected
//   "webcover", "webmeta", "searchweb",
//   "addreview"                          exactly one row is selected
//   "editReview"                         the form shows one item, with a review
//   "pdfmetaextractor"                   the form shows one item, a PDF file
//   "citationdata_edit"                  one row, the form shows one item and
//                                        it suits citation data
//   the conversion entry                 a row is selected and its submenu
//                                        lists a target: the form's one item's
//                                        targets with one row, else all six
//
// The context menu of a row: "Edit Book Metadata..." (tagged with the item),
// then for an item read from a file ("FILE" or "OPFFILE") "Show On Disk" for
// its files that exist (tagged with the file; several: a submenu of their
// upper-case formats), else "Show Url for Info" for its first web address
// when that is http or https (tagged ("showurl", address)); then "Import",
// the conversion entry for the item, and "Delete".
//
// The descriptions read items (their files' existence, their formats): on
// the event-loop thread, when a selection or a menu is made.

#include "staging/DBResourceForImport.h"
#include "ui/shared/MenuItem.h"

#include <QMap>
#include <QString>

namespace BooksImportMenuRules {

// One item the short form shows, as far as the rules look at it.
struct ShownItem {
    bool hasReviews = false;
    bool isPDF = false;                              // its first file is a PDF
    bool suitsCitationData = false;
    AppBookRef asBook;                               // for its conversion targets
};
ShownItem describe(const DBResourceForImport& item);

struct Selection {
    int selectedRows = 0;
    QList<ShownItem> shown;                          // what the short form shows
};

struct OptionsStates {
    bool button = false;
    QMap<QString, bool> rules;                       // by tag, as the rules give them
    MenuItemRef conversion;                          // the new "Convert Selection To"; none with no row
    // The entry's state as the pane sets it: the rule (off for a tag it lacks).
    bool enabled(const QString& tag) const;
};
OptionsStates optionsStates(const Selection& selection);

// The context menu of a row carrying item; none for none.
MenuItemRef contextMenu(const DBResourceForImportRef& item);

} // namespace BooksImportMenuRules
