/*
 * Holds one BibTeX entry, made of a type, a citation key and named fields, and writes it as text.
 * Authors, editors and pages have no storage of their own: the getters parse the field's text on
 * each call and the setters build that text. Setting a type writes a placeholder into each of its
 * required fields, so the type has to be set before the real values.
 */
#include "export/bibtex/ZNTBibTexEntity.h"

#include "export/bibtex/ZNTBibTexLib.h"

namespace ZNTBibTexLib {

namespace {

const QString kAnd = QStringLiteral(" and ");

// The leading digits of a trimmed piece; 0 without any.
qint64 leadingNumber(QStringView piece)
{
    piece = piece.trimmed();
    qint64 number = 0;
    for (const QChar c : piece) {
        // The bound stops the loop before the multiplication could overflow: a number of at most
        // 2^50 times ten, plus nine, fits easily in 64 bits. "12a" gives 12 and "xii" gives 0.
        if (c < QLatin1Char('0') || c > QLatin1Char('9') || number > (qint64(1) << 50))
            break;
        number = number * 10 + (c.unicode() - u'0');
    }
    return number;
}

} // namespace

ZNTBibTexEntity::PageRange ZNTBibTexEntity::pageRangeFromText(QStringView text)
{
    text = text.trimmed();
    if (text.isEmpty())
        return {};
    // The first and the last piece between separators: a list's commas, or a
    // range's hyphens and en dashes (a run of them is one separator).
    const auto isSeparator = [](QChar c) {
        return c == QLatin1Char(',') || c == QLatin1Char('-') || c == QChar(0x2013);
    };
    qsizetype firstEnd = 0;
    while (firstEnd < text.size() && !isSeparator(text[firstEnd]))
        ++firstEnd;
    // Scanning back from the end skips middle pieces: "3, 7, 20" counts as 3 to 20, a length of
    // 18. For "12--15" firstEnd is 2 and lastStart is 4, so the result is start 12, length 4.
    qsizetype lastStart = text.size();
    while (lastStart > firstEnd && !isSeparator(text[lastStart - 1]))
        --lastStart;
    const qint64 first = leadingNumber(text.left(firstEnd));
    if (firstEnd == text.size() || lastStart == text.size())
        return {first, 1};                           // one page ("7", "7-")
    const qint64 last = leadingNumber(text.mid(lastStart));
    return {first, last >= first ? last - first + 1 : 1}; // a reversed range: its first page
}

ZNTBibTexEntity::ZNTBibTexEntity(const ZNTBibTexEntityTypeInfoRef& type)
{
    setTypeInfo(type);
}

bool ZNTBibTexEntity::isValid() const
{
    return ZNTObjectWithProperties::isValid() && mmTypeInfo && !mmUID.isEmpty();
}

QString ZNTBibTexEntity::type() const
{
    return mmTypeInfo ? mmTypeInfo->name() : QString();
}

void ZNTBibTexEntity::setTypeInfo(const ZNTBibTexEntityTypeInfoRef& type)
{
    // A null or invalid type is ignored, and the entry keeps the type and fields it had.
    if (!type || !type->isValid())
        return;
    mmTypeInfo = type;
    const QString placeholder = QString::fromLatin1(kPlaceholder);
    for (const QString& field : type->requiredFields())
        setValueForKey(field, placeholder);
}

QString ZNTBibTexEntity::toString() const
{
    QString out;
    appendTo(out);
    return out;
}

void ZNTBibTexEntity::appendTo(QString& out) const
{
    const QString kind = type();
    if (kind.isEmpty() || mStorage.isNull())
        return;
    out += QLatin1Char('@');
    appendName(out, kind);
    out += QLatin1Char('{');
    out += safeCitationKey(mmUID);
    out += QLatin1Char(',');
    bool first = true;
    for (const auto& [key, value] : mStorage) {
        const QString name = key.toString();
        // The position where the name will start, counting the comma about to be written. If
        // appendName() adds nothing, the size still equals it, and truncating removes that comma
        // too: from size 20, at is 21 and the text goes back to 20. While no field has been
        // written, first stays true, so the next one gets no comma either.
        const qsizetype at = out.size() + (first ? 0 : 1);
        if (!first)
            out += QLatin1Char(',');
        appendName(out, name);
        if (out.size() == at) {                      // nothing of the name was fit to write
            out.truncate(first ? at : at - 1);
            continue;
        }
        first = false;
        out += QLatin1String("={");
        appendValue(out, value.toString(), isVerbatimField(name));
        out += QLatin1Char('}');
    }
    out += QLatin1Char('}');
}

QStringList ZNTBibTexEntity::pp_names(const char* field) const
{
    const QString joined = p_field(field);
    // Splitting an empty text would give a list with one empty name, so this case returns early.
    if (joined.isEmpty())
        return {};
    // The blanks in the separator keep a name such as "Anderson" whole.
    QStringList names = joined.split(kAnd);
    for (QString& name : names)
        name = name.trimmed();
    return names;
}

QStringList ZNTBibTexEntity::authors() const
{
    return pp_names("author");
}

void ZNTBibTexEntity::setAuthors(const QStringList& names)
{
    p_setField("author", names.join(kAnd));
}

QStringList ZNTBibTexEntity::editors() const
{
    return pp_names("editor");
}

void ZNTBibTexEntity::setEditors(const QStringList& names)
{
    p_setField("editor", names.join(kAnd));
}

ZNTBibTexEntity::PageRange ZNTBibTexEntity::pages() const
{
    return pageRangeFromText(p_field("pages"));
}

void ZNTBibTexEntity::setPages(const std::optional<PageRange>& range)
{
    // No range leaves the field as it is; it doesn't clear it.
    if (!range)
        return;
    QString text = QString::number(range->start);
    if (range->length > 1)
        text += QLatin1String("--") + QString::number(range->last());
    p_setField("pages", text);
}

qint64 ZNTBibTexEntity::numberOfPages() const
{
    return pages().length;
}

bool ZNTBibTexEntity::isKeyRequired(const QString& field) const
{
    // Letter case is ignored, so "Author" matches a required "author"; without a type no field is
    // required.
    return mmTypeInfo && mmTypeInfo->requiredFields().contains(field, Qt::CaseInsensitive);
}

QString ZNTBibTexEntity::p_field(const char* name) const
{
    return valueForKey(QString::fromLatin1(name)).toString();
}

void ZNTBibTexEntity::p_setField(const char* name, const QString& value)
{
    setValueForKey(QString::fromLatin1(name), value);
}

} // namespace ZNTBibTexLib
