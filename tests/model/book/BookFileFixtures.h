#pragma once
// Real book files of every format the record classes read, made at test
// time by the tools that write them (pandoc, ebook-convert, qpdf, chmcmd,
// c44 and djvm) or by the archive writers of the extraction tests, once per
// test program. Each fixture is made on first use; a tool that fails leaves
// the fixture's path empty and its message in why().

#include "core/Dictionary.h"

#include <QByteArray>
#include <QString>

namespace BookFileFixtures {

// The path of the fixture named (a file name such as "book3.epub",
// "Notes.rtfd" or "Travel Notes"), made on first use; empty when its tool
// failed.
QString fixture(const QString& name);
// What went wrong making it.
QString why(const QString& name);
// A PDF of two pages drawn by Qt, written to file, whose Info dictionary
// holds exactly info (empty: no Info keys, so readers take the XMP packet)
// and whose XMP packet is xmp (none: Qt's own). Empty when written, else
// what went wrong.
QString writePdf(const QString& file, const Dictionary& info, const QByteArray& xmp = {});

} // namespace BookFileFixtures
