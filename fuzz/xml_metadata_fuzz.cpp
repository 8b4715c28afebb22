// The metadata documents on arbitrary bytes: the XML tree, an OPF package
// and an NCX file. Reading may refuse a document but must never crash, and
// what is read must write out as a document that reads back and writes out
// the same again (metadata.opf is read and rewritten on every edit). What
// the scanner of plain UTF-8 reads, QXmlStreamReader's reading must read
// into the same tree.
#include "ebook/metadata/XmlNode.h"
#include "ebook/metadata/ZNTNCXPackage.h"
#include "ebook/metadata/ZNTOPFPackage.h"

#include <cstdint>
#include <cstdlib>

using ZNTMetadataLib::XmlNode;

namespace {

template <class Package>
void checkPackage(const QString& text)
{
    Package package(text);
    if (!package.isValid())
        return;
    const QString written = package.toString();
    Package again(written);
    if (!again.isValid() || again.toString() != written)
        std::abort();
}

void readOpf(const QString& text)
{
    ZNTOPFLib::ZNTOPFPackage package(text);
    (void)package.packageIdentifier();
    if (const auto metadata = package.metaData()) {
        if (const auto dc = metadata->dcElements())
            (void)dc->valueCount(QStringLiteral("title"));
        (void)metadata->elements();
    }
    if (const auto manifest = package.manifest())
        (void)manifest->elements();
    if (const auto spine = package.spine())
        (void)spine->elements();
}

void readNcx(const QString& text)
{
    ZNTNCXLib::ZNTNCXPackage package(text);
    if (const auto title = package.docTitle())
        (void)title->elements();
    (void)package.docAuthors();
    if (const auto map = package.navMap())
        (void)map->elements();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    if (const auto scanned = XmlNode::testOnlyScanned(bytes)) {
        const auto read = XmlNode::testOnlyStreamRead(bytes);
        if (!read || read->testOnlyOutline() != scanned->testOnlyOutline())
            std::abort();
    }
    if (const auto tree = XmlNode::parse(bytes)) {
        const QByteArray written = tree->toBytes();
        const auto again = XmlNode::parse(written);
        if (!again || again->toBytes() != written)
            std::abort();
    }
    const QString text = QString::fromUtf8(bytes);
    checkPackage<ZNTOPFLib::ZNTOPFPackage>(text);
    checkPackage<ZNTNCXLib::ZNTNCXPackage>(text);
    readOpf(text);
    readNcx(text);
    return 0;
}
