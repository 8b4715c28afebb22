/*
 * Gives the class tree its defaults: status, class name, comparison, cloning and serialisation.
 * The public methods do the shared checks and then hand over to virtual hooks, whose base versions
 * answer false or none, so a subclass gets equality, copies or files only by overriding them. The
 * file forms go through the dictionary forms and ZNTXmlPlistParser.
 */
#include "core/ZNTObject.h"

#include "core/ErrorReport.h"
#include "core/ZNTXmlPlistParser.h"

#include <QDomDocument>
#include <QDomElement>
#include <cxxabi.h>
#include <cstdlib>
#include <typeinfo>

namespace ZNTCoreLib {

bool ZNTObject::isValid() const
{
    return true;
}

qint64 ZNTObject::error() const
{
    return libraryError;
}

void ZNTObject::defaultStatus()
{
    libraryError = 0;
}

QString ZNTObject::classname() const
{
    // typeid on *this gives the run-time class, so a subclass is named without overriding this
    // method.
    const char* mangled = typeid(*this).name();
    int status = 0;
    char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    QString name = QString::fromLatin1(status == 0 && demangled ? demangled : mangled);
    // The demangler allocates its result with malloc, so it is released with free; null is
    // accepted after a failure.
    std::free(demangled);
    // "ZNTCoreLib::ZNTObject" has its last "::" at 10, so the text from 12 on, "ZNTObject", is
    // returned.
    const qsizetype colon = name.lastIndexOf(QLatin1String("::"));
    return colon < 0 ? name : name.mid(colon + 2);
}

bool ZNTObject::equal(const ZNTObjectProtocol* other) const
{
    if (other == this)
        return true;
    if (!other)
        return false;
    if (other->isValid() != isValid())
        return false;
    if (other->classname() != classname())
        return false;
    // Another implementer of the protocol may answer the same class name; without a ZNTObject
    // behind it there is nothing to hand to the hook, and the answer is false.
    const auto* object = dynamic_cast<const ZNTObject*>(other);
    return object && p_checkForEquality(*object);
}

QString ZNTObject::objectDescription() const
{
    return classname();
}

ZNTObjectRef ZNTObject::clone() const
{
    // A valid object still gives nullptr when its class does not override p_clone().
    return isValid() ? p_clone() : nullptr;
}

void ZNTObject::deserialize(const FolderItem& file)
{
    if (file.isNull()) {
        setError(Status::UnreadableFile);
        return;
    }
    ZNTXmlPlistParser reader(file);                  // a missing file reads as invalid
    const Dictionary root = Dictionary::fromVariant(reader.data());
    if (!reader.isValid() || root.isNull()) {
        setError(Status::UnreadableFile);
        return;
    }
    // The virtual dictionary form does the actual loading, after the file has proved readable, so
    // a failed read leaves the object's state as it was.
    deserialize(root);
}

void ZNTObject::serialize(const FolderItem& file)
{
    // Asked for before the file is checked: an object without a dictionary form returns here with
    // its status untouched, even when no file is given.
    const Dictionary state = serialize();
    if (state.isNull())
        return;
    if (file.isNull()) {
        setError(Status::NoFileGiven);
        return;
    }
    ZNTXmlPlistParser writer;
    writer.setData(state.toVariant());
    writer.write(file);
}

void ZNTObject::deserialize(const Dictionary&)
{
}

Dictionary ZNTObject::serialize() const
{
    return Dictionary();
}

void ZNTObject::errorLocalizedDisplay(const QString& message) const
{
    reportError(ErrorReport{libraryError, message, classname()});
}

bool ZNTObject::p_checkForEquality(const ZNTObject&) const
{
    return false;
}

ZNTObjectRef ZNTObject::p_clone() const
{
    return nullptr;
}

void ZNTObject::p_serializeToXml(QDomNode& node, const QString& elementName) const
{
    if (node.isNull())
        return;
    QDomDocument document = node.isDocument() ? node.toDocument() : node.ownerDocument();
    if (document.isNull())
        return;
    const Dictionary state = serialize();
    if (state.isNull())
        return;
    QDomElement element = document.createElement(elementName.isEmpty() ? classname() : elementName);
    node.appendChild(element);
    for (const auto& [key, value] : state) {
        QDomElement child = document.createElement(key.toString());
        child.appendChild(document.createTextNode(value.toString()));
        element.appendChild(child);
    }
}

QString ZNTObject::testOnlySerializeToXml(const QString& elementName) const
{
    QDomDocument document;
    QDomElement holder = document.createElement(QStringLiteral("holder"));
    document.appendChild(holder);
    p_serializeToXml(holder, elementName);
    // The holder only gives the element a parent, so its tags are cut from the text. Indent -1
    // adds no line breaks or spaces. No child means nothing was serialised, hence the empty
    // string.
    return holder.firstChild().isNull() ? QString() : document.toString(-1).remove(QLatin1String("<holder>")).remove(QLatin1String("</holder>"));
}

} // namespace ZNTCoreLib
