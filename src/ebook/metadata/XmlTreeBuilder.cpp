#include "ebook/metadata/XmlTreeBuilder.h"

#include "ebook/metadata/MetadataNamespaces.h"
#include "ebook/metadata/XmlNodeArena.h"

#include <algorithm>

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
    // Names are short: a plain loop beats a call into the library's search.
    const QChar* const begin = name.constData();
    for (const QChar* c = begin; c != begin + name.size(); ++c) {
        if (*c == QLatin1Char(':'))
            return QStringView(begin, c - begin);
    }
    return QStringView();
}

} // namespace

XmlTreeBuilder::XmlTreeBuilder()
    : mArena(XmlNodeArena::create()), mDocument(XmlNode::p_make(XmlNode::Kind::Document, mArena))
{
    mOpen.append(Open{mDocument.get(), 0, 0, false});
}

XmlTreeBuilder::~XmlTreeBuilder()
{
    // The nodes go first (those not handed out), then the builder's hold.
    mChildren.clear();
    mDocument.reset();
    mArena->release();
}

XmlNodeRef XmlTreeBuilder::finish()
{
    if (depth() == 0 && !mChildren.empty())
        p_close(mOpen.first());
    return mDocument;
}

void XmlTreeBuilder::startElement(const QString& name, QList<XmlNode::Attribute>&& attributes)
{
    static const QString xmlns = QStringLiteral("xmlns");
    static const QString xmlnsUri = kXmlnsNamespace;
    Open& parent = mOpen.last();
    if (!parent.hasElement) {
        // Spacing before the first child element goes: a run of it is not
        // even made a node.
        if (mTextPieces > 0 && !mTextIsCData && isLayoutSpace(mText))
            p_dropText();
        p_endText();
        p_dropSpacing();
        parent.hasElement = true;
    } else {
        p_endText();
    }
    XmlNodeRef element = XmlNode::p_make(XmlNode::Kind::Element, mArena);
    XmlNode& made = *element;
    made.mName = name;
    const qsizetype declaredBefore = mDeclared.size();
    for (const XmlNode::Attribute& a : std::as_const(attributes)) {
        if (a.name == xmlns)
            mDeclared.append({QString(), a.value});
        else if (a.name.startsWith(QLatin1String("xmlns:")))
            mDeclared.append({a.name.mid(6), a.value});
    }
    made.mNamespaceUri = p_resolve(prefixView(name), true);
    if (!attributes.isEmpty()) { // a list is copied on the first change, even an empty one
        for (XmlNode::Attribute& a : attributes) {
            const QStringView prefix = prefixView(a.name);
            if (a.name == xmlns || prefix == xmlns)
                a.namespaceUri = xmlnsUri;
            else if (!prefix.isEmpty())
                a.namespaceUri = p_resolve(prefix, false);
        }
        made.mAttributes = std::move(attributes);
    }
    p_append(std::move(element));
    mOpen.append(Open{&made, declaredBefore, mChildren.size(), false});
}

void XmlTreeBuilder::endElement()
{
    p_endText();
    const Open open = mOpen.takeLast();
    mDeclared.resize(open.declared);
    p_close(open);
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
    XmlNodeRef node = XmlNode::p_make(XmlNode::Kind::Comment, mArena);
    node->mText = std::move(text);
    p_append(std::move(node));
}

void XmlTreeBuilder::processingInstruction(QString&& target, QString&& data)
{
    p_endText();
    XmlNodeRef node = XmlNode::p_make(XmlNode::Kind::ProcessingInstruction, mArena);
    node->mName = std::move(target);
    node->mText = std::move(data);
    p_append(std::move(node));
}

void XmlTreeBuilder::p_append(XmlNodeRef&& child)
{
    child->mParent = mOpen.last().node->weak_from_this();
    mChildren.push_back(std::move(child));
}

// The node's children go into its list, which has room for them alone.
void XmlTreeBuilder::p_close(const Open& open)
{
    if (open.children == mChildren.size())
        return;
    QList<XmlNodeRef>& list = open.node->mChildren;
    list.reserve(qsizetype(mChildren.size() - open.children));
    for (auto child = mChildren.begin() + open.children; child != mChildren.end(); ++child)
        list.append(std::move(*child));
    mChildren.resize(open.children);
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
        XmlNodeRef node = XmlNode::p_make(XmlNode::Kind::Text, mArena);
        node->mText = std::move(mText);
        node->mCData = mTextIsCData;
        p_append(std::move(node));
    }
    p_dropText();
}

void XmlTreeBuilder::p_dropText()
{
    mText = QString();
    mTextPieces = 0;
    mTextIsCData = false;
}

// White space between child elements is layout, not content: what came
// before the first one goes when it opens.
void XmlTreeBuilder::p_dropSpacing()
{
    const auto first = mChildren.begin() + mOpen.last().children;
    mChildren.erase(std::remove_if(first, mChildren.end(),
                                   [](const XmlNodeRef& child) {
                                       return child->isText() && !child->mCData && isLayoutSpace(child->mText);
                                   }),
                    mChildren.end());
}

} // namespace ZNTMetadataLib
