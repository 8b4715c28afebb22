/*
 * Holds the installed manager in a file-local pointer, null until install, which returns the
 * former one undeleted.
 */
#include "ui/shared/DuplicateBooksManaging.h"

#include <utility>

namespace {

DuplicateBooksManaging* gManaging = nullptr;

} // namespace

DuplicateBooksManaging* DuplicateBooksManaging::instance()
{
    return gManaging;
}

DuplicateBooksManaging* DuplicateBooksManaging::install(DuplicateBooksManaging* managing)
{
    return std::exchange(gManaging, managing);
}
