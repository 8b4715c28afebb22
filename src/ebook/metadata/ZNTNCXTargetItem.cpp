/*
 * Reads, edits and writes one navigation target. Attributes live on the root element and go
 * through the named-attribute helpers, while parsing sends navLabel children to mNavLabels and the
 * content child to the inherited element list. toXml joins the two stores again, labels first. An
 * item may end up without a root, which toXml treats as nothing to write.
 */
#include "ebook/metadata/ZNTNCXTargetItem.h"

#include "ebook/metadata/MetadataNamespaces.h"
#include "ebook/metadata/XmlNode.h"

namespace ZNTNCXLib {

using namespace ZNTMetadataLib;

namespace {

// The whole number that text starts with, truncated toward zero.
qint64 leadingInteger(const QString& text)
{
    // Takes an optional sign and then digits: "+7 pages" gives 7, "3.9" stops at the point and
    // gives 3, and a bare "-" has no digits and gives 0.
    const QString trimmed = text.trimmed();
    qsizetype end = 0;
    if (end < trimmed.size() && (trimmed.at(end) == u'-' || trimmed.at(end) == u'+'))
        ++end;
    const qsizetype digits = end;
    // isDigit() is also true for digits of other scripts, so the code limit keeps the scan to 0-9.
    while (end < trimmed.size() && trimmed.at(end).isDigit() && trimmed.at(end).unicode() < 128)
        ++end;
    if (end == digits)
        return 0;
    bool ok = false;
    const qint64 number = trimmed.left(end).toLongLong(&ok);
    // A number outside the range of qint64 fails to convert and answers 0 too.
    return ok ? number : 0;
}

} // namespace

ZNTNCXTargetItem::ZNTNCXTargetItem(const QString& name)
{
    // The match ignores case but the root gets the name as given, so setType has to compare
    // without case as well.
    if (availableNCXNodes().contains(name, Qt::CaseInsensitive))
        p_makeRoot(name);
}

ZNTNCXTargetItem::ZNTNCXTargetItem(const XmlNodeRef& node)
{
    p_readNode(node);
}

QStringList ZNTNCXTargetItem::availableNCXNodes()
{
    return {QStringLiteral("navTarget"), QStringLiteral("pageTarget")};
}

ZNTMetadataElementRef ZNTNCXTargetItem::content() const
{
    return p_itemForKey(QStringLiteral("content"));
}

void ZNTNCXTargetItem::setContent(const ZNTMetadataElementRef& element)
{
    p_setItemForKey(QStringLiteral("content"), element);
}

QString ZNTNCXTargetItem::id() const
{
    return p_getNamedAttribute(QStringLiteral("id"));
}

void ZNTNCXTargetItem::setId(const QString& value)
{
    p_setNamedAttribute(QStringLiteral("id"), value);
}

QString ZNTNCXTargetItem::classID() const
{
    return p_getNamedAttribute(QStringLiteral("class"));
}

void ZNTNCXTargetItem::setClassID(const QString& value)
{
    p_setNamedAttribute(QStringLiteral("class"), value);
}

QString ZNTNCXTargetItem::playOrder() const
{
    return p_getNamedAttribute(QStringLiteral("playOrder"));
}

void ZNTNCXTargetItem::setPlayOrder(const QString& value)
{
    p_setNamedAttribute(QStringLiteral("playOrder"), value);
}

qint64 ZNTNCXTargetItem::value() const
{
    return leadingInteger(p_getNamedAttribute(QStringLiteral("value")));
}

void ZNTNCXTargetItem::setValue(qint64 value)
{
    // Negating after the cast to unsigned is defined for every input, even the smallest qint64,
    // whose positive form does not fit in qint64. For -4 the wrapped subtraction gives 4.
    const quint64 magnitude = value < 0 ? 0 - quint64(value) : quint64(value);
    p_setNamedAttribute(QStringLiteral("value"), QString::number(magnitude));
}

QString ZNTNCXTargetItem::type() const
{
    return p_getNamedAttribute(QStringLiteral("type"));
}

void ZNTNCXTargetItem::setType(const QString& value)
{
    if (rootID().compare(QLatin1String("pageTarget"), Qt::CaseInsensitive) == 0)
        p_setNamedAttribute(QStringLiteral("type"), value);
}

bool ZNTNCXTargetItem::toXml(const XmlNodeRef& parent)
{
    // Nothing to write counts as success, so a caller that tests the result records no error.
    if (!isValid() || !parent)
        return true;
    const XmlNodeRef node = p_createRootNode();
    if (!node)
        return false;
    p_writeGroup(mNavLabels, node);
    p_writeElements(node, true);
    // The results of writing labels and content are not tested, so false from this method means
    // that the target's root node could not be made.
    parent->appendChild(node);
    return true;
}

ZNTMetadataElementRef ZNTNCXTargetItem::p_itemForKey(const QString& key) const
{
    return p_namedElement(key);
}

void ZNTNCXTargetItem::p_setItemForKey(const QString& key, const ZNTMetadataElementRef& element)
{
    p_setNamedElement(key, element);
}

std::optional<QStringList> ZNTNCXTargetItem::p_itemNames() const
{
    return QStringList{QStringLiteral("navLabel"), QStringLiteral("content")};
}

bool ZNTNCXTargetItem::p_canParseNode(const XmlNodeRef& node) const
{
    return p_isNamed(node, u"navTarget") || p_isNamed(node, u"pageTarget");
}

void ZNTNCXTargetItem::p_parseItem(const XmlNodeRef& node)
{
    if (p_isNamed(node, u"navLabel"))
        mNavLabels.append(std::make_shared<ZNTNCXDescriptorItem>(node));
    else if (p_isNamed(node, u"content"))
        ZNTXmlPackageItem::p_parseItem(node);
}

QStringList ZNTNCXTargetItem::p_namespaces() const
{
    return ncxNamespaces();
}

} // namespace ZNTNCXLib
