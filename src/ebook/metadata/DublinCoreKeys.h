#pragma once
// The one list of Dublin Core keys of the system: the fifteen elements of
// Dublin Core 1.1 and the seven terms in use, 22 keys. Every reader and
// writer of Dublin Core takes its names from here. Pure functions, callable
// from any thread.

#include <QString>
#include <QStringList>

namespace ZNTDublinCoreLib {

// The 22 keys in alphabetical order, all in small letters ("rightsholder");
// a new list on every call.
QStringList dcElementKeys();

// The standard spelling of a Dublin Core key, matched without regard to
// letter case ("TITLE" -> "title", "rightsholder" -> "rightsHolder"), in
// which the key is written as an XML name; the empty text for other names.
QString dcStandardName(const QString& key);

} // namespace ZNTDublinCoreLib
