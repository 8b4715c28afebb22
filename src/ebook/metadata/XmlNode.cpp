#include "ebook/metadata/XmlNode.h"

#include "ebook/metadata/MetadataNamespaces.h"

#include <QHash>
#include <QSet>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <memory>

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

bool isAsciiLetter(char16_t u)
{
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z');
}

// ASCII first: nearly every name is, and the character tables cost.
bool isNameStart(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 0x80)
        return isAsciiLetter(u) || u == '_';
    return c.isLetter();
}

bool isNameChar(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 0x80)
        return isAsciiLetter(u) || (u >= '0' && u <= '9') || u == '_' || u == '-' || u == '.';
    return c.isLetterOrNumber() || c.isMark() || u == 0xB7;
}

bool isNcName(QStringView name)
{
    if (name.isEmpty() || !isNameStart(name.front()))
        return false;
    for (QChar c : name) {
        if (!isNameChar(c))
            return false;
    }
    return true;
}

// Drops the characters that XML 1.0 cannot hold: control characters other
// than tab, line feed and return, unpaired surrogates, U+FFFE and U+FFFF.
QString xmlSafe(const QString& text)
{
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

bool isXmlNameView(QStringView name)
{
    const qsizetype colon = name.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return isNcName(name);
    return isNcName(name.left(colon)) && isNcName(name.mid(colon + 1));
}

bool isWhitespaceOnly(const QString& text)
{
    for (QChar c : text) {
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t') && c != QLatin1Char('\n') && c != QLatin1Char('\r'))
            return false;
    }
    return true;
}

} // namespace

// Streams one document into a tree, resolving namespaces on the way.
class XmlTreeBuilder {
public:
    explicit XmlTreeBuilder(const QByteArray& bytes) : x(bytes)
    {
        // Declarations are resolved here, so that they stay attributes in
        // their document order.
        x.setNamespaceProcessing(false);
        x.setEntityExpansionLimit(4096);
    }

    // A node and its share count in one allocation: a document is mostly
    // small nodes, made and freed by the hundred.
    template <class T>
    struct NodeAllocator : std::allocator<T> {
        template <class U>
        struct rebind {
            using other = NodeAllocator<U>;
        };
        NodeAllocator() = default;
        template <class U>
        NodeAllocator(const NodeAllocator<U>&) {}
        void construct(XmlNode* at, XmlNode::Kind kind) { ::new (static_cast<void*>(at)) XmlNode(kind); }
        void destroy(XmlNode* at) { at->~XmlNode(); }
    };

    static XmlNodeRef p_node(XmlNode::Kind kind) { return std::allocate_shared<XmlNode>(NodeAllocator<XmlNode>(), kind); }

