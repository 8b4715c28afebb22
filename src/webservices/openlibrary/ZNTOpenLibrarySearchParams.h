#pragma once
// ZNTOpenLibrarySearchParams: the fields of an OpenLibrary search (author,
// title, publisher, subject, person, place), each kept as text under its
// own name in the property dictionary: a field never set is absent, one
// set to "" is present and empty. Any other entry put in through
// setValueForKey() is sent as a field too.
// query() writes them in the dictionary's order as name=value joined by
// "&", names and values percent-encoded with blanks as "+" ("Dune & Co"
// goes as "Dune+%26+Co"), so no value can split the query.
// One thread at a time.

#include "core/ZNTObjectWithProperties.h"

#include <memory>

namespace ZNTOpenLibraryLib {

class ZNTOpenLibrarySearchParams : public ZNTCoreLib::ZNTObjectWithProperties {
public:
    ZNTOpenLibrarySearchParams() = default;

    // The query of a search address, without "?"; "" without fields.
    QString query() const;

    QString author() const;    void setAuthor(const QString& value);
    QString title() const;     void setTitle(const QString& value);
    QString publisher() const; void setPublisher(const QString& value);
    QString subject() const;   void setSubject(const QString& value);
    QString person() const;    void setPerson(const QString& value);
    QString place() const;     void setPlace(const QString& value);

private:
    QString pp_field(const QString& name) const;
};

using ZNTOpenLibrarySearchParamsRef = std::shared_ptr<ZNTOpenLibrarySearchParams>;

} // namespace ZNTOpenLibraryLib
