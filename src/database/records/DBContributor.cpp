/*
 * Keeps a contributor's name together with a sort form derived from it, and an origin number that
 * decides whether a book file may replace that form. A name passes from setName through
 * sortNameFor into setSort; takesFileSortForm later reads the origin and, for rows without a
 * usable one, repeats the derivation to compare. The remaining columns are plain values or ids
 * that the links describe.
 */
#include "database/records/DBContributor.h"

#include "database/records/DBAnnotations.h"
#include "database/records/DBLocation.h"
#include "database/records/DBPictures.h"

DBContributor::DBContributor(const QString& name)
{
    setName(name);
}

namespace {

// A name that holds a comma (the Latin one, the Arabic one, the full-width
// one) is written family name first already: "Le Guin, Ursula K.".
bool isInSortForm(const QString& name)
{
    // The position of the comma does not matter: "Acme, Inc." also counts as sorted and stays as
    // written.
    return name.contains(QLatin1Char(',')) || name.contains(QChar(0x060C)) || name.contains(QChar(0xFF0C));
}

// Names in the scripts of Chinese, Japanese and Korean put the family name
// first: "山田 花子" is Yamada Hanako and sorts as written.
bool isFamilyNameFirst(const QString& name)
{
    for (const QChar c : name) {
        switch (c.script()) {
        case QChar::Script_Han:
        case QChar::Script_Hiragana:
        case QChar::Script_Katakana:
        case QChar::Script_Hangul:
        case QChar::Script_Bopomofo:
            // One such character anywhere decides for the whole name, so a mixed "Yamada 花子" is
            // also left as written.
            return true;
        default:
            break;
        }
    }
    return false;
}

} // namespace

QString DBContributor::sortNameFor(const QString& name)
{
    if (isInSortForm(name) || isFamilyNameFirst(name))
        return name;
    QStringList words = name.split(QLatin1Char(' '));
    if (words.size() < 2)
        return name;
    QStringList parts;
    // takeLast also shortens the list, so the loop below sees only the words before the last one.
    // "Ursula Le Guin" becomes "Guin," then "Ursula" and "Le", joined as "Guin, Ursula Le"; a
    // family name of several words needs the comma form or a setSort call.
    parts.append(words.takeLast().trimmed() + QLatin1Char(','));
    for (const QString& word : words)
        parts.append(word.trimmed());
    return parts.join(QLatin1Char(' '));
}

QString DBContributor::nameOfAssociatedDBTable() const
{
    return kTable;
}

bool DBContributor::isStorable() const
{
    return !name().isEmpty();
}

QList<ZNTDatabaseLib::ZNTDBStorableLinkRef> DBContributor::links() const
{
    return {p_createLinkForKey(kColumnDescriptionID), p_createLinkForKey(kColumnPictureID),
            p_createLinkForKey(kColumnLocationID)};
}

ZNTDatabaseLib::ZNTDBStorableLinkRef DBContributor::p_createLinkForKey(const QString& key) const
{
    if (key.compare(kColumnDescriptionID, Qt::CaseInsensitive) == 0)
        return p_linkTo(key, DBAnnotations::kTable);
    if (key.compare(kColumnPictureID, Qt::CaseInsensitive) == 0)
        return p_linkTo(key, DBPictures::kTable);
    if (key.compare(kColumnLocationID, Qt::CaseInsensitive) == 0)
        return p_linkTo(key, DBLocation::kTable);
    return nullptr;
}

QString DBContributor::name() const { return p_text(kColumnName); }

void DBContributor::setName(const QString& name)
{
    if (name.isEmpty())
        return;
    p_set(kColumnName, name);
    // This overwrites any earlier sort form, a typed one included, so a caller with its own form
    // must call setSort after setName.
    setSort(sortNameFor(name));
}

QString DBContributor::sort() const { return p_text(kColumnSort); }
void DBContributor::setSort(const QString& sort) { p_set(kColumnSort, sort); }
DBContributor::SortOrigin DBContributor::sortOrigin() const
{
    const qint64 stored = p_integer(kColumnSortOrigin);
    // The range test relies on the stored origins being consecutive, 1 to 3; a 0, a -1 or a 7
    // reads as Unknown. An origin added after Typed needs the upper bound moved with it.
    return stored >= qint64(SortOrigin::Name) && stored <= qint64(SortOrigin::Typed) ? SortOrigin(stored) : SortOrigin::Unknown;
}

void DBContributor::setSortOrigin(SortOrigin origin) { p_set(kColumnSortOrigin, qint64(origin)); }

bool DBContributor::takesFileSortForm() const
{
    switch (sortOrigin()) {
    case SortOrigin::Name:
        return true;
    // For the name "Alpha Beta Gamma", a sort of "Gamma, Alpha Beta" counts as derived and "Gamma,
    // A. B." does not. Changing the rules of sortNameFor therefore also changes which of these
    // older rows a file may overwrite.
    case SortOrigin::Unknown:
        // Written before the origin was kept: derived, as far as one can tell.
        return sort().isEmpty() || sort() == sortNameFor(name());
    case SortOrigin::File:
    case SortOrigin::Typed:
        break;
    }
    return false;
}

qint64 DBContributor::pictureID() const { return p_integer(kColumnPictureID); }
void DBContributor::setPictureID(qint64 id) { p_set(kColumnPictureID, id); }
qint64 DBContributor::descriptionID() const { return p_integer(kColumnDescriptionID); }
void DBContributor::setDescriptionID(qint64 id) { p_set(kColumnDescriptionID, id); }
qint64 DBContributor::locationID() const { return p_integer(kColumnLocationID); }
void DBContributor::setLocationID(qint64 id) { p_set(kColumnLocationID, id); }

ZNTObjectRef DBContributor::p_clone() const
{
    // Columns are copied by key and not through setName, so a typed sort form and its origin
    // survive.
    return p_copyWithOwner<DBContributor>();
}
