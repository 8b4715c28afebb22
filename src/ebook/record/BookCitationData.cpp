#include "ebook/record/BookCitationData.h"

#include "ebook/metadata/XmlNode.h"
#include "ebook/metadata/ZNTMetadataElement.h"

#include <algorithm>
#include <iterator>

namespace ZNTEBookLib {

using ZNTMetadataLib::XmlNode;
using ZNTMetadataLib::XmlNodeRef;

namespace {

const QString kRoot = QStringLiteral("citdata");
const QString kIssn = QStringLiteral("issn");

bool isReadField(QStringView name)
{
    static const QLatin1String fields[] = {
        QLatin1String("jrnlName"), QLatin1String("volume"), QLatin1String("issue"),
        QLatin1String("issuetype"), QLatin1String("jrnlID"), QLatin1String("issn"),
        QLatin1String("pgrng"), QLatin1String("confloc"), QLatin1String("confdate"),
    };
    return std::any_of(std::begin(fields), std::end(fields), [&](QLatin1String field) {
        return field.size() == name.size() && name.compare(field, Qt::CaseInsensitive) == 0;
    });
}

// ---- The plain shape, read without a tree.
// What the writer below gives (a declaration, "citdata", one element of text
// per field, blanks between them) and what most stored texts are. Anything
// else goes through the XML reader: comments, CDATA, processing
// instructions, attributes, character references, nested elements, blanks
// inside tags, CR (which XML turns into LF), "]]>", characters that XML
// cannot hold, surrogates, names beyond ASCII letters, digits, "_", "-" and
// ".". For the plain shape both roads give the same fields.
class PlainShapeReader {
public:
    explicit PlainShapeReader(QStringView text) : mText(text) {}

    // The fields in the text's order, or false when the text is not of the
    // plain shape (then fields may hold some of them).
    bool read(QList<std::pair<QString, QString>>& fields)
    {
        if (mText.size() > kLongest)
            return false;
        if (mText.startsWith(QChar(0xFEFF)))        // as the XML reader, which drops it
            mAt = 1;
        if (mText.sliced(mAt).startsWith(QLatin1String("<?xml"))) {
            // The XML reader takes any such start up to "?>" for a declaration.
            const qsizetype end = mText.indexOf(QLatin1String("?>"), mAt);
            if (end < 0)
                return false;
            mAt = end + 2;
        }
        skipBlanks();
        QStringView root;
        if (openTag(&root) != Tag::Open || root.compare(kRoot, Qt::CaseInsensitive) != 0)
            return false;
        for (;;) {
            skipBlanks();
            if (closeTag(root))
                break;
            QStringView name;
            const Tag tag = openTag(&name);
            if (tag == Tag::None)
                return false;
            if (tag == Tag::Empty)
                continue;                            // "<volume/>": no text
            QString value;
            if (!textUpTo(&value) || !closeTag(name))
                return false;
            if (!value.isEmpty() && isReadField(name))
                fields.append({name.toString(), value});
        }
        skipBlanks();
        return mAt == mText.size();
    }

private:
    static constexpr qsizetype kLongest = 64 * 1024;

    static bool isNameStart(char16_t c)
    {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_';
    }
    static bool isNameCharacter(char16_t c)
    {
        return isNameStart(c) || (c >= u'0' && c <= u'9') || c == u'-' || c == u'.';
    }
    char16_t at(qsizetype i) const { return i < mText.size() ? mText[i].unicode() : 0; }

