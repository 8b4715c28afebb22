#pragma once
// The code pages that RTF names for its \'hh escapes (\ansicpg, \cpg, a
// font's \fcharset) and the byte-to-character tables for the single-byte
// ones. Double-byte pages (932, 936, 949, 950) are recognised so that a
// lead byte and its trail byte stay one character, but are not decoded:
// they give U+FFFD. Pure functions: any thread.

#include <QByteArray>
#include <QString>

namespace RtfCodePages {

constexpr int kDefault = 1252;  // RTF's own default (\ansi)
constexpr int kUtf8 = 65001;

// The code page of a font's \fcharset; 0 when the charset names none (ANSI,
// default, symbol), so that the document's code page applies.
int codePageForCharset(int charset);
bool isDoubleByte(int codePage);
bool isLeadByte(int codePage, uchar byte);
// Bytes in codePage to text. Unknown pages decode as the default page.
QString decode(int codePage, const QByteArray& bytes);
// The byte for c in code page 1252, or -1 when it has none.
int cp1252Byte(QChar c);

} // namespace RtfCodePages
