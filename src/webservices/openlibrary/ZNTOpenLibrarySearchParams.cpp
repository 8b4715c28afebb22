/*
 * Turns the inherited property dictionary into the query text of a search address. The getters and
 * setters below work on that same store and add no members, so a field set through setAuthor() and
 * one put in by setValueForKey() reach query() by the same path. Nothing is cached, and a change
 * shows in the next query().
 */
#include "webservices/openlibrary/ZNTOpenLibrarySearchParams.h"

#include "webservices/core/ZNTWSObject.h"
#include "webservices/core/ZNTWebServiceUtilities.h"

#include <QStringList>

namespace ZNTOpenLibraryLib {

QString ZNTOpenLibrarySearchParams::query() const
{
    QStringList parts;
    for (const Dictionary::Entry& field : mStorage) {
        // Name and value are encoded before the "=" is added, so a title "A=B" goes out as
        // "title=A%3DB" and the one bare "=" still separates the two.
        parts.append(ZNTWebServiceUtilities::formValue(field.first.toString()) + QLatin1Char('=')
                     + ZNTWebServiceUtilities::formValue(ZNTWebServicesCoreLib::ZNTWSObject::textOf(field.second)));
    }
    return parts.join(QLatin1Char('&'));
}

QString ZNTOpenLibrarySearchParams::pp_field(const QString& name) const
{
    // textOf() is the conversion query() applies too, so a getter shows the text that is sent,
    // before its encoding.
    return ZNTWebServicesCoreLib::ZNTWSObject::textOf(valueForKey(name));
}

QString ZNTOpenLibrarySearchParams::author() const { return pp_field(QStringLiteral("author")); }
QString ZNTOpenLibrarySearchParams::title() const { return pp_field(QStringLiteral("title")); }
QString ZNTOpenLibrarySearchParams::publisher() const { return pp_field(QStringLiteral("publisher")); }
QString ZNTOpenLibrarySearchParams::subject() const { return pp_field(QStringLiteral("subject")); }
QString ZNTOpenLibrarySearchParams::person() const { return pp_field(QStringLiteral("person")); }
QString ZNTOpenLibrarySearchParams::place() const { return pp_field(QStringLiteral("place")); }

// The key is also the field name in the query, so renaming it changes the request, and setter and
// getter must agree on it.
void ZNTOpenLibrarySearchParams::setAuthor(const QString& value) { setValueForKey(QStringLiteral("author"), value); }
void ZNTOpenLibrarySearchParams::setTitle(const QString& value) { setValueForKey(QStringLiteral("title"), value); }
void ZNTOpenLibrarySearchParams::setPublisher(const QString& value) { setValueForKey(QStringLiteral("publisher"), value); }
void ZNTOpenLibrarySearchParams::setSubject(const QString& value) { setValueForKey(QStringLiteral("subject"), value); }
void ZNTOpenLibrarySearchParams::setPerson(const QString& value) { setValueForKey(QStringLiteral("person"), value); }
void ZNTOpenLibrarySearchParams::setPlace(const QString& value) { setValueForKey(QStringLiteral("place"), value); }

} // namespace ZNTOpenLibraryLib
