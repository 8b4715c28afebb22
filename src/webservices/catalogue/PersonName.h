#pragma once
// A person's name from the parts a service gives apart (given names and
// family name): both trimmed and joined by one blank, either alone when the
// other is empty, so a name never starts or ends with a blank. Pure: any
// thread.

#include <QString>

namespace WebCatalogue {

QString personName(const QString& given, const QString& family);

} // namespace WebCatalogue
