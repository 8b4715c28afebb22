// JSON reading on arbitrary bytes. JsonItem::parse reads with a quick
// scanner and leaves what it does not read to the full parser: the two must
// agree on every text (what the scanner reads, the full parser reads to the
// same tree; parse() refuses exactly what the full parser refuses, with its
// error and place), nothing may crash, and what is read writes out as a
// text that reads back and writes out the same again.
#include "core/JsonItem.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    JsonItem::ParseError fullError;
    const JsonItem full = JsonItem::testOnlyParseFully(bytes, &fullError);
    const JsonItem quick = JsonItem::testOnlyParseQuickly(bytes);
    if (!quick.isNone() && (full.isNone() || quick.kind() != full.kind() || quick.toJson() != full.toJson()))
        std::abort();
    JsonItem::ParseError error;
    const JsonItem item = JsonItem::parse(bytes, &error);
    if (item.isNone() != full.isNone() || error.code != fullError.code || error.offset != fullError.offset)
        std::abort();
    if (!item.isNone()) {
        const QByteArray written = item.toJson();
        const JsonItem again = JsonItem::parse(written);
        if (again.isNone() || again.toJson() != written)
            std::abort();
    }
    return 0;
}
