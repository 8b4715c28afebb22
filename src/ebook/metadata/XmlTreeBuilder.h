#pragma once
// XmlTreeBuilder: makes one document's tree out of what a reader meets in
// document order. Both readers of XmlNode::parse feed it (XmlUtf8Scanner
// on plain UTF-8, QXmlStreamReader on the rest), so a document becomes the
// same tree whichever read it. The reader checks well-formedness and the
// limits; the builder keeps the tree's rules:
//  - character data is gathered while it comes and becomes a node when
//    something else does; white space alone after a child element (never
//    one CDATA section alone) is layout and makes no node at all, and white
//    space before the first child element is dropped when that element
//    opens;
//  - namespaces are resolved on the way: the declarations stay among the
//    element's attributes, in document order; a prefix used without a
//    declaration gets its well-known namespace, else none.
// One builder per document, used by one thread.

#include "ebook/metadata/XmlNode.h"

#include <QList>
#include <QString>
#include <QStringView>
#include <utility>
#include <vector>

namespace ZNTMetadataLib {

class XmlTreeBuilder {
public:
    XmlTreeBuilder();
    ~XmlTreeBuilder();
    XmlTreeBuilder(const XmlTreeBuilder&) = delete;
    XmlTreeBuilder& operator=(const XmlTreeBuilder&) = delete;

    // An element opens, with its name as written and its attributes' names
    // and values in document order (their namespaces are resolved here).
    // The reader has checked the names and the depth.
    void startElement(const QString& name, QList<XmlNode::Attribute>&& attributes);
    void endElement();
    // A piece of character data inside the document element: text with its
    // references expanded, or one CDATA section.
    void characters(QString&& text, bool cdata);
    void comment(QString&& text);
    void processingInstruction(QString&& target, QString&& data);

    qsizetype depth() const { return mOpen.size() - 1; } // elements open
    // The document, once the reader has read it whole (depth() is 0).
    XmlNodeRef finish();

private:
    struct Open {
        XmlNode* node;            // owned by the tree
        qsizetype declared;       // mDeclared's size when it opened
        size_t children;          // where its children start in mChildren
        bool hasElement;          // a child element has opened
    };

    void p_append(XmlNodeRef&& child);
    void p_close(const Open& open);
    QString p_resolve(QStringView prefix, bool forElement) const;
    void p_endText();
    void p_dropText();
    void p_dropSpacing();

    XmlNodeArena* const mArena;                      // the nodes' memory, shared with them
    XmlNodeRef mDocument;
    QList<Open> mOpen;                               // the document, then the open elements
    // The children of the open nodes, outermost first: each node gets its
    // list whole, at its size, when it closes.
    std::vector<XmlNodeRef> mChildren;
    QList<std::pair<QString, QString>> mDeclared;    // (prefix, URI) of the open elements, innermost last
    QString mText;                                   // character data gathered since the last node
    int mTextPieces = 0;
    bool mTextIsCData = false;                       // one CDATA section alone so far
};

} // namespace ZNTMetadataLib
