// The archive and MOBI writers of the extraction tests and the package
// writers of the reader tests, built into this program too (one copy of
// the code, several test programs).
#include "ebook/extraction/ArchiveFixtures.cpp"
#include "ebook/readers/ReaderFixtures.cpp"
