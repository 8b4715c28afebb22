#pragma once
// ZNTDublinCoreSet: the Dublin Core record through which web-service results
// reach the books: a property bag restricted to the 22 keys of
// dcElementKeys(), each holding an ordered list of texts, so that a repeated
// element (several creators, several subjects) keeps every value.
//
// Every value enters through setValueForKey():
//  - a key outside the 22 (letter case ignored; "dc:title" is outside) is
//    dropped; a key is stored in its dcElementKeys() spelling, whatever case
//    the caller used;
//  - a list replaces what the key held (its entries turned into texts);
//  - a single value (none as the empty text) is appended to the key's list.
// setData() and deserialize() merge a dictionary entry by entry through the
// same rule. Getters give the key's list, empty when it was never set.
// Nothing is reported; the status is never changed here. One thread at a time.

#include "core/ZNTObjectWithProperties.h"

#include <QStringList>
#include <memory>

namespace ZNTMetadataLib { class XmlNode; }

namespace ZNTDublinCoreLib {

class ZNTDublinCoreSet : public ZNTCoreLib::ZNTObjectWithProperties {
public:
    ZNTDublinCoreSet();
    // The set filled from the child elements of node (may be none): each
    // child whose first child is text gives that text to the key of its local
    // name, when it is a Dublin Core element (its namespace a Dublin Core
    // one, none, or node's own); repeated elements append.
    explicit ZNTDublinCoreSet(const std::shared_ptr<ZNTMetadataLib::XmlNode>& node);

    void setValueForKey(const QVariant& key, const QVariant& value) override;
    void setData(const Dictionary& data) override;     // merges; none only makes sure a dictionary exists
    // One line per key, in key order: the key, ":" and its texts joined by "|".
    QString objectDescription() const override;

    QStringList accrualMethod() const;       void setAccrualMethod(const QVariant& value);
    QStringList accrualPeriodicity() const;  void setAccrualPeriodicity(const QVariant& value);
    QStringList accrualPolicy() const;       void setAccrualPolicy(const QVariant& value);
    QStringList audience() const;            void setAudience(const QVariant& value);
    QStringList contributor() const;         void setContributor(const QVariant& value);
    QStringList coverage() const;            void setCoverage(const QVariant& value);
    QStringList creator() const;             void setCreator(const QVariant& value);
    QStringList date() const;                void setDate(const QVariant& value);
    QStringList description() const;         void setDescription(const QVariant& value);
    QStringList format() const;              void setFormat(const QVariant& value);
    QStringList identifier() const;          void setIdentifier(const QVariant& value);
    QStringList instructionalMethod() const; void setInstructionalMethod(const QVariant& value);
    QStringList language() const;            void setLanguage(const QVariant& value);
    QStringList provenance() const;          void setProvenance(const QVariant& value);
    QStringList publisher() const;           void setPublisher(const QVariant& value);
    QStringList relation() const;            void setRelation(const QVariant& value);
    QStringList rights() const;              void setRights(const QVariant& value);
    QStringList rightsHolder() const;        void setRightsHolder(const QVariant& value);
    QStringList source() const;              void setSource(const QVariant& value);
    QStringList subject() const;             void setSubject(const QVariant& value);
    QStringList title() const;               void setTitle(const QVariant& value);
    QStringList type() const;                void setType(const QVariant& value);

protected:
    void p_initWithXml(const std::shared_ptr<ZNTMetadataLib::XmlNode>& node);
    // The texts under key; empty when absent or not a list.
    QStringList p_element(const QString& key) const;
};

} // namespace ZNTDublinCoreLib
