#include "ebook/metadata/XmlTreeBuilder.h"

#include "ebook/metadata/MetadataNamespaces.h"

namespace ZNTMetadataLib {

namespace {

bool isLayoutSpace(const QString& text)
{
    for (QChar c : text) {
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t') && c != QLatin1Char('\n') && c != QLatin1Char('\r'))
            return false;
    }
    return true;
}

QStringView prefixView(const QString& name)
{
    const qsizetype colon = name.indexOf(QLatin1Char(':'));
    return colon < 0 ? QStringView() : QStringView(name).left(colon);
}

} // namespace

XmlTreeBuilder::XmlTreeBuilder() : mDocument(XmlNode::createDocument())
{
    mOpen.append(Open{mDocument.get(), 0, false});
}

void XmlTreeBuilder::startElement(const QString& name, QList<XmlNode::Attribute>&& attributes)
{
    static const QString xmlns = QStringLiteral("xmlns");
    static const QString xmlnsUri = kXmlnsNamespace;
    p_endText();
    Open& parent = mOpen.last();
    if (!parent.hasElement) {
        p_dropSpacing(*parent.node);
        parent.hasElement = true;
    }
    XmlNodeRef element = XmlNode::p_make(XmlNode::Kind::Element);
    element->mName = name;
    element->mAttributes = std::move(attributes);
    const qsizetype declaredBefore = mDeclared.size();
    for (const XmlNode::Attribute& a : std::as_const(element->mAttributes)) {
        if (a.name == xmlns)
            mDeclared.append({QString(), a.value});
        else if (a.name.startsWith(QLatin1String("xmlns:")))
            mDeclared.append({a.name.mid(6), a.value});
    }
    element->mNamespaceUri = p_resolve(prefixView(name), true);
    for (XmlNode::Attribute& a : element->mAttributes) {
        const QStringView prefix = prefixView(a.name);
        if (a.name == xmlns || prefix == xmlns)
            a.namespaceUri = xmlnsUri;
        else if (!prefix.isEmpty())
            a.namespaceUri = p_resolve(prefix, false);
    }
    XmlNode* made = element.get();
    p_append(*parent.node, std::move(element));
    mOpen.append(Open{made, declaredBefore, false});
}

void XmlTreeBuilder::endElement()
{
    p_endText();
    mDeclared.resize(mOpen.last().declared);
    mOpen.removeLast();
}

void XmlTreeBuilder::characters(QString&& text, bool cdata)
{
    mTextPieces += 1;
    mTextIsCData = mTextPieces == 1 && cdata;
    // As if appended to a null text: empty pieces alone leave it null.
    if (mText.isNull() && !text.isEmpty())
        mText = std::move(text);
    else
        mText.append(text);
}

void XmlTreeBuilder::comment(QString&& text)
{
    p_endText();
    XmlNodeRef node = XmlNode::p_make(XmlNode::Kind::Comment);
    node->mText = std::move(text);
    p_append(*mOpen.last().node, std::move(node));
}

void XmlTreeBuilder::processingInstruction(QString&& target, QString&& data)
{
    p_endText();
    XmlNodeRef node = XmlNode::p_make(XmlNode::Kind::ProcessingInstruction);
    node->mName = std::move(target);
    node->mText = std::move(data);
    p_append(*mOpen.last().node, std::move(node));
}

void XmlTreeBuilder::p_append(XmlNode& parent, XmlNodeRef&& child)
{
    child->mParent = parent.weak_from_this();
    parent.mChildren.append(std::move(child));
}

// The innermost declaration of prefix ("" the default namespace), else the
// prefix's well-known namespace; an unprefixed attribute has none.
QString XmlTreeBuilder::p_resolve(QStringView prefix, bool forElement) const
{
    if (prefix.isEmpty() && !forElement)
        return QString();
    for (qsizetype i = mDeclared.size() - 1; i >= 0; --i) {
        if (mDeclared.at(i).first == prefix)
            return mDeclared.at(i).second;
    }
    return prefix.isEmpty() ? QString() : wellKnownNamespace(prefix);
}

// The character data gathered since the last node, as a node of its own.
void XmlTreeBuilder::p_endText()
{
    if (mTextPieces == 0)
        return;
    if (!mOpen.last().hasElement || mTextIsCData || !isLayoutSpace(mText)) {
        XmlNodeRef node = XmlNode::p_make(XmlNode::Kind::Text);
        node->mText = std::move(mText);
        node->mCData = mTextIsCData;
        p_append(*mOpen.last().node, std::move(node));
    }
    mText = QString();
    mTextPieces = 0;
    mTextIsCData = false;
}

// White space between child elements is layout, not content: what came
// before the first one goes when it opens.
void XmlTreeBuilder::p_dropSpacing(XmlNode& element)
{
    element.mChildren.removeIf([](const XmlNodeRef& child) {
        return child->isText() && !child->mCData && isLayoutSpace(child->mText);
    });
}

} // namespace ZNTMetadataLib
