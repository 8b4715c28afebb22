#pragma once
// AppBookCollectionWSConversion: a series record found by a web service
// becomes a collection of the library, not yet stored: its title (a new
// collection is "Untitled Collection" until a title is given), for the
// comic services a sort title, note lines and a web location, and for
// every service a description and the key it came from. The book model may
// not include the web services, so this lives here, one row up.
//
// Records understood, tested in this order (a derived class takes its
// base's branch):
//   GoodReads series        "GOODREADS"     title, description
//   LibraryThing work       "LIBRARYTHING"  title, the English synopsis lines
//   Comic Vine volume       "COMICVINE"     name, sort title, summary and
//                                           description, "StartYear:" and
//                                           "Total Number Of Issues:" notes,
//                                           the volume's page
//   Marvel series           "MARVEL"        title, sort title, audience and
//                                           description, "StartYear:",
//                                           "EndYear:", "Previous Series:",
//                                           "Next Series:" notes, its first link
//   GoodReads book          "GOODREADS"     title, synopsis
// Any other record, and none, gives none. Descriptions lose their tags
// (htmlTextToPlainText) and nothing else. Every call makes a new collection
// with a new uid. Pure: any thread; the caller owns what it gets.

#include "model/book/AppBookCollection.h"
#include "webservices/core/ZNTWSObject.h"

class AppBookCollectionWSConversion {
public:
    static AppBookCollectionRef collectionForWSObject(const ZNTWebServicesCoreLib::ZNTWSObjectRef& record);
};
