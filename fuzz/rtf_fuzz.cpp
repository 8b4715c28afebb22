// The RTF reader on arbitrary bytes: it must neither crash nor hang, what
// the writer makes of its runs must read back to the same runs, and a file's
// bytes must read the same directly and through their stored text form.
#include "core/RtfReader.h"
#include "core/RtfWriter.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Latin-1 keeps every byte one character, as the reader sees its input.
    const QString input = QString::fromLatin1(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::optional<StyledText> runs = RtfReader::read(input);
    if (!runs)
        return 0;
    (void)styledTextToPlainText(*runs);
    const std::optional<StyledText> back = RtfReader::read(RtfWriter::write(*runs));
    if (!back || *back != *runs)
        std::abort();
    // The same bytes as a file: read as bytes, and in the stored text form,
    // they must give the same runs.
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::optional<StyledText> fromFile = RtfReader::read(bytes);
    const std::optional<StyledText> fromStored = RtfReader::read(RtfReader::textFromBytes(bytes));
    if (fromFile != fromStored)
        std::abort();
    return 0;
}
