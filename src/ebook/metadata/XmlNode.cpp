/*
 * Reads XML bytes into a tree of nodes, lets callers build or change such a tree, and writes it
 * back as UTF-8. Parsing tries XmlUtf8Scanner first and falls back on QXmlStreamReader, which also
 * supplies the errors. Parents own their children, and a child points back weakly. Prefixes and
 * xmlns declarations are kept as plain names and attributes; declareUnboundPrefixes adds missing
 * declarations to the root and has to run before toBytes for them to be written.
 */
#include "ebook/metadata/XmlNode.h"

#include "ebook/metadata/MetadataNamespaces.h"
#include "ebook/metadata/XmlNodeArena.h"
#include "ebook/metadata/XmlTreeBuilder.h"
#include "ebook/metadata/XmlUtf8Scanner.h"

#include <QSet>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace ZNTMetadataLib {

namespace {

const QString kXmlns = QStringLiteral("xmlns");

QString prefixOf(const QString& name)
{
    const qsizetype colon = name.indexOf(QLatin1Char(':'));
    return colon < 0 ? QString() : name.left(colon);
}

QString localOf(const QString& name)
{
    const qsizetype colon = name.indexOf(QLatin1Char(':'));
    return colon < 0 ? name : name.mid(colon + 1);
}

// The colon is no name character here: isXmlName splits a name at it first. Surrogate halves are
// not letters, so a name with a character above U+FFFF is refused.
bool isNameStart(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 0x80)
        return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u == '_';
    return c.isLetter();
}

bool isNameChar(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 0x80)
        return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_' || u == '-' || u == '.';
    return c.isLetterOrNumber() || c.isMark() || u == 0xB7;
}

bool isNcName(QStringView name)
{
    if (name.isEmpty() || !isNameStart(name.front()))
        return false;
    for (QChar c : name.mid(1)) {
        if (!isNameChar(c))
            return false;
    }
    return true;
}

// Drops the characters that XML 1.0 cannot hold: control characters other
// than tab, line feed and return, unpaired surrogates, U+FFFE and U+FFFF.
QString xmlSafe(const QString& text)
{
    // Copying starts only at the first dropped character; text that needs no change is returned as
    // it is, sharing its data. For a, U+0001, b the copy begins as "a" at index 1, then "b" is
    // appended.
    QString out;
    bool changed = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const char16_t u = c.unicode();
        bool keep = true;
        if (u < 0x20)
            keep = u == 0x9 || u == 0xA || u == 0xD;
        else if (u == 0xFFFE || u == 0xFFFF)
            keep = false;
        else if (c.isHighSurrogate()) {
            // A valid pair is kept as a unit: both halves are copied here if copying has begun,
            // and the index steps over the low one, which would otherwise be dropped as unpaired
            // on the next turn.
            if (i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
                if (changed)
                    out.append(c).append(text.at(i + 1));
                ++i;
                continue;
            }
            keep = false;
        } else if (c.isLowSurrogate())
            keep = false;
        if (!keep && !changed) {
            out = text.left(i);
            changed = true;
        } else if (keep && changed)
            out.append(c);
    }
    return changed ? out : text;
}

// The first element or attribute name of the element just read that XML
// cannot hold, or the empty text. QXmlStreamReader lets such attribute
// names through ("a b" with a wide space inside): a tree read from such a
// document could not be written back. A name among known (met before in
// the document) passed already: answers repeat a few names thousands of
// times.
QString refusedName(const QXmlStreamReader& x, const QStringList& known)
{
    const auto refused = [&known](QStringView name) { return !known.contains(name) && !XmlNode::isXmlName(name); };
    if (refused(x.qualifiedName()))
        return x.qualifiedName().toString();
    const QXmlStreamAttributes attributes = x.attributes(); // const: read without a copy
    for (const QXmlStreamAttribute& a : attributes) {
        if (refused(a.qualifiedName()))
            return a.qualifiedName().toString();
    }
    return QString();
}

