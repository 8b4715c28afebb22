// The property-list reader on arbitrary bytes: it may refuse a document but
// must never crash, and what it reads must write out as a document that
// reads back and writes out the same again (settings, info.plist and the
// exchange files are read and written back over and over). The plain
// reading of the bytes and QXmlStreamReader's give the same document.
#include "core/ZNTXmlPlistParser.h"

#include <cstdint>
#include <cstdlib>

using ZNTCoreLib::ZNTXmlPlistParser;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    // Bytes decoded by their declaration, and the same bytes as a text.
    const ZNTXmlPlistParser fromBytes = ZNTXmlPlistParser::fromBytes(bytes);
    const ZNTXmlPlistParser fromText(QString::fromUtf8(bytes));
    const ZNTXmlPlistParser streamed = ZNTXmlPlistParser::testOnlyStreamRead(bytes);
    // No bytes are refused before either reading (-50), so only bytes are compared.
    if (!bytes.isEmpty()
        && (fromBytes.isValid() != streamed.isValid() || fromBytes.error() != streamed.error()
            || fromBytes.version() != streamed.version()
            || (fromBytes.isValid() && fromBytes.toBytes() != streamed.toBytes())))
        std::abort();
    for (const ZNTXmlPlistParser* read : {&fromBytes, &fromText}) {
        if (!read->isValid())
            continue;
        const QByteArray written = read->toBytes();
        const ZNTXmlPlistParser again = ZNTXmlPlistParser::fromBytes(written);
        if (!again.isValid() || again.toBytes() != written)
            std::abort();
    }
    return 0;
}
