// Citation cases: files under data/cases, each a list of cases with the book,
// the style and the expected reference. The runner finds them by itself.
//
// A case file holds "key: value" lines; "#" starts a comment line. Lines
// before the first "case:" give defaults for every case of the file:
//   style: <identifier>          the registry style (the shipped registry)
//   template: <text>             a template of its own instead of the
//                                style's variants (plain text or RTF)
//   max: <n>, connection: <word> the style's author settings, overridden
//   default: <type>              the style's default type code, overridden
// Each case starts with "case: <what it shows>" and may set:
//   type, title, date, publisher, source, collection, collectionIndex,
//   pages, creator (once per author), identifier (once per "type|value"),
//   citdata.<field> (a citation data field), number (the reference number),
//   today (the day of citing, "YYYY-MM-DD"; without it, the real today),
//   expect (the reference as plain text), expect-rtf (a piece of the RTF
//   that must be there), skip (a reason; the case is listed, not run).
#include "citation/App.h"
#include "core/RtfReader.h"
#include "ebook/record/BookCitationData.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <gtest/gtest.h>
#include <iostream>

namespace {

struct Case {
    QString where; // file and line
    QString why;
    QList<std::pair<QString, QString>> fields;

    QString value(const QString& key) const
    {
        for (auto it = fields.crbegin(); it != fields.crend(); ++it) {
            if (it->first.compare(key, Qt::CaseInsensitive) == 0)
                return it->second;
        }
        return QString();
    }
    bool has(const QString& key) const
    {
        for (const auto& [k, v] : fields) {
            if (k.compare(key, Qt::CaseInsensitive) == 0)
                return true;
        }
        return false;
    }
    QStringList values(const QString& key) const
    {
        QStringList out;
        for (const auto& [k, v] : fields) {
            if (k.compare(key, Qt::CaseInsensitive) == 0)
                out.append(v);
        }
        return out;
    }
};

QList<Case> readCases(const QString& path)
{
    QList<Case> cases;
    Case defaults;
    const QStringList lines = QString::fromUtf8(readFile(path)).split(QLatin1Char('\n'));
    const QString name = QFileInfo(path).fileName();
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString line = lines.at(i);
        if (line.trimmed().isEmpty() || line.trimmed().startsWith(QLatin1Char('#')))
            continue;
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        if (colon < 0) {
            ADD_FAILURE() << name.toStdString() << ":" << i + 1 << ": not a \"key: value\" line";
            continue;
        }
        const QString key = line.left(colon).trimmed();
        QString value = line.mid(colon + 1);
        if (value.startsWith(QLatin1Char(' ')))
            value.remove(0, 1);
        if (key == QLatin1String("case")) {
            cases.append(defaults);
            cases.last().where = name + QLatin1Char(':') + QString::number(i + 1);
            cases.last().why = value;
            continue;
        }
        (cases.isEmpty() ? defaults : cases.last()).fields.append({key, value});
    }
    return cases;
}

// The style of a case: the registry's, with the case's template and settings.
ZNTCitationLib::ZNTCitationRef styleFor(const App& registry, const Case& c)
{
    const QString name = c.value(QStringLiteral("style"));
    ZNTCitationLib::ZNTCitationRef shipped;
    for (const auto& style : registry.citations()) {
        if (style->name().compare(name, Qt::CaseInsensitive) == 0)
            shipped = style;
    }
    if (!shipped)
        return nullptr;
    if (!c.has(QStringLiteral("template")) && !c.has(QStringLiteral("max")) && !c.has(QStringLiteral("connection"))
        && !c.has(QStringLiteral("default")))
        return shipped;
    Dictionary description = shipped->serialize();
    if (c.has(QStringLiteral("template"))) {
        Dictionary variant = Dictionary::create();
        variant.setValue(QStringLiteral("types"), c.value(QStringLiteral("type")));
        variant.setValue(QStringLiteral("data"), c.value(QStringLiteral("template")));
        description.setValue(QStringLiteral("styles"), QVariantList{variant.toVariant()});
    }
    if (c.has(QStringLiteral("max")))
        description.setValue(QStringLiteral("maxNumOfAuthors"), c.value(QStringLiteral("max")).toLongLong());
    if (c.has(QStringLiteral("connection")))
        description.setValue(QStringLiteral("lastAuthConnection"), c.value(QStringLiteral("connection")));
    if (c.has(QStringLiteral("default")))
        description.setValue(QStringLiteral("defaultStyleType"), c.value(QStringLiteral("default")));
    ZNTCitationLib::ZNTCitationRef style = App::createCitation(name);
    style->deserialize(description);
    return style;
}

