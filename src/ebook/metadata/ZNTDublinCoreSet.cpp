/*
 * Collects Dublin Core texts into a dictionary that maps each stored key to a list of strings. XML
 * children, merged dictionaries and the named setters all end in setValueForKey(), which settles
 * the key through storedDublinCoreKey() and then replaces or appends by the type of the value.
 * Reading goes the other way through p_element(), which the named getters and objectDescription()
 * share. Code that writes to mStorage directly would bypass both the key filter and the list form.
 */
#include "ebook/metadata/ZNTDublinCoreSet.h"

#include "ebook/metadata/DublinCoreKeys.h"
#include "ebook/metadata/MetadataNamespaces.h"
#include "ebook/metadata/XmlNode.h"
#include "ebook/metadata/ZNTMetadataElement.h"

namespace ZNTDublinCoreLib {

using namespace ZNTMetadataLib;

namespace {

// The stored spelling of a Dublin Core key (dcElementKeys(), in small
// letters), matched without regard to letter case; empty for any other
// name. A set is filled at every record of a search: no text is made here.
const QString& storedDublinCoreKey(const QString& key)
{
    // Static, since the function returns references into this list and to the empty string; they
    // must stay valid after the call.
    static const QStringList stored = dcElementKeys();
    static const QString none;
    // The setters pass the stored spelling: an exact match first, then
    // the slower comparison that ignores letter case.
    for (const QString& name : stored) {
        if (name == key)
            return name;
    }
    for (const QString& name : stored) {
        // The cheap length test spares most comparisons: "rightsHolder" has 12 letters and is
        // compared only with keys of that length, among them "rightsholder".
        if (name.size() == key.size() && name.compare(key, Qt::CaseInsensitive) == 0)
            return name;
    }
    return none;
}

} // namespace

ZNTDublinCoreSet::ZNTDublinCoreSet() = default;

ZNTDublinCoreSet::ZNTDublinCoreSet(const XmlNodeRef& node)
{
    if (node)
        p_initWithXml(node);
}

void ZNTDublinCoreSet::setValueForKey(const QVariant& key, const QVariant& value)
{
    // The reference points into the static key list, not at the temporary text made from key, so
    // it remains usable below.
    const QString& storedKey = storedDublinCoreKey(ZNTMetadataElement::valueText(key));
    if (storedKey.isEmpty() || !p_checkValueForKey(key, value))
        return;
    const int type = value.metaType().id();
    // The type of the value decides: with "A" held, the text "B" gives A, B, while a list holding
    // only "B" leaves just B. An empty list therefore clears the texts, whereas an invalid value
    // falls to the last branch and appends one.
    if (type == QMetaType::QStringList) {
        mStorage.setValue(storedKey, value);
    } else if (type == QMetaType::QVariantList) {
        QStringList texts;
        for (const QVariant& entry : value.toList())
            texts.append(ZNTMetadataElement::valueText(entry));
        mStorage.setValue(storedKey, texts);
    } else {
        const QVariant held = mStorage.value(storedKey);
        // Anything held that is not a string list is treated as empty and gives way to a new list
        // with this one text.
        QStringList texts = held.metaType().id() == QMetaType::QStringList ? held.toStringList() : QStringList();
        texts.append(ZNTMetadataElement::valueText(value));
        mStorage.setValue(storedKey, texts);
    }
}

void ZNTDublinCoreSet::setData(const Dictionary& data)
{
    // Comes before the test of data, so that even a null argument leaves a dictionary behind.
    if (mStorage.isNull())
        mStorage = Dictionary::create();
    // Merging the storage into itself would write to the dictionary while the loop below walks it.
    if (data.isNull() || data.isSameObject(mStorage))
        return;
    for (const auto& [key, value] : data)
        setValueForKey(key, value);
}

QString ZNTDublinCoreSet::objectDescription() const
{
    QStringList lines;
    if (!mStorage.isNull()) {
        // Two creators A and B give "creator:A|B"; a "|" inside a text is not escaped, so the line
        // is for reading, not for parsing back.
        for (const auto& [key, value] : mStorage)
            lines.append(key.toString() + QLatin1Char(':') + p_element(key.toString()).join(QLatin1Char('|')));
    }
    return lines.join(QLatin1Char('\n'));
}

void ZNTDublinCoreSet::p_initWithXml(const XmlNodeRef& node)
{
    if (mStorage.isNull())
        return;
    const QStringList vocabulary = dublinCoreNamespaces();
    for (const XmlNodeRef& child : node->children()) {
        // Only the vocabulary is tested here; a local name outside the keys is dropped later by
        // setValueForKey().
        if (!isVocabularyElement(child, vocabulary))
            continue;
        const XmlNodeRef first = child->firstChild();
        // An empty element, or one that starts with another element, adds nothing, not even an
        // empty text. Only the first child is read, so text after a nested element is not picked
        // up.
        if (first && first->isText())
            setValueForKey(child->localName(), first->text());
    }
}

QStringList ZNTDublinCoreSet::p_element(const QString& key) const
{
    const QVariant value = mStorage.value(key);
    // The type is tested first because toStringList() would also turn a plain string into a list
    // of one entry.
    if (value.metaType().id() == QMetaType::QStringList)
        return value.toStringList();
    return QStringList();
}

// The getter looks its key up directly, without storedDublinCoreKey(), so the literals below must
// be in the stored small-letter spelling. That spelling also lets the setter succeed in the exact
// pass.
#define FV_DC_PROPERTY(getter, setter, key)                                                   \
    QStringList ZNTDublinCoreSet::getter() const { return p_element(QStringLiteral(key)); }   \
    void ZNTDublinCoreSet::setter(const QVariant& value) { setValueForKey(QStringLiteral(key), value); }

FV_DC_PROPERTY(accrualMethod, setAccrualMethod, "accrualmethod")
FV_DC_PROPERTY(accrualPeriodicity, setAccrualPeriodicity, "accrualperiodicity")
FV_DC_PROPERTY(accrualPolicy, setAccrualPolicy, "accrualpolicy")
FV_DC_PROPERTY(audience, setAudience, "audience")
FV_DC_PROPERTY(contributor, setContributor, "contributor")
FV_DC_PROPERTY(coverage, setCoverage, "coverage")
FV_DC_PROPERTY(creator, setCreator, "creator")
FV_DC_PROPERTY(date, setDate, "date")
FV_DC_PROPERTY(description, setDescription, "description")
FV_DC_PROPERTY(format, setFormat, "format")
FV_DC_PROPERTY(identifier, setIdentifier, "identifier")
FV_DC_PROPERTY(instructionalMethod, setInstructionalMethod, "instructionalmethod")
FV_DC_PROPERTY(language, setLanguage, "language")
FV_DC_PROPERTY(provenance, setProvenance, "provenance")
FV_DC_PROPERTY(publisher, setPublisher, "publisher")
FV_DC_PROPERTY(relation, setRelation, "relation")
FV_DC_PROPERTY(rights, setRights, "rights")
FV_DC_PROPERTY(rightsHolder, setRightsHolder, "rightsholder")
FV_DC_PROPERTY(source, setSource, "source")
FV_DC_PROPERTY(subject, setSubject, "subject")
FV_DC_PROPERTY(title, setTitle, "title")
FV_DC_PROPERTY(type, setType, "type")

#undef FV_DC_PROPERTY

} // namespace ZNTDublinCoreLib
