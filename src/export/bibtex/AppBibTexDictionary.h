#pragma once
// AppBibTexDictionary: which BibTeX entry type each library book type is
// exported as. It holds a list of entry types, each naming in its bookType
// the code it serves, in look-up order, and a wild card for every code that
// none serves ("misc" unless the definitions name another).
//
// The definitions are an XML property list (the resource "bibDefsDB.plist"):
//   "bibEntriesTypes"   array of dictionaries, each the property dictionary
//                       of an entry type ("name", "booktype", "required",
//                       "optional"); one that is not a dictionary is passed
//                       over; a nameless one stays (found by book type only);
//   "bibEntryWildCard"  a dictionary in the same form, taken when it has a
//                       name; any other value is passed over.
// Status: 0, or UnreadableFile when the definitions are missing or not a
// property list whose root is a dictionary (then no entry types: every
// look-up gives the wild card). Nothing else fails.
//
// Look-ups hand out the held entry types themselves (shared, not copied).
// Made once per export and then only read; one thread at a time.

#include "core/ZNTObject.h"
#include "export/bibtex/ZNTBibTexEntityTypeInfo.h"

#include <QList>

class AppBibTexDictionary : public ZNTCoreLib::ZNTObject {
public:
    using ZNTObject::deserialize;
    using ZNTObject::serialize;

    AppBibTexDictionary();                           // loads the resource "bibDefsDB.plist"
    explicit AppBibTexDictionary(const FolderItem& definitions); // loads that file
    // Holds the valid ones of types; no resource is read, no wild card stored.
    explicit AppBibTexDictionary(const QList<ZNTBibTexLib::ZNTBibTexEntityTypeInfoRef>& types);

    bool isValid() const override { return !mmEntities.isEmpty(); }

    // The dictionary's own list.
    QList<ZNTBibTexLib::ZNTBibTexEntityTypeInfoRef>& entities() { return mmEntities; }
    // Empties the list, then takes the valid members of types in order.
    void setEntities(const QList<ZNTBibTexLib::ZNTBibTexEntityTypeInfoRef>& types);

    // The stored wild card; without one a new "misc" type on every call.
    ZNTBibTexLib::ZNTBibTexEntityTypeInfoRef wildCardEntity() const;
    // Stores type when it is none (back to the fallback) or valid; an invalid
    // one is ignored.
    void setWildCardEntity(const ZNTBibTexLib::ZNTBibTexEntityTypeInfoRef& type);

    // The first member whose book type (name), compared without regard to
    // letter case, is code (name); the wild card for the empty text or when
    // none matches. Never none.
    ZNTBibTexLib::ZNTBibTexEntityTypeInfoRef itemByBookType(const QString& code) const;
    ZNTBibTexLib::ZNTBibTexEntityTypeInfoRef itemByName(const QString& name) const;

    // Loads definitions (see above) in place of the list; none changes nothing.
    void deserialize(const Dictionary& definitions) override;
    // "bibEntriesTypes": the entry types, "bibEntryWildCard": wildCardEntity(),
    // as objects (ZNTObjectRef), not their dictionaries.
    Dictionary serialize() const override;

private:
    QList<ZNTBibTexLib::ZNTBibTexEntityTypeInfoRef> mmEntities;
    ZNTBibTexLib::ZNTBibTexEntityTypeInfoRef mmWildCardEntity;
};
