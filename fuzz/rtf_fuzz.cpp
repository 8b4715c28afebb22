// The RTF reader on arbitrary bytes: it must neither crash nor hang, and
// what the writer makes of its runs must read back to the same runs.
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
    return 0;
}
