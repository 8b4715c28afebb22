// The archive and MOBI writers of the extraction tests, built into this
// program too (one copy of the code, three test programs).
#include "ebook/extraction/ArchiveFixtures.cpp"
