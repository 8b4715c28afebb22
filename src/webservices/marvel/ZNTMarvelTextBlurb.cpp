/*
 * Reads the members of a text object through ZNTWSObject::textOf at each call, keeping no copy of
 * its own.
 */
#include "webservices/marvel/ZNTMarvelTextBlurb.h"

#include "webservices/core/ZNTWSObject.h"

namespace ZNTMarvelLib {

ZNTMarvelTextBlurb::ZNTMarvelTextBlurb(const Dictionary& data)
{
    setData(data);
}

bool ZNTMarvelTextBlurb::isValid() const
{
    // The inherited test runs first, so the text is looked up only when it passes; a type and
    // language without a text are not enough.
    return ZNTObjectWithProperties::isValid() && !contents().isEmpty();
}

QString ZNTMarvelTextBlurb::contents() const
{
    return ZNTWebServicesCoreLib::ZNTWSObject::textOf(valueForKey(QStringLiteral("text")));
}

QString ZNTMarvelTextBlurb::type() const
{
    return ZNTWebServicesCoreLib::ZNTWSObject::textOf(valueForKey(QStringLiteral("type")));
}

QString ZNTMarvelTextBlurb::language() const
{
    return ZNTWebServicesCoreLib::ZNTWSObject::textOf(valueForKey(QStringLiteral("language")));
}

} // namespace ZNTMarvelLib
