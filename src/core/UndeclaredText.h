#pragma once
// The text of bytes whose encoding nothing declares: a plain-text book, a
// text file without a byte-order mark. One detector for every reader of
// such files (the reader's text pane, the import's conversions), tried in
// this order:
//  1. UTF-16 without a mark, by its zero bytes: in a text of Latin letters
//     every other byte is 0 (the odd ones little-endian, the even ones
//     big-endian), which no UTF-8 or 8-bit text holds;
//  2. UTF-8, when the bytes are UTF-8;
//  3. an East Asian multi-byte encoding (GB18030, Shift_JIS, EUC-JP,
//     EUC-KR, Big5) when ICU's charset detector names it first, with a
//     confidence of at least kLeastConfidence (a few words of such text give
//     100; a Latin text never ranks one first);
//  4. else Windows-1252, the code page of Latin-1 texts and of the desktop's
//     older systems.
// Bytes that are a text's opening (TextBytes::Opening, more of the text
// follows) leave out a character cut at their end, so the start of a text
// reads as the whole does; a whole text keeps its last byte (a Latin-1 text
// ending "Caf\xE9" is no UTF-8 cut short: it ends in "é"), and one cut
// inside its last character shows U+FFFD there, as it shows a byte that is
// no character of its encoding. Only the first kSampleBytes are looked at
// to decide. Pure functions: any thread.

#include <QByteArray>
#include <QString>
#include <QStringConverter>

namespace ZNTCoreLib {

inline constexpr int kLeastConfidence = 30;
inline constexpr qsizetype kSampleBytes = 64 * 1024;

// What the bytes handed over are: a whole text, or its opening.
enum class TextBytes { Whole, Opening };

QString zntUndeclaredText(const QByteArray& bytes, TextBytes part = TextBytes::Whole);
// The flags of a QStringDecoder for such bytes in a known encoding: an
// opening keeps a character cut at its end back, a whole text shows it as
// U+FFFD.
QStringConverter::Flags zntDecoderFlags(TextBytes part);

} // namespace ZNTCoreLib
