/*
 * Turns the metadata models into plain text, so that a test can compare two whole models with one
 * string comparison, and checks written XML with Qt's own stream reader. The dumps build on each
 * other: an item's dump joins the dumps of its elements, and a package's dump puts its items on
 * lines in a fixed order. Optional parts that are absent mostly get a marker instead of being
 * skipped, so that a lost section changes the text. Changing a format here breaks the literal
 * dumps that the tests spell out.
 */
#include "MetadataTestHelpers.h"

#include "support/TestSupport.h"

#include <QRegularExpression>
#include <QXmlStreamReader>

using namespace ZNTMetadataLib;
using namespace ZNTNCXLib;
using namespace ZNTOPFLib;

// googletest finds this overload through the namespace of the argument type, so it has to stay
// outside a namespace of its own. Without it a failed comparison would list the string character
// by character.
void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

QString fixturePath(const QString& name)
{
    return testDataPath(FV_TEST_DATA_DIR, name);
}

QString fixtureText(const QString& name)
{
    return QString::fromUtf8(readFile(fixturePath(name)));
}

::testing::AssertionResult isNamespaceWellFormed(const QString& xml)
{
    QXmlStreamReader reader(xml);
    // With namespace processing on, an undeclared prefix counts as a parse error: "<a:b/>" without
    // a declaration for "a" is reported as not well-formed.
    reader.setNamespaceProcessing(true);
    // atEnd() also turns true once an error is raised, so the loop ends on broken input and the
    // error has to be asked for afterwards.
    while (!reader.atEnd())
        reader.readNext();
    if (reader.hasError())
        return ::testing::AssertionFailure() << reader.errorString().toStdString() << " at line " << reader.lineNumber();
    return ::testing::AssertionSuccess();
}

QString dumpElement(const ZNTMetadataElementRef& element)
{
    if (!element)
        return QStringLiteral("<null>");
    QStringList attributes;
    // The list is dereferenced without a check. This relies on an element having a list even when
    // it has no attributes.
    for (const Pair& pair : *element->elementAttributes())
        attributes.append(pair.left.toString() + QLatin1Char('=') + pair.right.toString());
    const QString value = element->value().isValid() ? QLatin1Char('"') + element->toString() + QLatin1Char('"') : QStringLiteral("<none>");
    return element->name() + QLatin1Char('[') + attributes.join(QLatin1Char(';')) + QLatin1String("]=") + value;
}

// The item's own element stands before the braces and its child elements inside them, in order. An
// item without children still shows empty braces, which keeps it apart from an absent item.
QString dumpItem(const ZNTXmlPackageItemRef& item)
{
    if (!item)
        return QStringLiteral("<no item>");
    QStringList elements;
    for (const ZNTMetadataElementRef& element : item->elements())
        elements.append(dumpElement(element));
    return dumpElement(item->root()) + QLatin1String(" {") + elements.join(QLatin1String(", ")) + QLatin1Char('}');
}

QString dumpOpf(const ZNTOPFPackage& package, bool declarations)
{
    QStringList lines{dumpElement(package.root())};
    if (auto metadata = package.metaData()) {
        QString section = dumpItem(metadata);
        // Each match runs from "xmlns:" through the next semicolon, or stops before a closing
        // bracket, so metadata[xmlns:dc=u;id=a] becomes metadata[id=a]. The pattern works on the
        // whole section text, so declarations on elements inside the section go as well.
        if (!declarations)
            section.remove(QRegularExpression(QStringLiteral("xmlns:[^;\\]]*;?")));
        lines.append(section);
        QStringList dc;
        if (auto set = metadata->dcElements()) {
            for (const ZNTMetadataElementRef& element : set->elements())
                dc.append(dumpElement(element));
        }
        lines.append(QLatin1String("dc: ") + dc.join(QLatin1String(", ")));
    } else {
        lines.append(QStringLiteral("<no metadata>"));
    }
    lines.append(dumpItem(package.manifest()));
    lines.append(dumpItem(package.spine()));
    lines.append(dumpItem(package.tours()));
    lines.append(dumpItem(package.guide()));
    return lines.join(QLatin1Char('\n'));
}

// Children follow on lines of their own, indented two spaces per level, so the nesting is part of
// the compared text. The point itself must not be null.
QString dumpNavPoint(const ZNTNCXNavPointRef& point, int depth)
{
    QString out = QString(depth * 2, QLatin1Char(' ')) + dumpElement(point->root());
    for (const ZNTNCXDescriptorItemRef& label : point->navLabels())
        out += QLatin1String(" label:") + dumpItem(label);
    for (const ZNTMetadataElementRef& element : point->elements())
        out += QLatin1Char(' ') + dumpElement(element);
    for (const ZNTNCXNavPointRef& child : point->navPoints())
        out += QLatin1Char('\n') + dumpNavPoint(child, depth + 1);
    return out;
}

namespace {

// Serves the navigation map as well as the two target lists, which share root(), navInfo() and
// navLabels(). The entries arrive as finished text because the map holds points and the lists hold
// targets.
template <class Container>
QString dumpContainer(const std::shared_ptr<Container>& container, const QString& entries)
{
    if (!container)
        return QStringLiteral("<none>");
    QString out = dumpElement(container->root()) + QLatin1String(" info:") + dumpItem(container->navInfo());
    for (const ZNTNCXDescriptorItemRef& label : container->navLabels())
        out += QLatin1String(" label:") + dumpItem(label);
    return out + QLatin1Char('\n') + entries;
}

QString dumpTargets(QList<ZNTNCXTargetItemRef>& targets)
{
    QStringList lines;
    for (const ZNTNCXTargetItemRef& target : targets) {
        QString line = dumpElement(target->root());
        for (const ZNTNCXDescriptorItemRef& label : target->navLabels())
            line += QLatin1String(" label:") + dumpItem(label);
        for (const ZNTMetadataElementRef& element : target->elements())
            line += QLatin1Char(' ') + dumpElement(element);
        lines.append(line);
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace

QString dumpNcx(const ZNTNCXPackage& package)
{
    QStringList lines{dumpElement(package.root()), dumpItem(package.head()), dumpItem(package.docTitle())};
    for (const ZNTNCXDescriptorItemRef& author : package.docAuthors())
        lines.append(QLatin1String("author ") + dumpItem(author));
    // An absent map adds no line here, whereas a missing head or title above still takes up a line
    // with its marker.
    if (auto map = package.navMap()) {
        QStringList points;
        for (const ZNTNCXNavPointRef& point : map->navPoints())
            points.append(dumpNavPoint(point, 1));
        lines.append(dumpContainer(map, points.join(QLatin1Char('\n'))));
    }
    // The check must come before the call: the argument reads pages->targets() before
    // dumpContainer() gets a chance to look at a null container.
    if (auto pages = package.pageList())
        lines.append(dumpContainer(pages, dumpTargets(pages->targets())));
    if (auto list = package.navList())
        lines.append(dumpContainer(list, dumpTargets(list->targets())));
    return lines.join(QLatin1Char('\n'));
}