    void skipBlanks()
    {
        while (mAt < mText.size() && (at(mAt) == u' ' || at(mAt) == u'\t' || at(mAt) == u'\n' || at(mAt) == u'\r'))
            ++mAt;
    }
    enum class Tag { None, Open, Empty };
    // "<name>" or "<name/>", its name read into name; None for anything else.
    Tag openTag(QStringView* name)
    {
        if (at(mAt) != u'<' || !isNameStart(at(mAt + 1)))
            return Tag::None;
        qsizetype end = mAt + 2;
        while (isNameCharacter(at(end)))
            ++end;
        *name = mText.sliced(mAt + 1, end - mAt - 1);
        if (at(end) == u'>') {
            mAt = end + 1;
            return Tag::Open;
        }
        if (at(end) == u'/' && at(end + 1) == u'>') {
            mAt = end + 2;
            return Tag::Empty;
        }
        return Tag::None;
    }
    bool closeTag(QStringView name)
    {
        if (at(mAt) != u'<' || at(mAt + 1) != u'/')
            return false;
        const qsizetype end = mAt + 2 + name.size();
        if (end >= mText.size() || mText.sliced(mAt + 2, name.size()) != name || at(end) != u'>')
            return false;
        mAt = end + 1;
        return true;
    }
    // The text before the next "<", its five named entities expanded.
    bool textUpTo(QString* value)
    {
        qsizetype plain = mAt;                       // start of the run not yet copied
        for (; mAt < mText.size(); ++mAt) {
            const char16_t c = at(mAt);
            if (c == u'<')
                break;
            if ((c < 0x20 && c != u'\t' && c != u'\n') || (c >= 0xD800 && c <= 0xDFFF) || c == 0xFFFE || c == 0xFFFF)
                return false;
            if (c == u'>' && mAt >= 2 && at(mAt - 1) == u']' && at(mAt - 2) == u']')
                return false;
            if (c != u'&')
                continue;
            static const std::pair<QLatin1String, QChar> entities[] = {
                {QLatin1String("&amp;"), QLatin1Char('&')}, {QLatin1String("&lt;"), QLatin1Char('<')},
                {QLatin1String("&gt;"), QLatin1Char('>')}, {QLatin1String("&quot;"), QLatin1Char('"')},
                {QLatin1String("&apos;"), QLatin1Char('\'')},
            };
            const QStringView rest = mText.sliced(mAt);
            const auto entity = std::find_if(std::begin(entities), std::end(entities),
                                             [&](const auto& e) { return rest.startsWith(e.first); });
            if (entity == std::end(entities))
                return false;                        // a character reference or another entity
            value->append(mText.sliced(plain, mAt - plain));
            value->append(entity->second);
            mAt += entity->first.size() - 1;
            plain = mAt + 1;
        }
        if (mAt == mText.size())
            return false;
        value->append(mText.sliced(plain, mAt - plain));
        return true;
    }

    const QStringView mText;
    qsizetype mAt = 0;
};

void handOver(const QList<std::pair<QString, QString>>& fields, const BookCitationField& field)
{
    for (const auto& [name, value] : fields) {
        if (name.compare(kIssn, Qt::CaseInsensitive) == 0)
            field(name, QString(value).replace(QLatin1Char('^'), QLatin1Char(';')));
        else
            field(name, value);
    }
}

// Through the XML reader's tree: every text the reader takes.
QList<std::pair<QString, QString>> fieldsOfTree(const QString& text)
{
    QList<std::pair<QString, QString>> fields;
    const XmlNodeRef document = XmlNode::parse(text);
    if (!document || document->children().isEmpty())
        return fields;
    const XmlNodeRef root = document->children().first();
    if (!root->isElement() || root->name().compare(kRoot, Qt::CaseInsensitive) != 0)
        return fields;
    for (const XmlNodeRef& child : root->children()) {
        if (!child->isElement() || !isReadField(child->name()))
            continue;
        const XmlNodeRef content = child->firstChild();
        if (!content || !content->isText())
            continue;
        fields.append({child->name(), content->text()});
    }
    return fields;
}

} // namespace

void forEachBookCitationField(const QString& text, const BookCitationField& field)
{
    if (text.isEmpty())
        return;
    QList<std::pair<QString, QString>> fields;
    if (PlainShapeReader(text).read(fields))
        handOver(fields, field);
    else
        handOver(fieldsOfTree(text), field);
}

void testOnlyForEachBookCitationFieldOfTree(const QString& text, const BookCitationField& field)
{
    handOver(fieldsOfTree(text), field);
}

Dictionary bookCitationDataToDictionary(const QString& text)
{
    Dictionary fields = Dictionary::create();
    forEachBookCitationField(text, [&](const QString& name, const QString& value) { fields.setValue(name, value); });
    return fields;
}

QString bookCitationDictionaryToData(const Dictionary& fields)
{
    const XmlNodeRef document = XmlNode::createDocument();
    const XmlNodeRef root = XmlNode::createElement(kRoot);
    document->appendChild(root);
    if (!fields.isNull()) {
        for (const auto& [key, value] : fields) {
            QString text = ZNTMetadataLib::ZNTMetadataElement::valueText(value);
            if (text.isEmpty())
                continue;
            const QString name = key.toString();
            if (name.compare(kIssn, Qt::CaseInsensitive) == 0)
                text.replace(QLatin1Char(';'), QLatin1Char('^'));
            const XmlNodeRef element = XmlNode::createElement(name);
            if (!element)
                continue; // not an XML name: nothing could read it back
            element->appendChild(XmlNode::createText(text));
            root->appendChild(element);
        }
    }
    return document->toString();
}

} // namespace ZNTEBookLib
