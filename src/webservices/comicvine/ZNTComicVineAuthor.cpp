/*
 * Turns the texts stored for a person into dates, counts and two composed texts. The dates are
 * parsed again at each call, so nothing has to be kept in step with the store. biography() and
 * p_descriptionLines() are built on the virtual accessors, so an override of gender() or
 * hometown() changes both texts.
 */
#include "webservices/comicvine/ZNTComicVineAuthor.h"

#include "webservices/comicvine/ZNTComicVineLib.h"

namespace ZNTComicVineLib {

std::optional<QDateTime> ZNTComicVineAuthor::dateOfBirth() const
{
    return stringDateToDate(textForKey(QStringLiteral("birth")));
}

std::optional<QDateTime> ZNTComicVineAuthor::dateOfDeath() const
{
    return stringDateToDate(textForKey(QStringLiteral("death")));
}

QString ZNTComicVineAuthor::websiteUrl() const
{
    return textForKey(QStringLiteral("website"));
}

QString ZNTComicVineAuthor::country() const
{
    return textForKey(QStringLiteral("country"));
}

QString ZNTComicVineAuthor::gender() const
{
    return p_gender();
}

QString ZNTComicVineAuthor::hometown() const
{
    return textForKey(QStringLiteral("hometown"));
}

qint64 ZNTComicVineAuthor::numberOfAppearences() const
{
    return p_numberOfAppearances();
}

QString ZNTComicVineAuthor::biography() const
{
    if (!isValid())
        return QString();
    QString text = name() + QLatin1String(", ") + gender();
    // These are the stored texts, not the parsed dates: a birth of "1950" appears here as
    // "(1950)", while dateOfBirth() gives none because the text is not in a full date form.
    const QString birth = textForKey(QStringLiteral("birth"));
    const QString death = textForKey(QStringLiteral("death"));
    if (!birth.isEmpty())
        text += QLatin1Char('(') + birth + (death.isEmpty() ? QString() : QLatin1String(" - ") + death) + QLatin1Char(')');
    const QString deck = summary();
    if (!deck.isEmpty())
        text += QLatin1Char('\n') + deck;

    const QString town = hometown();
    const QString land = country();
    QStringList residence{QStringLiteral("Residences:")};
    if (!town.isEmpty())
        residence.append(town);
    // The country is appended even when empty, so the line is there for every valid record.
    // "Leeds" and "England" give "Residences: Leeds (England)"; "England" alone gives "Residences:
    // England", without brackets.
    residence.append(!town.isEmpty() && !land.isEmpty() ? QLatin1Char('(') + land + QLatin1Char(')') : land);
    text += QLatin1Char('\n') + residence.join(QLatin1Char(' '));

    const QString longText = description();
    if (!longText.isEmpty())
        text += QLatin1Char('\n') + longText;
    return text;
}

QStringList ZNTComicVineAuthor::p_descriptionLines() const
{
    // The base's lines come first and the person's own follow, whether or not their values are
    // there.
    QStringList lines = ZNTComicVineQueryResultsItem::p_descriptionLines();
    lines << QStringLiteral("Birth-Death:") + p_dayText(dateOfBirth()) + QLatin1String(" - ") + p_dayText(dateOfDeath())
          << QStringLiteral("Gender:") + gender()
          << QStringLiteral("Resides in:") + hometown() + QLatin1String(" (") + country() + QLatin1Char(')')
          << QStringLiteral("Home Page:") + websiteUrl()
          << QStringLiteral("Apearances In Issues:") + QString::number(numberOfAppearences());
    return lines;
}

} // namespace ZNTComicVineLib
