// AppBook: completing a book from another book of the same work.
#include "model/book/AppBook.h"

void AppBook::addBook(const std::shared_ptr<AppBook>& other)
{
    if (!other || !other->isValid() || other.get() == this)
        return;
    p_addFormat(other->resourceFormat());
    if (!pp_book())
        return;
    ZNTEBookLib::ZNTEBook& mine = *pp_book();
    const ZNTEBookLib::ZNTEBook& theirs = *other->pp_book();

    // Each field only where this book has nothing and the other has something.
    if (mine.title().isEmpty() && !theirs.title().isEmpty())
        mine.setTitle(theirs.title());
    if (mine.authors().isEmpty() && !theirs.authors().isEmpty())
        mine.setAuthors(theirs.authors());
    if (!mine.cover() && theirs.cover())
        mine.setCover(theirs.cover());
    if (mine.publisher().isEmpty() && !theirs.publisher().isEmpty())
        mine.setPublisher(theirs.publisher());
    if (!mine.pubblicationDate() && theirs.pubblicationDate())
        mine.setPubblicationDate(theirs.pubblicationDate());
    if (mine.identifiers().isEmpty() && !theirs.identifiers().isEmpty())
        mine.setIdentifiers(theirs.identifiers());
    if (mine.rightsHolder().isEmpty() && !theirs.rightsHolder().isEmpty())
        mine.setRightsHolder(theirs.rightsHolder());
    if (mine.numberOfPages() == 0 && theirs.numberOfPages() != 0)
        mine.setNumberOfPages(theirs.numberOfPages());
    if (mine.category().isEmpty() && !theirs.category().isEmpty())
        mine.setCategory(theirs.category());
    if (mine.source().isEmpty() && !theirs.source().isEmpty())
        mine.setSource(theirs.source());
    if (mine.synopsis().isEmpty() && !theirs.synopsis().isEmpty())
        mine.setSynopsis(theirs.synopsis());
    if (mine.audience().isEmpty() && !theirs.audience().isEmpty())
        mine.setAudience(theirs.audience());
    if (mine.language().isEmpty() && !theirs.language().isEmpty())
        mine.setLanguage(theirs.language());
    if (mine.ownerCollection().isEmpty() && !theirs.ownerCollection().isEmpty())
        mine.setOwnerCollection(theirs.ownerCollection());
    // -1 is "no number": a book without one stays without; 0 takes the other's.
    if (mine.indexInOwnerCollection() == 0 && theirs.indexInOwnerCollection() != 0)
        mine.setIndexInOwnerCollection(theirs.indexInOwnerCollection());
}
