#pragma once
// Real book files of every format the record classes read, made at test
// time by the tools that write them (pandoc, ebook-convert, qpdf, chmcmd,
// c44 and djvm) or by the archive writers of the extraction tests, once per
// test program. Each fixture is made on first use; a tool that fails leaves
// the fixture's path empty and its message in why().

#include <QString>

namespace BookFileFixtures {

// The path of the fixture named (a file name such as "book3.epub",
// "Notes.rtfd" or "Travel Notes"), made on first use; empty when its tool
// failed.
QString fixture(const QString& name);
// What went wrong making it.
QString why(const QString& name);

} // namespace BookFileFixtures
