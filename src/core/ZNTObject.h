#pragma once
// The root of the system's own class tree.
//
// ZNTObjectProtocol is the interface every ZNTObject answers. ZNTObject keeps
// an integer status (libraryError, 0 = fine): operations that fail set it and
// return a neutral value; callers test isValid() or error(). Nothing here
// throws. Objects are used by one thread at a time and are held through
// std::shared_ptr (ZNTObjectRef); ZNTObject is not a QObject.
//
// Serialisation: an object turns itself into a Dictionary (serialize()) and
// back (deserialize(Dictionary)), and through that into an XML property-list
// file and back. A class that supports it overrides both dictionary forms and
// brings the file forms back into scope with `using ZNTObject::serialize;
// using ZNTObject::deserialize;`.
//
// Statuses set here (Status; frozen numbers: subclasses and their callers
// test them):
//  Fine            creation; defaultStatus()
//  UnreadableFile  deserialize(file): no file, missing file, no root value, root not a dictionary
//  NoFileGiven     serialize(file): no file given
//  NoDictionary    a property dictionary could not be made (ZNTObjectWithProperties)
// A subclass names its own in a Status of its own and leaves them with
// setError(); error() answers the number of whichever was set last.

#include "core/Dictionary.h"
#include "core/FolderItem.h"
#include "core/StatusNumber.h"
#include "core/Variant.h"

#include <QString>
#include <memory>

class QDomNode;

namespace ZNTCoreLib {

class ZNTObject;

class ZNTObjectProtocol {
public:
    virtual ~ZNTObjectProtocol() = default;
    virtual QString classname() const = 0;
    virtual void defaultStatus() = 0;
    virtual QString objectDescription() const = 0;
    virtual bool equal(const ZNTObjectProtocol* other) const = 0; // other may be nullptr
    virtual qint64 error() const = 0;
    virtual bool isValid() const = 0;
    virtual ZNTObjectRef clone() const = 0;                       // nullptr for none
};

class ZNTObject : public ZNTObjectProtocol {
public:
    enum class Status : qint64 {
        Fine = 0,
        UnreadableFile = 1000, // no dictionary could be read from the file
        NoFileGiven = 1001,    // a write with no file to go to
        NoDictionary = -108,   // a property dictionary could not be made
    };

    ~ZNTObject() override = default;

    bool isValid() const override;                 // the base answers true
    qint64 error() const override;                 // libraryError
    void defaultStatus() override;                 // the base resets libraryError to 0
    QString classname() const override;            // run-time class name, without namespace
    // Same object: true. None: false. Otherwise both must agree on isValid()
    // and classname(), and then p_checkForEquality() decides.
    bool equal(const ZNTObjectProtocol* other) const override;
    QString objectDescription() const override;    // the base returns classname()
    ZNTObjectRef clone() const override;           // p_clone() when valid, else nullptr

    // Reads the object from an XML property-list file whose root is a dictionary.
    // Does not reset the status on success.
    virtual void deserialize(const FolderItem& file);
    // Writes serialize() to an XML property list (".plist" is appended to a
    // name without it). Nothing is written when serialize() gives none.
    virtual void serialize(const FolderItem& file);
    // The dictionary forms; the base does nothing and gives none.
    virtual void deserialize(const Dictionary& data);
    virtual Dictionary serialize() const;

    // Test hook for the private XML-node form: the element it appends, as text.
    QString testOnlySerializeToXml(const QString& elementName) const;

protected:
    ZNTObject() = default;
    ZNTObject(const ZNTObject&) = default;
    ZNTObject& operator=(const ZNTObject&) = default;

    // Reports the current status with message through the error-report service
    // (a modal alert in the application, standard error elsewhere).
    virtual void errorLocalizedDisplay(const QString& message) const;
    // The class-specific comparison, called for two distinct objects of the
    // same class and validity. The base answers false.
    virtual bool p_checkForEquality(const ZNTObject& other) const;
    // A new object of the same class with the same state. The base gives none.
    virtual ZNTObjectRef p_clone() const;

    // Leaves a status of the object's own domain (an enum class of frozen numbers).
    template <typename Status>
        requires std::is_enum_v<Status>
    void setError(Status status)
    {
        libraryError = statusNumber(status);
    }

    qint64 libraryError = 0;

private:
    // Appends an element (named elementName, or classname() when empty) with
    // one child element per dictionary entry, each holding the value as text.
    void p_serializeToXml(QDomNode& node, const QString& elementName) const;
};

} // namespace ZNTCoreLib
