#pragma once
// ServiceSettings: the settings of the services the program talks to (the
// web services' addresses and keys in "webservices.plist", the update feed
// in "updatefeed.plist"). One reader for all of them.
//
// A settings file is an XML property list whose root is a dictionary. The
// program ships one among its resources; a file of the same name in the
// user's preferences folder (~/.config/Folvane/, the XDG configuration
// folder) overrides it entry by entry: a dictionary in the user's file
// merges into the shipped dictionary of the same name, key by key, at any
// depth; any other value replaces the shipped one, the empty text too (an
// emptied key stays empty: its service sends nothing). Names are matched
// without regard to letter case.
//
// The files are read when the object is made; make a new one to see
// changes. A missing or unreadable file counts as empty (the property-list
// reader reports a malformed one, naming it). Keys and secrets read here
// are never logged or shown: describe() of a value never prints it.
// Any thread; an instance belongs to one thread at a time.

#include "core/Dictionary.h"
#include "core/FolderItem.h"

#include <QString>

namespace ZNTApplicationLib {

class ServiceSettings {
public:
    // fileName: "webservices.plist", "updatefeed.plist".
    explicit ServiceSettings(const QString& fileName);
    static ServiceSettings webServices();          // "webservices.plist"

    // The merged settings (this object's own: clone() before changing them).
    Dictionary values() const { return mValues; }
    QVariant value(const QString& name) const;
    // A service's dictionary; a null handle when there is none.
    Dictionary service(const QString& name) const;
    // A service's entry as text; empty when absent.
    QString text(const QString& service, const QString& entry) const;

    // Where the user's own file of this name lives (it need not exist).
    FolderItem userFile() const;
    FolderItem shippedFile() const;                // none when the resource is missing
    QString fileName() const { return mFileName; }

    // Folds overrides into base (a new dictionary; neither is changed).
    static Dictionary merged(const Dictionary& base, const Dictionary& overrides);

private:
    static Dictionary p_read(const FolderItem& file);

    QString mFileName;
    Dictionary mValues;
};

} // namespace ZNTApplicationLib
