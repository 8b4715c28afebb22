#include "ebook/metadata/XmlNode.h"

#include "ebook/metadata/MetadataNamespaces.h"

#include <QHash>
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

bool isNameStart(QChar c)
{
    return c.isLetter() || c == QLatin1Char('_');
}

bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c.isMark() || c == QLatin1Char('_') || c == QLatin1Char('-')
        || c == QLatin1Char('.') || c == QChar(0xB7);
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
//  - Character data is gathered while it comes and becomes a node when
//    something else does; white space alone after a child element (never
//    one CDATA section alone) is layout and makes no node at all, and white
//    space before the first child element is dropped when that element
//    opens.
//  - Element and attribute names repeat: each spelling is made once per
//    document and shared.
//  - A scope of namespace declarations is copied only for an element that
//    declares some.
class XmlTreeBuilder {
public:
    explicit XmlTreeBuilder(const QByteArray& bytes) : x(bytes)
    {
        // Declarations are resolved here, so that they stay attributes in
        // their document order.
        x.setNamespaceProcessing(false);
        x.setEntityExpansionLimit(4096);
    }

    XmlNodeRef build(qint64* error, QString* message)
    {
        XmlNodeRef document = XmlNode::createDocument();
        mOpen.append(Open{document.get(), 0, false});
        mScopes.append(QHash<QString, QString>());
        while (!x.atEnd()) {
            const QXmlStreamReader::TokenType token = x.readNext();
            if (token == QXmlStreamReader::Characters) {
                mTextLength += x.text().size();
                if (mTextLength > XmlNode::kMaxTextLength) {
                    x.raiseError(QStringLiteral("The text of the document comes to more than %1 characters").arg(XmlNode::kMaxTextLength));
                    break;
                }
                if (mOpen.size() > 1)
                    p_gatherText(x.text(), x.isCDATA());
                continue;
            }
            switch (token) {
            case QXmlStreamReader::StartElement: {
                p_endText();
                if (mOpen.size() > XmlNode::kMaxDepth) {
                    x.raiseError(QStringLiteral("Elements nested deeper than %1 levels").arg(XmlNode::kMaxDepth));
                    break;
                }
                if (!p_namesAreXml())
                    break;
                Open& parent = mOpen.last();
                if (!parent.hasElement) {
                    p_dropSpacing(*parent.node);
                    parent.hasElement = true;
                }
                XmlNode* element = p_element(parent.scope);
                mOpen.append(Open{element, mScopeOfElement, false});
                break;
            }
            case QXmlStreamReader::EndElement:
                p_endText();
                if (mOpen.last().scope != mOpen.at(mOpen.size() - 2).scope)
                    mScopes.removeLast();
                mOpen.removeLast();
                break;
            case QXmlStreamReader::Comment: {
                p_endText();
                XmlNodeRef comment = XmlNode::p_make(XmlNode::Kind::Comment);
                comment->mText = x.text().toString();
                p_append(*mOpen.last().node, std::move(comment));
                break;
            }
            case QXmlStreamReader::ProcessingInstruction: {
                p_endText();
                XmlNodeRef pi = XmlNode::p_make(XmlNode::Kind::ProcessingInstruction);
                pi->mName = x.processingInstructionTarget().toString();
                pi->mText = x.processingInstructionData().toString();
                p_append(*mOpen.last().node, std::move(pi));
                break;
            }
            default:
                // DTDs are not kept; references to entities that are not
                // declared inside the document expand to nothing, and the
                // character data on either side stays one.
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
        if (!p_isXmlName(x.qualifiedName()))
            refused = x.qualifiedName().toString();
        const QXmlStreamAttributes attributes = x.attributes(); // const: read without a copy
        for (const QXmlStreamAttribute& a : attributes) {
            if (refused.isEmpty() && !p_isXmlName(a.qualifiedName()))
                refused = a.qualifiedName().toString();
        }
        if (refused.isEmpty())
            return true;
        mRefusedName = true; // not well formed, as QXmlStreamReader says of element names
        x.raiseError(QStringLiteral("Invalid XML name \"%1\"").arg(refused));
        return false;
    }

    // A name met before passed this test already (answers repeat a few
    // names thousands of times).
    bool p_isXmlName(QStringView name) const
    {
        for (const QString& known : mNames) {
            if (known == name)
                return true;
        }
        return XmlNode::isXmlName(name.toString());
    }

    struct Open {
        XmlNode* node;            // owned by the tree
        qsizetype scope;          // its namespace declarations, in mScopes
        bool hasElement;          // a child element has opened
    };

    static void p_append(XmlNode& parent, XmlNodeRef&& child)
    {
        child->mParent = parent.weak_from_this();
        parent.mChildren.append(std::move(child));
    }

    // The shared spelling of a name.
    QString p_name(QStringView name)
    {
        for (const QString& known : std::as_const(mNames)) {
            if (known == name)
                return known;
        }
        mNames.append(name.toString());
        return mNames.last();
    }

    XmlNode* p_element(qsizetype parentScope)
    {
        XmlNodeRef element = XmlNode::p_make(XmlNode::Kind::Element);
        element->mName = p_name(x.qualifiedName());
        const QXmlStreamAttributes attributes = x.attributes();
        mScopeOfElement = parentScope;
        for (const QXmlStreamAttribute& a : attributes) {
            const QStringView name = a.qualifiedName();
            const bool declaresDefault = name == kXmlns;
            if (!declaresDefault && !name.startsWith(QLatin1String("xmlns:")))
                continue;
            if (mScopeOfElement == parentScope) {
                mScopes.append(mScopes.at(parentScope));
                mScopeOfElement = mScopes.size() - 1;
            }
            mScopes[mScopeOfElement].insert(declaresDefault ? QString() : name.mid(6).toString(), a.value().toString());
        }
        const QHash<QString, QString>& scope = mScopes.at(mScopeOfElement);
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
        XmlNode* made = element.get();
        p_append(*mOpen.last().node, std::move(element));
        return made;
    }

    static QString p_resolve(const QHash<QString, QString>& scope, const QString& prefix, bool forElement)
    {
        if (prefix.isEmpty())
            return forElement ? scope.value(QString()) : QString();
        const auto bound = scope.constFind(prefix);
        if (bound != scope.constEnd())
            return bound.value();
        return wellKnownNamespace(prefix);
    }

    void p_gatherText(QStringView text, bool cdata)
    {
        mTextPieces += 1;
        mTextIsCData = mTextPieces == 1 && cdata;
        mText.append(text);
    }

    // The character data gathered since the last node, as a node of its own.
    void p_endText()
    {
        if (mTextPieces == 0)
            return;
        if (!mOpen.last().hasElement || mTextIsCData || !isWhitespaceOnly(mText)) {
            XmlNodeRef node = XmlNode::p_make(XmlNode::Kind::Text);
            node->mText = mText;
            node->mCData = mTextIsCData;
            p_append(*mOpen.last().node, std::move(node));
        }
        mText.clear();
        mTextPieces = 0;
        mTextIsCData = false;
    }

    // White space between child elements is layout, not content: what came
    // before the first one goes when it opens.
    static void p_dropSpacing(XmlNode& element)
    {
        element.mChildren.removeIf([](const XmlNodeRef& child) {
            return child->isText() && !child->mCData && isWhitespaceOnly(child->mText);
        });
    }

    QXmlStreamReader x;
    qint64 mTextLength = 0;
    bool mRefusedName = false;
    QList<Open> mOpen;
    QList<QHash<QString, QString>> mScopes;  // the document's, then those of elements that declare
    qsizetype mScopeOfElement = 0;           // set by p_element()
    QStringList mNames;
    QString mText;                           // character data gathered since the last node
    int mTextPieces = 0;
    bool mTextIsCData = false;               // one CDATA section alone so far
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

XmlNodeRef XmlNode::p_make(Kind kind)
{
    // One allocation for the node and its count; the constructor stays private.
    struct Made : XmlNode {
        explicit Made(Kind kind) : XmlNode(kind) {}
    };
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

bool XmlNode::isXmlName(const QString& name)
{
    const qsizetype colon = name.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return isNcName(name);
    return isNcName(QStringView(name).left(colon)) && isNcName(QStringView(name).mid(colon + 1));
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