// Any document, through QXmlStreamReader: what the scanner leaves, and the
// errors with their lines and columns.
XmlNodeRef readWithStreamReader(const QByteArray& bytes, qint64* error, QString* message)
{
    QXmlStreamReader x(bytes);
    // Declarations are resolved by the builder, so that they stay
    // attributes in their document order.
    x.setNamespaceProcessing(false);
    x.setEntityExpansionLimit(4096);
    XmlTreeBuilder builder;
    QStringList names; // each spelling made once per document and shared
    const auto nameOf = [&names](QStringView name) {
        for (const QString& known : std::as_const(names)) {
            if (known == name)
                return known;
        }
        names.append(name.toString());
        return names.last();
    };
    // Texts and values lose what XML cannot hold, as when built: the decoders
    // of other encodings (UTF-16, UTF-7) hand on unpaired surrogates, and a
    // tree holding one is written as a document that does not read back.
    qint64 textLength = 0;
    // raiseError gives every refusal the same code, so this flag sets a refused name apart from
    // the limits on text and depth when the code is reported.
    bool nameRefused = false;
    while (!x.atEnd()) {
        switch (x.readNext()) {
        case QXmlStreamReader::Characters:
            // Character data outside the root element counts too, although the depth test below
            // keeps it out of the tree. Attribute values are not counted.
            textLength += x.text().size();
            if (textLength > XmlNode::kMaxTextLength)
                x.raiseError(QStringLiteral("The text of the document comes to more than %1 characters").arg(XmlNode::kMaxTextLength));
            else if (builder.depth() > 0)
                builder.characters(xmlSafe(x.text().toString()), x.isCDATA());
            break;
        case QXmlStreamReader::StartElement: {
            // writeNode, collectUnbound and outlineNode call themselves once per level, so the
            // depth of a tree is also the depth of their stack.
            if (builder.depth() >= XmlNode::kMaxDepth) {
                x.raiseError(QStringLiteral("Elements nested deeper than %1 levels").arg(XmlNode::kMaxDepth));
                break;
            }
            // This has to come before nameOf adds the names to the list: refusedName lets through
            // whatever stands there, so a bad name added first would pass.
            if (const QString refused = refusedName(x, names); !refused.isEmpty()) {
                nameRefused = true; // not well formed, as QXmlStreamReader says of element names
                x.raiseError(QStringLiteral("Invalid XML name \"%1\"").arg(refused));
                break;
            }
            const QXmlStreamAttributes read = x.attributes();
            QList<XmlNode::Attribute> attributes;
            attributes.reserve(read.size());
            for (const QXmlStreamAttribute& a : read)
                attributes.append(XmlNode::Attribute{nameOf(a.qualifiedName()), xmlSafe(a.value().toString()), QString()});
            builder.startElement(nameOf(x.qualifiedName()), std::move(attributes));
            break;
        }
        case QXmlStreamReader::EndElement:
            builder.endElement();
            break;
        case QXmlStreamReader::Comment:
            builder.comment(xmlSafe(x.text().toString()));
            break;
        case QXmlStreamReader::ProcessingInstruction:
            builder.processingInstruction(x.processingInstructionTarget().toString(), xmlSafe(x.processingInstructionData().toString()));
            break;
        default:
            // DTDs are not kept; references to entities that are not
            // declared inside the document expand to nothing, and the
            // character data on either side stays one.
            break;
        }
    }
    if (x.hasError()) {
        if (error)
            *error = nameRefused ? XmlNode::kRefusedNameError : qint64(x.error());
        if (message)
            *message = QStringLiteral("%1 (line %2, column %3)").arg(x.errorString()).arg(x.lineNumber()).arg(x.columnNumber());
        return nullptr;
    }
    XmlNodeRef document = builder.finish();
    if (!document->documentElement()) {
        if (error)
            *error = qint64(QXmlStreamReader::PrematureEndOfDocumentError);
        if (message)
            *message = QStringLiteral("The document has no element");
        return nullptr;
    }
    return document;
}

} // namespace

