#pragma once
// How GoogleTest prints a QString in a failure: quoted, as UTF-8. One
// definition for the test helpers that meet in one test program.

#include <QString>
#include <ostream>

inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}