    XmlNodeRef build(qint64* error, QString* message)
    {
        XmlNodeRef document = XmlNode::createDocument();
        QList<XmlNodeRef> open{document};
        QList<QHash<QString, QString>> scopes{QHash<QString, QString>()};
        while (!x.atEnd()) {
            switch (x.readNext()) {
            case QXmlStreamReader::StartElement:
                if (open.size() > XmlNode::kMaxDepth) {
                    x.raiseError(QStringLiteral("Elements nested deeper than %1 levels").arg(XmlNode::kMaxDepth));
                    break;
                }
                if (!p_namesAreXml())
                    break;
                mPendingSpace.truncate(0); // before a child element: layout (the buffer is kept)
                scopes.append(scopes.last());
                open.last()->appendChild(p_element(scopes.last()));
                open.append(open.last()->mChildren.last());
                break;
            case QXmlStreamReader::EndElement:
                p_flushPendingSpace(*open.last());
                p_dropSpacingBetweenElements(*open.last());
                open.removeLast();
                scopes.removeLast();
                break;
            case QXmlStreamReader::Characters:
                mTextLength += x.text().size();
                if (mTextLength > XmlNode::kMaxTextLength) {
                    x.raiseError(QStringLiteral("The text of the document comes to more than %1 characters").arg(XmlNode::kMaxTextLength));
                    break;
                }
                if (open.size() > 1)
                    p_characters(*open.last());
                break;
            case QXmlStreamReader::Comment: {
                p_flushPendingSpace(*open.last());
                XmlNodeRef comment = p_node(XmlNode::Kind::Comment);
                comment->mText = x.text().toString();
                open.last()->appendChild(comment);
                break;
            }
            case QXmlStreamReader::ProcessingInstruction: {
                p_flushPendingSpace(*open.last());
                XmlNodeRef pi = p_node(XmlNode::Kind::ProcessingInstruction);
                pi->mName = x.processingInstructionTarget().toString();
                pi->mText = x.processingInstructionData().toString();
                open.last()->appendChild(pi);
                break;
            }
            default:
                // DTDs are not kept; references to entities that are not
                // declared inside the document expand to nothing.
                break;
            }
        }
        if (x.hasError()) {
            if (error)
                *error = mRefusedName ? XmlNode::kRefusedNameError : qint64(x.error());
            if (message)
                *message = QStringLiteral("%1 (line %2, column %3)").arg(x.errorString()).arg(x.lineNumber()).arg(x.columnNumber());
            return nullptr;
        }
        if (!document->documentElement()) {
            if (error)
                *error = qint64(QXmlStreamReader::PrematureEndOfDocumentError);
            if (message)
                *message = QStringLiteral("The document has no element");
            return nullptr;
        }
        return document;
    }

private:
    // QXmlStreamReader lets through attribute names that XML cannot hold
    // ("a b" with a wide space inside): such a document is not XML, and a
    // tree read from it could not be written back.
    bool p_namesAreXml()
    {
        QString refused;
        if (!isXmlNameView(x.qualifiedName()))
            refused = x.qualifiedName().toString();
        for (const QXmlStreamAttribute& a : x.attributes()) {
            if (refused.isEmpty() && !isXmlNameView(a.qualifiedName()))
                refused = a.qualifiedName().toString();
        }
        if (refused.isEmpty())
            return true;
        mRefusedName = true; // not well formed, as QXmlStreamReader says of element names
        x.raiseError(QStringLiteral("Invalid XML name \"%1\"").arg(refused));
        return false;
    }

    XmlNodeRef p_element(QHash<QString, QString>& scope)
    {
        XmlNodeRef element = p_node(XmlNode::Kind::Element);
        element->mName = p_name(x.qualifiedName());
        const QXmlStreamAttributes attributes = x.attributes();
        if (attributes.isEmpty()) { // most elements: nothing to declare or keep
            element->mNamespaceUri = p_resolve(scope, prefixOf(element->mName), true);
            return element;
        }
        for (const QXmlStreamAttribute& a : attributes) {
            const QStringView name = a.qualifiedName();
            if (name == kXmlns)
                scope.insert(QString(), a.value().toString());
            else if (name.startsWith(QLatin1String("xmlns:")))
                scope.insert(name.mid(6).toString(), a.value().toString());
        }
        element->mNamespaceUri = p_resolve(scope, prefixOf(element->mName), true);
        element->mAttributes.reserve(attributes.size());
        for (const QXmlStreamAttribute& a : attributes) {
            XmlNode::Attribute attribute;
            attribute.name = p_name(a.qualifiedName());
            attribute.value = a.value().toString();
            const QString prefix = prefixOf(attribute.name);
            if (attribute.name == kXmlns || prefix == kXmlns)
                attribute.namespaceUri = kXmlnsNamespace;
            else if (!prefix.isEmpty())
                attribute.namespaceUri = p_resolve(scope, prefix, false);
            element->mAttributes.append(attribute);
        }
        return element;
    }

    // The same few names come back all through a document: each is one
    // shared text (a hash collision just makes a new one).
    QString p_name(QStringView name)
    {
        const size_t hash = qHash(name);
        const auto known = mNames.constFind(hash);
        if (known != mNames.constEnd() && known.value() == name)
            return known.value();
        QString text = name.toString();
        mNames.insert(hash, text);
        return text;
    }

    static QString p_resolve(const QHash<QString, QString>& scope, const QString& prefix, bool forElement)
    {
        if (prefix.isEmpty())
            return forElement && !scope.isEmpty() ? scope.value(QString()) : QString();
        const auto bound = scope.constFind(prefix);
        if (bound != scope.constEnd())
            return bound.value();
        return wellKnownNamespace(prefix);
    }

    // Character data of the open element. White space that follows an
    // element or opens the content waits: before a child element it is
    // layout and never becomes a node (most of an indented document);
    // otherwise it joins what comes next, as it always did.
    void p_characters(XmlNode& parent)
    {
        const bool afterText = !parent.mChildren.isEmpty() && parent.mChildren.last()->isText();
        if (!afterText && !x.isCDATA() && x.isWhitespace()) {
            mPendingSpace += x.text();
            return;
        }
        if (!mPendingSpace.isEmpty()) {
            p_appendText(parent, mPendingSpace, false);
            mPendingSpace.truncate(0);
        }
        p_appendText(parent, x.text().toString(), x.isCDATA());
    }

