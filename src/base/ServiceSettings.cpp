/*
 * Reads the shipped settings file and the user's file of the same name once, in the constructor,
 * and answers every look-up from the merged result. p_read() loads each file, merged() folds the
 * second over the first, and service() and text() reach into entries that are dictionaries.
 */
#include "base/ServiceSettings.h"

#include "base/ZNTBundledApp.h"
#include "core/ZNTXmlPlistParser.h"

#include <QFileInfo>

namespace ZNTApplicationLib {

namespace {

// A null handle counts as no dictionary, so merged() replaces such an entry instead of descending
// into it.
bool holdsDictionary(const QVariant& value)
{
    return value.metaType() == QMetaType::fromType<Dictionary>() && !value.value<Dictionary>().isNull();
}

} // namespace

ServiceSettings::ServiceSettings(const QString& fileName)
    : mFileName(fileName)
{
    mValues = merged(p_read(shippedFile()), p_read(userFile()));
}

ServiceSettings ServiceSettings::webServices()
{
    return ServiceSettings(QStringLiteral("webservices.plist"));
}

QVariant ServiceSettings::value(const QString& name) const
{
    return mValues.value(name);
}

Dictionary ServiceSettings::service(const QString& name) const
{
    const QVariant entries = mValues.value(name);
    return holdsDictionary(entries) ? entries.value<Dictionary>() : Dictionary();
}

QString ServiceSettings::text(const QString& service, const QString& entry) const
{
    const Dictionary entries = this->service(service);
    return entries.isNull() ? QString() : entries.value(entry).toString();
}

FolderItem ServiceSettings::userFile() const
{
    return ZNTBundledApp::shared().preferencesFolder().child(mFileName);
}

FolderItem ServiceSettings::shippedFile() const
{
    // The name is split at its last dot: "webservices.plist" is asked for as "webservices" and
    // "plist".
    const QFileInfo info(mFileName);
    return ZNTBundledApp::shared().resource(info.completeBaseName(), info.suffix(), QString());
}

Dictionary ServiceSettings::merged(const Dictionary& base, const Dictionary& overrides)
{
    // Working on a clone keeps base unchanged. A null base still gives an empty dictionary, so the
    // constructor's result is never a null handle.
    Dictionary out = base.isNull() ? Dictionary::create() : base.clone();
    for (const Dictionary::Entry& entry : overrides) {
        // Shipped {A: {x: 1, y: 2}} with the user's {A: {y: 3}} gives {A: {x: 1, y: 3}}; the
        // user's {A: "t"} would replace the whole inner dictionary.
        const QVariant shipped = out.value(entry.first);
        if (holdsDictionary(shipped) && holdsDictionary(entry.second))
            out.setValue(entry.first, merged(shipped.value<Dictionary>(), entry.second.value<Dictionary>()).toVariant());
        else
            out.setValue(entry.first, Dictionary::cloneValue(entry.second));
    }
    return out;
}

Dictionary ServiceSettings::p_read(const FolderItem& file)
{
    if (file.isNull() || !file.isFile())
        return Dictionary();
    const ZNTCoreLib::ZNTXmlPlistParser reader(file);
    return Dictionary::fromVariant(reader.data());
}

} // namespace ZNTApplicationLib