// The book dictionary of a case, in the form the application writes.
Dictionary bookData(const Case& c)
{
    Dictionary book = Dictionary::create();
    Dictionary citation = Dictionary::create();
    for (const auto& [key, value] : c.fields) {
        if (key.startsWith(QLatin1String("citdata.")))
            citation.setValue(key.mid(8), value);
        else if (key == QLatin1String("collectionIndex") || key == QLatin1String("pages"))
            book.setValue(key, value.toLongLong());
        else if (key == QLatin1String("creator") || key == QLatin1String("identifier"))
            continue;
        else if (QStringList{QStringLiteral("type"), QStringLiteral("title"), QStringLiteral("date"),
                             QStringLiteral("publisher"), QStringLiteral("source"), QStringLiteral("collection")}
                     .contains(key))
            book.setValue(key, value);
    }
    QVariantList creators;
    for (const QString& name : c.values(QStringLiteral("creator")))
        creators.append(name);
    book.setValue(QStringLiteral("creator"), creators);
    QVariantList identifiers;
    for (const QString& id : c.values(QStringLiteral("identifier")))
        identifiers.append(id);
    book.setValue(QStringLiteral("identifier"), identifiers);
    if (!citation.isEmpty())
        book.setValue(QStringLiteral("citdata"),
                      QString::fromLatin1(ZNTEBookLib::bookCitationDictionaryToData(citation).toUtf8().toBase64()));
    return book;
}

} // namespace

TEST(StyleCases, EveryCaseFile)
{
    qputenv("FOLVANE_CITATION_REGISTRY", FV_SOURCE_DIR "/resources/citation/info.plist");
    App registry(QStringLiteral("test"));
    registry.pp_initStylesInfos();
    qunsetenv("FOLVANE_CITATION_REGISTRY");
    ASSERT_FALSE(registry.citations().isEmpty());

    QStringList files;
    QDirIterator it(QStringLiteral(FV_TEST_DATA_DIR "/cases"), {QStringLiteral("*.cases")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(it.next());
    files.sort();
    ASSERT_FALSE(files.isEmpty());

    for (const QString& file : std::as_const(files)) {
        for (const Case& c : readCases(file)) {
            const std::string where = c.where.toStdString() + " (" + c.why.toStdString() + ")";
            if (c.has(QStringLiteral("skip"))) {
                std::cout << "[ SKIPPED  ] " << where << ": " << c.value(QStringLiteral("skip")).toStdString() << "\n";
                continue;
            }
            if (!c.has(QStringLiteral("expect")) && !c.has(QStringLiteral("expect-rtf"))) {
                ADD_FAILURE() << where << ": no expect";
                continue;
            }
            const ZNTCitationLib::ZNTCitationRef style = styleFor(registry, c);
            if (!style) {
                ADD_FAILURE() << where << ": no style " << c.value(QStringLiteral("style")).toStdString();
                continue;
            }
            if (c.has(QStringLiteral("today")))
                qputenv("FOLVANE_CITATION_TODAY", c.value(QStringLiteral("today")).toUtf8());
            else
                qunsetenv("FOLVANE_CITATION_TODAY");
            App input(QStringLiteral("test"));
            const auto book = input.pp_createBookWithData(bookData(c));
            const qint64 number = c.has(QStringLiteral("number")) ? c.value(QStringLiteral("number")).toLongLong() : 1;
            const QString reference = style->citationReferenceFromBook(*book, quint32(number));
            if (c.has(QStringLiteral("expect"))) {
                EXPECT_EQ(RtfReader::textToPlainText(reference).toStdString(), c.value(QStringLiteral("expect")).toStdString())
                    << where;
            }
            qunsetenv("FOLVANE_CITATION_TODAY");
            for (const QString& piece : c.values(QStringLiteral("expect-rtf")))
                EXPECT_TRUE(reference.contains(piece)) << where << ": no " << piece.toStdString() << " in "
                                                       << reference.toStdString();
        }
    }
}