    void p_flushPendingSpace(XmlNode& parent)
    {
        if (mPendingSpace.isEmpty())
            return;
        if (!parent.isDocument())
            p_appendText(parent, mPendingSpace, false);
        mPendingSpace.truncate(0);
    }

    static void p_appendText(XmlNode& parent, const QString& text, bool cdata)
    {
        if (!parent.mChildren.isEmpty() && parent.mChildren.last()->isText()) {
            parent.mChildren.last()->mText += text;
            parent.mChildren.last()->mCData = false; // no longer one section alone
            return;
        }
        XmlNodeRef node = p_node(XmlNode::Kind::Text);
        node->mText = text;
        node->mCData = cdata;
        parent.appendChild(node);
    }

    // White space between child elements is layout, not content.
    static void p_dropSpacingBetweenElements(XmlNode& element)
    {
        bool hasElement = false;
        for (const XmlNodeRef& child : element.mChildren)
            hasElement = hasElement || child->isElement();
        if (!hasElement)
            return;
        element.mChildren.removeIf([](const XmlNodeRef& child) {
            return child->isText() && !child->mCData && isWhitespaceOnly(child->mText);
        });
    }

    QXmlStreamReader x;
    QString mPendingSpace;          // white space not yet known to be content or layout
    QHash<size_t, QString> mNames;  // by the hash of the name
    qint64 mTextLength = 0;
    bool mRefusedName = false;
};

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
    if (bytes.size() > kMaxBytes) {
        if (error)
            *error = qint64(QXmlStreamReader::CustomError);
        if (message)
            *message = QStringLiteral("The document is larger than %1 bytes").arg(kMaxBytes);
        return nullptr;
    }
    XmlTreeBuilder builder(bytes);
    return builder.build(error, message);
}

XmlNodeRef XmlNode::parse(const QString& text, qint64* error, QString* message)
{
    // The text is decoded already: its UTF-8 form replaces a declaration
    // that would name another encoding.
    QByteArray bytes = text.toUtf8();
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    if (bytes.startsWith("<?xml")) {
        const qsizetype end = bytes.indexOf("?>");
        if (end > 0)
            bytes.replace(0, end + 2, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    }
    return parse(bytes, error, message);
}

XmlNodeRef XmlNode::createDocument()
{
    return XmlNodeRef(new XmlNode(Kind::Document));
}

XmlNodeRef XmlNode::createElement(const QString& name)
{
    if (!isXmlName(name))
        return nullptr;
    XmlNodeRef element(new XmlNode(Kind::Element));
    element->mName = name;
    return element;
}

XmlNodeRef XmlNode::createText(const QString& text)
{
    XmlNodeRef node(new XmlNode(Kind::Text));
    node->mText = xmlSafe(text);
    return node;
}

bool XmlNode::isXmlName(const QString& name)
{
    return isXmlNameView(name);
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

XmlNodeRef XmlNode::firstChild() const
{
    return mChildren.isEmpty() ? nullptr : mChildren.first();
}

void XmlNode::appendChild(const XmlNodeRef& child)
{
    if (!child || child.get() == this || (mKind != Kind::Document && mKind != Kind::Element))
        return;
    if (XmlNodeRef former = child->parent())
        former->mChildren.removeOne(child);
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

void collectUnbound(const XmlNode& element, QSet<QString> bound, QStringList& unbound)
{
    for (const XmlNode::Attribute& a : element.attributes()) {
        if (a.name.startsWith(QLatin1String("xmlns:")))
            bound.insert(a.name.mid(6));
    }
    auto need = [&](const QString& prefix) {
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
        for (const auto& [declared, declaredUri] : declarations) {
            if (declared == prefix && !declaredUri.isEmpty()) {
                uri = declaredUri;
                break;
            }
        }
        if (uri.isEmpty())
            uri = wellKnownNamespace(prefix);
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
    if (!out.endsWith('\n'))
        out.append('\n');
    return out;
}

QString XmlNode::toString() const
{
    return QString::fromUtf8(toBytes());
}

} // namespace ZNTMetadataLib
