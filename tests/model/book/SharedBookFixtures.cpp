// The archive writers of the extraction tests and the book writers of the
// package reader tests, built into this program too (one copy of the code).
#include "ebook/extraction/ArchiveFixtures.cpp"
#include "ebook/readers/ReaderFixtures.cpp"
