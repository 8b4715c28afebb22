#pragma once
// ZNTBibTexEntityTypeInfo: one kind of BibTeX entry: its name ("article"),
// the code of the library book type exported as it, and the names of the
// fields it requires and of those it allows. Its whole state is the property
// dictionary (keys "name", "booktype", "required", "optional", all texts;
// the lists are names joined by "," and read back split at every ",", each
// piece as it stands). Whatever else a loaded dictionary holds stays unused.
//
// Valid once it has its dictionary and a name that is not empty. Nothing here
// fails or reports. Held through ZNTBibTexEntityTypeInfoRef and shared with
// whoever was given it (the type dictionary, the entries built on it); one
// thread at a time.

#include "core/ZNTObjectWithProperties.h"

#include <QStringList>
#include <memory>

namespace ZNTBibTexLib {

class ZNTBibTexEntityTypeInfo : public ZNTCoreLib::ZNTObjectWithProperties {
public:
    explicit ZNTBibTexEntityTypeInfo(const QString& name = QString()); // stored as given, the empty name too

    bool isValid() const override;                   // a dictionary and a name

    QString name() const;
    void setName(const QString& name);
    QString bookType() const;
    void setBookType(const QString& code);

    // The lists in the order given; no fields for a list never stored or
    // stored empty.
    virtual QStringList requiredFields() const;
    virtual QStringList optionalFields() const;
    virtual void setOptionalFields(const QStringList& names);  // names hold no ","
    virtual void setRequiredFields(const QStringList& names);

private:
    QStringList pp_list(const char* key) const;
};

using ZNTBibTexEntityTypeInfoRef = std::shared_ptr<ZNTBibTexEntityTypeInfo>;

} // namespace ZNTBibTexLib
