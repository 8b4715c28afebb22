#pragma once
// AppMenuResources: the shared builders of menu entries that several views
// put into their context and option menus, and the menu icons. Each call
// builds new entries that the caller owns (appending hands them to the
// parent); nothing is kept between calls, except the citation engine's style
// listing (CitationStyles.h), which is read once per process.
//
// Texts marked localised go through the application object's default table
// (the key itself when there is none); the others are shown as they are.
// Tags are what the view's menu handler reads back: a command key (text), a
// Pair (key, value), or an object of the view's own.
//
// Icons are the resources "<name>.png" fitted into 20 x 20 (proportions
// kept, centred); none when the resource is missing.
//
// Event-loop thread. Nothing here touches the database except
// collectionsForMenu(), which belongs on a worker.

#include "library/AppDatabaseRef.h"
#include "model/book/AppBook.h"
#include "model/book/AppBookCollection.h"
#include "ui/shared/MenuItem.h"

#include <QImage>

namespace AppMenuResources {

constexpr int kMenuIconSize = 20;

QImage imageToMenuIcon(const QImage& picture);
QImage iconDropbox();
QImage iconGoogleDrive();
QImage iconEBooks();
QImage iconPDFBooks();
QImage iconComicBooks();
QImage iconMail();
QImage iconAppLibrary();

// --- Single entries. "Caller's tag": the tag is the argument as passed.
MenuItemRef menuShowOnDisk(const QVariant& tag);
MenuItemRef menuImportInLibrary(const QVariant& tag);
MenuItemRef menuDelete(const QVariant& tag);                 // shortcut "-"
// "Edit Metadata for Selection..." for the text "editmulti", else "Edit Book Metadata...".
MenuItemRef menuEditBook(const QVariant& tag);
MenuItemRef menuShowSummary(const QVariant& tag);
MenuItemRef menuShowWebInfo(const QVariant& tag);
MenuItemRef menuNewCollectionForSelection(const QVariant& tag);
// "Default key": the argument, or the builder's key when it is none.
MenuItemRef menuSearchWebForMetadata(const QVariant& tag);  // "webmeta"
MenuItemRef menuSearchWebForCover(const QVariant& tag);     // "webcover"
MenuItemRef menuSearchWeb(const QVariant& tag);             // "searchweb"
MenuItemRef menuSearchWikipedia(const QVariant& tag);       // "searchwikipedia"
MenuItemRef menuSearchImageOnWeb(const QVariant& tag);      // "searchweb_image"
MenuItemRef menuFormImport(const QVariant& tag);            // "import"
MenuItemRef menuFormExport(const QVariant& tag);            // "export"
MenuItemRef menuRefresh(const QVariant& tag);               // "refresh"
// "Default key as text": the argument's text, or the key.
MenuItemRef menuReviewEdit(const QVariant& tag);            // "editReview"
MenuItemRef menuReviewAdd(const QVariant& tag);             // "addreview"

// --- Submenus
// Copy Selection To; "Application Library" only for a book outside the library.
MenuItemRef menuCopySelection(const AppBookRef& book, const QVariant& tag = QVariant());
MenuItemRef menuCopySelectionToLibrary(const QVariant& tag);
MenuItemRef menuCopySelectionToFolder(const QVariant& tag);
MenuItemRef menuCopySelectionToDropbox(const QVariant& tag);
MenuItemRef menuCopySelectionToGoogleDrive(const QVariant& tag);
// The picture formats; tags are Pair("export", "PDF" or the type identifier).
MenuItemRef menuExportPicture(const QString& title, bool withPDF);
// Add To Collection from collections already read (in the library's sort
// order); enabled when it has an entry; tags are the collections.
MenuItemRef menuAddToCollection(const QList<AppBookCollectionRef>& collections);
// What menuAddToCollection lists: every collection of library by sort text,
// without pictures; empty for none. Reads the database: call it on a worker.
QList<AppBookCollectionRef> collectionsForMenu(const AppDatabaseRef& library);
// Convert Selection To: the targets the book lacks (every target for none);
// tags are Pair("convert", target); disabled when empty.
MenuItemRef menuConvertSelection(const AppBookRef& book);
// The citation styles appended to item (a new "List Of References From
// Selection With Style" for none). Styles not listed yet are appended when
// the engine's listing arrives; the call never waits for the engine.
MenuItemRef menuCitations(const MenuItemRef& item);
// A chosen style: posts "refsListCreationRequired" (sender the entry, data
// Pair(style identifier, Option key held)). Always true.
bool pp_newCitationRequired(MenuItem& entry);
// Read and Buy: for a book, the title in double quotes for "^0" and the tag
// Pair("readbook"/"buybook", book); otherwise " ^0" removed and the argument
// as tag.
MenuItemRef menuReadBook(const QVariant& value);
MenuItemRef menuBuyBook(const QVariant& value);

} // namespace AppMenuResources
