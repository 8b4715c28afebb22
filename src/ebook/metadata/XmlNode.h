#pragma once
// XmlNode: the XML tree through which the metadata documents are read and
// written. A document, element, text, comment or processing instruction.
//
// Why not QDomDocument: the metadata model relies on attributes in document
// order and on writing them in list order, and QDom keeps attributes in a
// hash (its output order changes from run to run); it also drops text that
// is only white space and writes names and characters that are not XML.
//
// Reading (parse) builds the tree from the whole text: plain UTF-8, the
// shape of service answers, is scanned straight from its bytes
// (XmlUtf8Scanner); the rest, and whatever is not well formed, goes
// through QXmlStreamReader. Either way the tree is the same:
//  - namespaces are resolved here: every element and prefixed attribute
//    knows its namespace URI; the declarations ("xmlns", "xmlns:dc") stay
//    among the element's attributes, in document order; a prefix used without
//    a declaration gets its well-known namespace, else none;
//  - adjacent character data (text, CDATA sections, expanded entities) is one
//    text node (isCData() when it was one CDATA section alone); white space
//    between child elements is dropped (never a CDATA section), white space
//    that is an element's whole content is kept;
//  - no external entity is ever loaded: references to external or undeclared
//    entities expand to nothing; internal entities are expanded within
//    QXmlStreamReader's expansion limit; nesting deeper than kMaxDepth,
//    texts over kMaxBytes and documents whose character data comes to more
//    than kMaxTextLength (entities referenced over and over) are refused;
//  - an element or attribute name that XML cannot hold (isXmlName) is
//    refused, so every tree read can be written back.
// A failure gives no tree and the QXmlStreamReader::Error number of the
// failure (NotWellFormedError 3, PrematureEndOfDocumentError 4, CustomError 2
// for a limit), with a message that names the line and column.
//
// Building: createElement refuses names that are not XML names (nullptr);
// text and attribute values lose the characters that XML 1.0 cannot hold.
// Writing: toBytes/toString give UTF-8 with an XML declaration for a document,
// indented by two spaces; attributes come out in their list order.
//
// Nodes are shared (XmlNodeRef); a child knows its parent weakly. A tree is
// used by one thread at a time.

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

namespace ZNTMetadataLib {

class XmlNode;
class XmlNodeArena;
using XmlNodeRef = std::shared_ptr<XmlNode>;

class XmlNode : public std::enable_shared_from_this<XmlNode> {
public:
    enum class Kind { Document, Element, Text, Comment, ProcessingInstruction };

    struct Attribute {
        QString name;          // as written, prefix included ("opf:role", "xmlns:dc")
        QString value;
        QString namespaceUri;  // of a prefixed name; none for an unprefixed one
        QString localName() const;
        QString prefix() const;
    };

    static constexpr int kMaxDepth = 512;
    static constexpr qint64 kMaxBytes = 64LL * 1024 * 1024;
    static constexpr qint64 kMaxTextLength = 16LL * 1024 * 1024;   // characters, after expansion
    // The status of a name that XML cannot hold, refused while building.
    static constexpr qint64 kRefusedNameError = 3; // QXmlStreamReader::NotWellFormedError

    // A document node, or nullptr with *error (and *message) set.
    // Bytes are decoded from their declared encoding (UTF-8 when none);
    // a text's own encoding declaration is ignored, it is decoded already.
    static XmlNodeRef parse(const QByteArray& bytes, qint64* error = nullptr, QString* message = nullptr);
    static XmlNodeRef parse(const QString& text, qint64* error = nullptr, QString* message = nullptr);

    static XmlNodeRef createDocument();
    static XmlNodeRef createElement(const QString& name);   // nullptr for a name XML cannot hold
    static XmlNodeRef createText(const QString& text);
    static bool isXmlName(QStringView name);                // a name with at most one ":" inside

    Kind kind() const { return mKind; }
    bool isDocument() const { return mKind == Kind::Document; }
    bool isElement() const { return mKind == Kind::Element; }
    bool isText() const { return mKind == Kind::Text; }
    // A text node read from exactly one CDATA section, with no other
    // character data beside it (services put markup in such sections).
    bool isCData() const { return mCData; }

    // Element: the name as written; others: "#document", "#text", "#comment",
    // or a processing instruction's target.
    QString name() const;
    QString localName() const;      // an element's name without its prefix; empty for other kinds
    QString prefix() const;         // an element's prefix; empty when none
    QString namespaceUri() const { return mNamespaceUri; }
    QString text() const { return mText; } // text, comment or instruction data

    const QList<Attribute>& attributes() const { return mAttributes; }
    // Replaces the value of the attribute of that exact name in its place, or
    // appends one. False, and nothing changes, for a name XML cannot hold.
    bool setAttribute(const QString& name, const QString& value);
    bool hasAttribute(const QString& name) const;           // exact name

    const QList<XmlNodeRef>& children() const { return mChildren; }
    XmlNodeRef firstChild() const;
    XmlNodeRef parent() const { return mParent.lock(); }
    // Appends child (taken from its former parent, if any). Only documents
    // and elements hold children; for other kinds nothing happens.
    void appendChild(const XmlNodeRef& child);
    XmlNodeRef documentElement() const;                     // a document's first element

    // Declares, on the document element, every prefix that an element or
    // attribute name uses without a declaration in scope, with its namespace
    // from declarations (prefix, URI) or else the well-known one. A prefix of
    // unknown namespace stays as it is. For documents only.
    void declareUnboundPrefixes(const QList<std::pair<QString, QString>>& declarations);

    QByteArray toBytes() const;
    QString toString() const;

    // Test hooks: the two readings that parse() chooses between. The
    // scanner's gives nullptr for what it leaves to the stream reader.
    static XmlNodeRef testOnlyScanned(const QByteArray& bytes);
    static XmlNodeRef testOnlyStreamRead(const QByteArray& bytes, qint64* error = nullptr, QString* message = nullptr);
    // Every field of every node from this one down, one node a line, with
    // any child whose parent() is not its parent marked: two trees are the
    // same exactly when their outlines are.
    QString testOnlyOutline() const;

private:
    explicit XmlNode(Kind kind) : mKind(kind) {}
    static XmlNodeRef p_make(Kind kind, XmlNodeArena* arena = nullptr); // in the arena when one is given

    Kind mKind;
    QString mName;                  // elements and processing instructions
    QString mNamespaceUri;
    QString mText;
    bool mCData = false;            // a text node that was one CDATA section
    QList<Attribute> mAttributes;
    QList<XmlNodeRef> mChildren;
    std::weak_ptr<XmlNode> mParent;

    friend class XmlTreeBuilder;
};

} // namespace ZNTMetadataLib
