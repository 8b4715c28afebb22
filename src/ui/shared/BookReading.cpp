/*
 * Keeps one process-wide pointer that install swaps and instance hands out, deleting nothing.
 */
#include "ui/shared/BookReading.h"

#include <utility>

namespace {

BookReading* gReading = nullptr;

} // namespace

BookReading* BookReading::instance()
{
    return gReading;
}

BookReading* BookReading::install(BookReading* reading)
{
    return std::exchange(gReading, reading);
}
