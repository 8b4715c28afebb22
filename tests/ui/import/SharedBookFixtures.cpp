// The book model tests' book files and the writers they use, built into
// this program too (one copy of the code).
#include "ebook/extraction/ArchiveFixtures.cpp"
#include "ebook/readers/ReaderFixtures.cpp"
#include "model/book/BookFileFixtures.cpp"
