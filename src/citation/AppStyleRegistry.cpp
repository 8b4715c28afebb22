// The style registry of the engine: reading "info.plist" into style objects.
#include "citation/App.h"

#include "core/ResourceFolder.h"

#include "citation/ZNTAPACitation.h"
#include "citation/ZNTChicago.h"
#include "citation/ZNTHarvard.h"
#include "citation/ZNTIEEECitation.h"
#include "citation/ZNTMLACitation.h"
#include "citation/ZNTVancouver.h"
#include "core/ZNTException.h"
#include "core/ZNTXmlPlistParser.h"

#include <QCoreApplication>
#include <QDir>

namespace {

// Status of a registry whose "citstyles" is not an array.
constexpr qint64 kBrokenRegistry = 1000;
// Status of a registry file that is not there.
constexpr qint64 kNoRegistry = -50;

// Gives each style class a plain function of the same signature, so that its address can stand in
// the table below. T must derive from ZNTCitation for the returned pointer to convert.
template <class T>
ZNTCitationLib::ZNTCitationRef make()
{
    return std::make_shared<T>();
}

// The identifiers that have a class of their own; every other identifier
// makes a style of the base class, which lists but formats nothing.
struct RegistryClass {
    const char* name;
    // Called only when a row matches, so the table itself creates no style object.
    ZNTCitationLib::ZNTCitationRef (*create)();
};
// A new style class needs a row here. Without one its identifier falls through to the base class
// in createCitation(), with no error reported.
const RegistryClass kRegistryClasses[] = {
    {"quernfield.ieeeCitationStyle", &make<ZNTCitationLib::ZNTIEEECitation>},
    {"quernfield.apaCitationStyle", &make<ZNTCitationLib::ZNTAPACitation>},
    {"quernfield.mlaCitationStyle", &make<ZNTCitationLib::ZNTMLACitation>},
    {"quernfield.chicagoCitationStyle", &make<ZNTCitationLib::ZNTChicago>},
    {"quernfield.harvardCitationStyle", &make<ZNTCitationLib::ZNTHarvard>},
    {"quernfield.vancouverCitationStyle", &make<ZNTCitationLib::ZNTVancouver>},
};

} // namespace

// Each call makes a new object, so two registry entries with the same name get separate styles,
// each filled from its own dictionary.
ZNTCitationLib::ZNTCitationRef App::createCitation(const QString& name)
{
    for (const RegistryClass& row : kRegistryClasses) {
        if (name.compare(QLatin1String(row.name), Qt::CaseInsensitive) == 0)
            return row.create();
    }
    return std::make_shared<ZNTCitationLib::ZNTCitation>();
}

FolderItem App::registryFile()
{
    // A variable that is set but empty counts as not set. A relative path gives a null item and
    // does not fall back to the resource folder, so a mistaken setting is reported and not
    // silently replaced.
    const QString named = qEnvironmentVariable("FOLVANE_CITATION_REGISTRY");
    if (!named.isEmpty()) {
        // A relative path would name a file of the current directory.
        return QDir::isRelativePath(named) ? FolderItem() : FolderItem(named);
    }
    const FolderItem resources = findResourceFolder(QCoreApplication::applicationDirPath());
    return resources.isNull() ? FolderItem() : resources.child(QStringLiteral("citation")).child(QStringLiteral("info.plist"));
}

void App::pp_initStylesInfos()
{
    const FolderItem file = registryFile();
    // Takes in both a null item and a path where no file exists; the reason text below tells the
    // two apart.
    if (!file.isFile()) {
        QString reason = QStringLiteral("no registry file at ") + file.path();
        if (file.isNull()) {
            // registryFile() returns a null item in two cases. With the variable set the path was
            // relative; with it empty no resource folder was found.
            reason = qEnvironmentVariableIsEmpty("FOLVANE_CITATION_REGISTRY")
                ? QStringLiteral("no resource folder (set FOLVANE_RESOURCES)")
                : QStringLiteral("FOLVANE_CITATION_REGISTRY is not an absolute path");
        }
        p_log(QStringLiteral("Cannot load style info plist. Error: %1 Reason:%2").arg(kNoRegistry).arg(reason));
        return;
    }
    const ZNTCoreLib::ZNTXmlPlistParser reader(file);
    const Dictionary root = Dictionary::fromVariant(reader.data());
    // Returns without a message of its own. mmCitations stays empty on a first call, and
    // Event_Run() reports that.
    if (root.isNull() || !root.hasKey(QStringLiteral("citstyles")))
        return;
    const QVariant styles = root.value(QStringLiteral("citstyles"));
    // Leaves through Event_Run() to exec(), which prints it as a fatal error with code 1000 and
    // ends with exit code 1.
    if (styles.metaType() != QMetaType::fromType<QVariantList>())
        throw ZNTCoreLib::ZNTException(kBrokenRegistry,
                                       QStringLiteral("\"citstyles\" of %1 is not an array").arg(file.path()));
    for (const QVariant& element : styles.toList()) {
        const Dictionary entry = Dictionary::fromVariant(element);
        if (entry.isNull())
            continue;
        // The name selects the class, so an entry without one is skipped, and the entries after it
        // are still read.
        const QString name = entry.value(QStringLiteral("name")).toString();
        if (name.isEmpty())
            continue;
        // The object must exist before it can read its fields: the name decides the class, then
        // deserialize() of that class gets the whole entry.
        ZNTCitationLib::ZNTCitationRef citation = createCitation(name);
        citation->deserialize(entry);
        mmCitations.append(citation);
    }
}
