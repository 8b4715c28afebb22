/*
 * Reads the parts of a creator's name by key at each call, caching nothing, and adds them to the
 * record's own lines for the description.
 */
#include "webservices/marvel/ZNTMarvelAuthor.h"

namespace ZNTMarvelLib {

QString ZNTMarvelAuthor::firstName() const
{
    return textForKey(QStringLiteral("firstName"));
}

QString ZNTMarvelAuthor::middleName() const
{
    return textForKey(QStringLiteral("middleName"));
}

QString ZNTMarvelAuthor::lastName() const
{
    return textForKey(QStringLiteral("lastName"));
}

QString ZNTMarvelAuthor::suffix() const
{
    return textForKey(QStringLiteral("suffix"));
}

QString ZNTMarvelAuthor::objectDescription() const
{
    // A missing part still contributes its label, with nothing after it.
    return joinedDescriptionLines({
        p_itemDescription(),
        QStringLiteral("First Name:") + firstName(),
        QStringLiteral("Middle Name:") + middleName(),
        QStringLiteral("Last Name:") + lastName(),
        QStringLiteral("Suffix:") + suffix(),
    });
}

} // namespace ZNTMarvelLib
