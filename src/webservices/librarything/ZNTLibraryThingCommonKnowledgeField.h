#pragma once
// ZNTLibraryThingCommonKnowledgeField: one Common Knowledge field of a
// LibraryThing work or author (its awards, series, biography...), kept by
// the service in versions, each in a language and holding a list of facts.
//
// The XML it reads, from a "field" element (names in any letter case):
//   field        its attributes, all stored as texts: "type" (a number),
//                "name" (the key the records look fields up by),
//                "displayName" (the name for people); its first child
//                must be the "versionList", else it has no versions
//   versionList  its "version" children, in order, are the versions
//   version      its attributes go to the version's dictionary ("lang");
//                its first "factList" child holds the facts
//   factList     its "fact" children, in order
//   fact         the character data of its first child (text or CDATA,
//                entities decoded), exactly as parsed; a fact without a
//                child gives nothing
// Properties: the attributes, then "versCount" and "versionsAttribs" (one
// dictionary per version). The version elements themselves stay with the
// field, so the tree they belong to lives as long as the field; facts are
// read from them at each call. The name, display name and languages are
// kept beside the properties as they were read (the search asks them of
// every field, for every value it wants).
//
// Built once, then read. Names and languages match whole texts without
// regard to letter case. valuesOfIndexedVersion() of an index outside the
// versions throws ZNTException (kOutOfBounds); nothing else fails, nothing
// is logged. One thread at a time.

#include "core/ZNTObjectWithProperties.h"
#include "ebook/metadata/XmlNode.h"

#include <QList>
#include <QStringList>
#include <memory>

namespace ZNTLibraryThingsLib {

class ZNTLibraryThingCommonKnowledgeField : public ZNTCoreLib::ZNTObjectWithProperties {
public:
    static constexpr qint64 kOutOfBounds = -1;

    // From a "field" element; any other element (or none) gives a valid,
    // empty field.
    explicit ZNTLibraryThingCommonKnowledgeField(const ZNTMetadataLib::XmlNodeRef& element);

    qint64 type() const;                  // "type" as an integer; 0 when absent
    QString name() const;
    QString displayName() const;
    qint64 versionsCount() const;
    // The non-empty "lang" values of the versions, in order, repeats kept:
    // a position here need not be its version's index.
    QStringList versionsLanguages() const;
    // The facts of the version at index (from 0); throws outside them.
    QStringList valuesOfIndexedVersion(qint64 index) const;
    // The facts of the first version in language; empty for an empty
    // language or one no version has.
    QStringList valuesOfLocalizedVersion(const QString& language) const;
    // Five lines: Type:, Name:, Display Name:, Versions Count:, Versions Languages:.
    QString objectDescription() const override;

private:
    void pp_init(const ZNTMetadataLib::XmlNodeRef& node);
    static QStringList pp_extractValues(const ZNTMetadataLib::XmlNodeRef& version);

    QList<ZNTMetadataLib::XmlNodeRef> mVersions; // parallel to "versionsAttribs"
    QStringList mVersionLanguages;                // each version's "lang", "" for none; parallel too
    QString mName;
    QString mDisplayName;
};

using ZNTLibraryThingCommonKnowledgeFieldRef = std::shared_ptr<ZNTLibraryThingCommonKnowledgeField>;

} // namespace ZNTLibraryThingsLib