QString XmlNode::Attribute::localName() const
{
    return localOf(name);
}

QString XmlNode::Attribute::prefix() const
{
    return prefixOf(name);
}

XmlNodeRef XmlNode::parse(const QByteArray& bytes, qint64* error, QString* message)
{
    // The limit stands before both readers, so neither starts on an oversized document. On success
    // error and message are left as they were: a caller that reads them has to set them
    // beforehand.
    if (bytes.size() > kMaxBytes) {
        if (error)
            *error = qint64(QXmlStreamReader::CustomError);
        if (message)
            *message = QStringLiteral("The document is larger than %1 bytes").arg(kMaxBytes);
        return nullptr;
    }
    // Null from the scanner is not yet a failure and carries no reason; the second reader then
    // starts again from the first byte.
    if (XmlNodeRef document = XmlUtf8Scanner(bytes).read())
        return document;
    return readWithStreamReader(bytes, error, message);
}

XmlNodeRef XmlNode::testOnlyScanned(const QByteArray& bytes)
{
    return XmlUtf8Scanner(bytes).read();
}

XmlNodeRef XmlNode::testOnlyStreamRead(const QByteArray& bytes, qint64* error, QString* message)
{
    return readWithStreamReader(bytes, error, message);
}

XmlNodeRef XmlNode::parse(const QString& text, qint64* error, QString* message)
{
    // The text is decoded already: its UTF-8 form replaces a declaration
    // that would name another encoding.
    QByteArray bytes = text.toUtf8();
    // The byte order mark has to go first, or the test for a declaration at the very start would
    // miss it.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    if (bytes.startsWith("<?xml")) {
        const qsizetype end = bytes.indexOf("?>");
        // Everything through "?>" is replaced, so a standalone entry is dropped with the old
        // declaration. A text without a declaration needs none: UTF-8 is the XML default.
        if (end > 0)
            bytes.replace(0, end + 2, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    }
    return parse(bytes, error, message);
}

// The local struct may call the private constructor, which std::make_shared could not do for
// XmlNode itself. With an arena the node's memory comes from there, without one from the heap.
XmlNodeRef XmlNode::p_make(Kind kind, XmlNodeArena* arena)
{
    // One block for the node and its count; the constructor stays private.
    struct Made : XmlNode {
        explicit Made(Kind kind) : XmlNode(kind) {}
    };
    if (arena)
        return std::allocate_shared<Made>(XmlArenaAllocator<Made>(arena), kind);
    return std::make_shared<Made>(kind);
}

XmlNodeRef XmlNode::createDocument()
{
    return p_make(Kind::Document);
}

XmlNodeRef XmlNode::createElement(const QString& name)
{
    if (!isXmlName(name))
        return nullptr;
    XmlNodeRef element = p_make(Kind::Element);
    element->mName = name;
    return element;
}

XmlNodeRef XmlNode::createText(const QString& text)
{
    XmlNodeRef node = p_make(Kind::Text);
    node->mText = xmlSafe(text);
    return node;
}

bool XmlNode::isXmlName(QStringView name)
{
    // At most one colon, with a full name on each side: "dc:title" passes, while ":title" fails on
    // the empty left part and "a:b:c" on the second colon, which isNcName does not accept.
    const qsizetype colon = name.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return isNcName(name);
    return isNcName(name.left(colon)) && isNcName(name.mid(colon + 1));
}

QString XmlNode::name() const
{
    switch (mKind) {
    case Kind::Document:
        return QStringLiteral("#document");
    case Kind::Text:
        return QStringLiteral("#text");
    case Kind::Comment:
        return QStringLiteral("#comment");
    default:
        return mName;
    }
}

QString XmlNode::localName() const
{
    return isElement() ? localOf(mName) : QString();
}

QString XmlNode::prefix() const
{
    return isElement() ? prefixOf(mName) : QString();
}

