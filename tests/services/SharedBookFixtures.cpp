// The book files that the book model's tests make (its PDF writer above
// all) and the archive and MOBI writers they use, built into this program
// too (one copy of the code).
#include "ebook/extraction/ArchiveFixtures.cpp"
#include "ebook/readers/ReaderFixtures.cpp"
#include "model/book/BookFileFixtures.cpp"
