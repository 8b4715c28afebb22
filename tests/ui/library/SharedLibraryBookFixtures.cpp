// The library tests' book builder, built into this program too (one copy
// of the code).
#include "library/BookFixtures.cpp"