// Names are compared whole and in exact letter case, so "role" and "opf:role" are two attributes.
// A name already there keeps its place and namespace and only its value changes; a new one goes to
// the end with an empty namespace, even if its prefix is declared.
bool XmlNode::setAttribute(const QString& name, const QString& value)
{
    if (!isElement() || !isXmlName(name))
        return false;
    const QString safe = xmlSafe(value);
    for (Attribute& a : mAttributes) {
        if (a.name == name) {
            a.value = safe;
            return true;
        }
    }
    mAttributes.append(Attribute{name, safe, QString()});
    return true;
}

bool XmlNode::hasAttribute(const QString& name) const
{
    for (const Attribute& a : mAttributes) {
        if (a.name == name)
            return true;
    }
    return false;
}

namespace {

// A null text and an empty one come out differently, as (null) and "". Control characters are
// escaped, a line feed as \x0a, so that each node stays on one line.
QString outlineText(const QString& text)
{
    if (text.isNull())
        return QStringLiteral("(null)");
    QString out = QStringLiteral("\"");
    for (QChar c : text) {
        if (c.unicode() < 0x20 || c == QLatin1Char('"') || c == QLatin1Char('\\'))
            out += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out + QLatin1Char('"');
}

void outlineNode(const XmlNode& node, int depth, QString& out)
{
    out += QString(depth * 2, QLatin1Char(' ')) + QString::number(int(node.kind())) + QLatin1Char(' ') + outlineText(node.name())
           + QStringLiteral(" ns=") + outlineText(node.namespaceUri()) + QStringLiteral(" text=") + outlineText(node.text())
           + (node.isCData() ? QStringLiteral(" cdata") : QString());
    for (const XmlNode::Attribute& a : node.attributes())
        out += QStringLiteral(" @") + outlineText(a.name) + QLatin1Char('=') + outlineText(a.value) + QStringLiteral(" ns=") + outlineText(a.namespaceUri);
    out += QLatin1Char('\n');
    for (const XmlNodeRef& child : node.children()) {
        if (child->parent().get() != &node)
            out += QStringLiteral("(not its parent)\n");
        outlineNode(*child, depth + 1, out);
    }
}

} // namespace

QString XmlNode::testOnlyOutline() const
{
    QString out;
    outlineNode(*this, 0, out);
    return out;
}

XmlNodeRef XmlNode::firstChild() const
{
    return mChildren.isEmpty() ? nullptr : mChildren.first();
}

// Moves rather than copies: the child leaves its former parent first, and appending it again to
// the same parent puts it at the end. A null child, the node itself, or a receiver that is neither
// document nor element changes nothing.
void XmlNode::appendChild(const XmlNodeRef& child)
{
    if (!child || child.get() == this || (mKind != Kind::Document && mKind != Kind::Element))
        return;
    if (XmlNodeRef former = child->parent())
        former->mChildren.removeOne(child);
    // Weak, because the parent already owns the child: two strong references would keep both alive
    // for good. This node has to be held by a shared_ptr, as those from p_make are, or the link
    // stays empty.
    child->mParent = weak_from_this();
    mChildren.append(child);
}

XmlNodeRef XmlNode::documentElement() const
{
    for (const XmlNodeRef& child : mChildren) {
        if (child->isElement())
            return child;
    }
    return nullptr;
}

namespace {

// bound is taken by value: a declaration holds for the element and what lies below it, and must
// not reach its siblings. unbound is shared by the whole walk and gathers each prefix once, in
// order of first use.
void collectUnbound(const XmlNode& element, QSet<QString> bound, QStringList& unbound)
{
    // The element's declarations are gathered before any prefix is tested, since one may stand
    // after the attribute that uses it.
    for (const XmlNode::Attribute& a : element.attributes()) {
        if (a.name.startsWith(QLatin1String("xmlns:")))
            bound.insert(a.name.mid(6));
    }
    auto need = [&](const QString& prefix) {
        // XML itself binds "xml" and "xmlns", so neither needs a declaration; without the test for
        // the latter every xmlns:dc attribute would itself count as an unbound use.
        if (!prefix.isEmpty() && prefix != QLatin1String("xml") && prefix != kXmlns && !bound.contains(prefix)
            && !unbound.contains(prefix))
            unbound.append(prefix);
    };
    need(element.prefix());
    for (const XmlNode::Attribute& a : element.attributes())
        need(a.prefix());
    for (const XmlNodeRef& child : element.children()) {
        if (child->isElement())
            collectUnbound(*child, bound, unbound);
    }
}

} // namespace

void XmlNode::declareUnboundPrefixes(const QList<std::pair<QString, QString>>& declarations)
{
    const XmlNodeRef root = documentElement();
    if (!isDocument() || !root)
        return;
    QStringList unbound;
    collectUnbound(*root, QSet<QString>(), unbound);
    for (const QString& prefix : unbound) {
        QString uri;
        // The first pair with this prefix and a URI that is not empty wins; after it come the
        // well-known namespaces. A prefix found in neither stays undeclared.
        for (const auto& [declared, declaredUri] : declarations) {
            if (declared == prefix && !declaredUri.isEmpty()) {
                uri = declaredUri;
                break;
            }
        }
        if (uri.isEmpty())
            uri = wellKnownNamespace(prefix);
        // On the root the declaration covers the whole tree. Only the attribute is added:
        // namespaces already stored in the nodes do not change.
        if (!uri.isEmpty())
            root->setAttribute(QLatin1String("xmlns:") + prefix, uri);
    }
}

namespace {

void writeNode(QXmlStreamWriter& w, const XmlNode& node)
{
    switch (node.kind()) {
    case XmlNode::Kind::Document:
        for (const XmlNodeRef& child : node.children())
            writeNode(w, *child);
        break;
    case XmlNode::Kind::Element:
        w.writeStartElement(node.name());
        for (const XmlNode::Attribute& a : node.attributes())
            w.writeAttribute(a.name, a.value);
        for (const XmlNodeRef& child : node.children())
            writeNode(w, *child);
        w.writeEndElement();
        break;
    // CDATA marks are not written: such text comes out as ordinary escaped characters.
    case XmlNode::Kind::Text: {
        // A carriage return written as itself reads back as a line feed.
        const QStringList parts = node.text().split(QLatin1Char('\r'));
        for (qsizetype i = 0; i < parts.size(); ++i) {
            if (i > 0)
                w.writeEntityReference(QStringLiteral("#13"));
            w.writeCharacters(parts.at(i));
        }
        break;
    }
    case XmlNode::Kind::Comment:
    {
        // "--" cannot stand inside a comment, nor "-" at its end.
        QString text = node.text();
        // One pass is not enough: "---" becomes "- --" first and "- - -" on the second turn; the
        // test below then adds a space after the last dash.
        while (text.contains(QLatin1String("--")))
            text.replace(QLatin1String("--"), QLatin1String("- -"));
        if (text.endsWith(QLatin1Char('-')))
            text += QLatin1Char(' ');
        w.writeComment(text);
        break;
    }
    case XmlNode::Kind::ProcessingInstruction:
        w.writeProcessingInstruction(node.name(), node.text());
        break;
    }
}

} // namespace

QByteArray XmlNode::toBytes() const
{
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.setAutoFormatting(true);
    w.setAutoFormattingIndent(2);
    if (isDocument())
        w.writeStartDocument();
    writeNode(w, *this);
    if (isDocument())
        w.writeEndDocument();
    if (!isDocument() && out.startsWith('\n'))
        out.remove(0, 1); // the writer opens a line for a start tag that follows nothing
    // The result ends in a line feed, whichever kind of node was written.
    if (!out.endsWith('\n'))
        out.append('\n');
    return out;
}

QString XmlNode::toString() const
{
    return QString::fromUtf8(toBytes());
}

} // namespace ZNTMetadataLib
