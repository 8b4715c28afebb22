// LibraryContributors: contributor records (authors and publishers) and
// their queries.
#include "library/LibraryContributors.h"

#include "database/generic/SQLiteConnection.h"
#include "database/generic/SQLiteRecordSet.h"
#include "database/generic/ZNTDBEntity.h"
#include "database/records/DBAnnotations.h"
#include "database/records/DBContributor.h"
#include "database/records/DBLocation.h"
#include "database/records/RecordValues.h"
#include "library/AppDatabase.h"
#include "library/ContributorStatements.h"
#include "library/LibraryPictures.h"
#include "library/LibraryLinkRows.h"
#include "library/LibraryRemoval.h"
#include "library/LibraryRows.h"
#include "library/SchemaNames.h"

#include <set>
#include <tuple>

using namespace ZNTDatabaseLib;

namespace {

const QString kContributorsName = QStringLiteral("name");

// The contributors of one book in one role, in the book's list order.
QString contributorsOfBook(const QString& selected)
{
    // The role binds before the book id, so callers pass {role, bookID} in that order. DISTINCT
    // works on whatever is selected: with "c.name" two contributors of the same name become one
    // entry, while with "c.*" both stay, because their rows differ by id.
    return QStringLiteral("SELECT DISTINCT %1 from contributor C,resource_contributor_link L WHERE "
                          "c.id=l.contributorID AND l.role=? AND l.resourceID=? "
                          "ORDER BY l.contributorIndexInList ASC")
        .arg(selected);
}

// A null row gives an empty string instead of being skipped, so the names keep the count and
// positions of the rows.
QStringList namesOf(const ZNTDBStorableList& rows)
{
    QStringList names;
    for (const ZNTDBStorableRef& row : rows)
        names.append(row ? RecordValues::text(row->data().value(kContributorsName)) : QString());
    return names;
}

} // namespace

QStringList LibraryContributors::listOfAuthors(const QString& filter)
{
    return p_contributors(QString(AppBookContributor::kRoleAuthor), filter);
}

QStringList LibraryContributors::listOfPublisher(const QString& filter)
{
    return p_contributors(QString(AppBookContributor::kRolePublisher), filter);
}

QStringList LibraryContributors::p_contributors(const QString& role, const QString& filter)
{
    // A library that is not open answers an empty list here, before a statement is built. The
    // select goes straight to the SQLite connection because the loop below reads raw column bytes,
    // not entities.
    const SQLiteConnectionRef connection = mLibrary.isValid() ? mLibrary.connection().sqlite() : nullptr;
    if (!connection)
        return QStringList();
    // Each contributor linked in the role once, by the bytes of its sort name
    // (then of its name, so that equal rows meet): a probe of the links' index
    // per contributor and no collation in SQLite's sorter, both of which cost
    // tens of seconds in a library of a million books. Rows of the same name
    // and sort are one entry; the order shown is finished in memory.
    const SQLiteRecordSetRef found = connection->select(
        ContributorStatements::eachLinkedInRole(QStringLiteral("c.name,c.sort,") + ContributorStatements::sortName(),
                                                !filter.isEmpty(), ContributorStatements::Order::NearlyShown)
            + QStringLiteral(",c.name ASC"),
        ContributorStatements::byRoleValues(role, filter));
    // names and sortNames grow together, one entry each per row kept, so a position in one is
    // valid in the other; the final ordering relies on that.
    QStringList names;
    std::vector<QString> sortNames;
    // Duplicates are looked for only within a run of rows sharing one sort name. That is enough
    // because the query delivers such rows next to each other, and it keeps the set small: it
    // never holds more than one run. A change to the statement's order would let duplicates
    // through.
    QByteArray runSortName;
    bool runStarted = false;
    // (name is NULL, name, sort is NULL, sort) of the rows seen under runSortName.
    std::set<std::tuple<bool, QByteArray, bool, QByteArray>> runRows;
    for (; found && !found->atEnd(); found->moveNext()) {
        SQLiteRecordSet::Raw values[3];
        if (!found->rawRow(values, 3))
            continue;
        const QByteArray sortName = values[2].bytes.toByteArray();
        if (!runStarted || sortName != runSortName) {
            runStarted = true;
            runSortName = sortName;
            runRows.clear();
        }
        const QByteArray name = values[0].bytes.toByteArray();
        // The NULL flags keep a missing value apart from an empty or equal one. Take three rows
        // with the sort name "Lee": name "Lee" with sort NULL, the same again, then name "Lee"
        // with sort "Lee". The second is dropped and the third is kept, so "Lee" is listed twice.
        if (!runRows.emplace(values[0].kind == SQLiteRecordSet::Raw::Null, name,
                             values[1].kind == SQLiteRecordSet::Raw::Null, values[1].bytes.toByteArray())
                 .second)
            continue;
        names.append(QString::fromUtf8(name));
        // When name and sort name have the same bytes, the string just appended is shared instead
        // of decoding them a second time. This has to follow the append, since names.last() must
        // be this row's name.
        sortNames.push_back(values[2].bytes == values[0].bytes ? names.last() : QString::fromUtf8(sortName));
    }
    // Checked after the loop too, because a read that fails part way also ends it. A partial list
    // is never returned, so an empty answer can mean either no contributors or a failed query.
    if (!found || found->errorCode() != 0)
        return QStringList();
    QStringList shown;
    shown.reserve(names.size());
    // The order comes back as positions, not strings: for the positions 1, 0, 2 the names b, a, c
    // are shown as a, b, c.
    for (const qsizetype at : TextCollation::order(sortNames))
        shown.append(names[at]);
    return shown;
}

QStringList LibraryContributors::p_contributors(const QString& role, qint64 bookID)
{
    if (bookID <= 0)
        return QStringList();
    return namesOf(mLibrary.connection().fetch(contributorsOfBook(QStringLiteral("c.name")), {role, bookID}));
}

QList<AppBookContributorRef> LibraryContributors::p_contributors(qint64 bookID, const QString& role, BookDetails details)
{
    if (bookID <= 0)
        return QList<AppBookContributorRef>();
    return p_contributorFromStorable(mLibrary.connection().fetch(contributorsOfBook(QStringLiteral("c.*")), {role, bookID}), role,
                                     details);
}

QList<AppBookContributorRef> LibraryContributors::listOfContributors(const QString& role, const QString& filter,
                                                             BookDetails details)
{
    // The flag and the bound values both come from the same filter: one picks the form of the
    // statement, the other supplies its values, so they have to change together.
    return p_contributorFromStorable(mLibrary.connection().fetch(ContributorStatements::eachLinkedInRole(QStringLiteral("c.*"),
                                                                                   !filter.isEmpty()),
                                           ContributorStatements::byRoleValues(role, filter)),
                                     role, details);
}

QList<AppBookContributorRef> LibraryContributors::listOfContributorsForBook(const AppBookRef& book, const QString& role,
                                                                    BookDetails details)
{
    if (!book || !book->existsInDB() || role.isEmpty())
        return QList<AppBookContributorRef>();
    return p_contributors(book->resource()->id(), role, details);
}

AppBookContributorRef LibraryContributors::contributorByID(qint64 contributorID, const QString& role)
{
    // An id without a row reaches the conversion as a null row and comes back as nullptr.
    return p_contributorFromStorable(LibraryRows(mLibrary).entityByID(contributorID, DBContributor::kTable), role,
                                     BookDetail::Picture);
}

// Wraps a copy of the row's data in a new record, then fills in what lives in other tables.
// Description and location are each looked up separately for every row, and so is the picture when
// asked for: three rows with pictures take nine such lookups, which is worth remembering for long
// lists.
AppBookContributorRef LibraryContributors::p_contributorFromStorable(const ZNTDBStorableRef& row, const QString& role,
                                                             BookDetails details)
{
    if (!row)
        return nullptr;
    auto record = std::make_shared<DBContributor>(row->data());
    auto contributor = std::make_shared<AppBookContributor>(record);
    contributor->role = role;
    record->setOwner(LibraryRows(mLibrary).owner());
    if (details.testFlag(BookDetail::Picture))
        contributor->setImage(mLibrary.imageByID(record->pictureID()));
    contributor->description = p_getDescription(record->descriptionID());
    contributor->setLocation(LibraryRows(mLibrary).location(record->locationID()));
    return contributor;
}

QList<AppBookContributorRef> LibraryContributors::p_contributorFromStorable(const ZNTDBStorableList& rows,
                                                                    const QString& role, BookDetails details)
{
    QList<AppBookContributorRef> contributors;
    for (const ZNTDBStorableRef& row : rows) {
        // Null rows are left out, so the result can be shorter than the rows given.
        if (AppBookContributorRef contributor = p_contributorFromStorable(row, role, details))
            contributors.append(contributor);
    }
    return contributors;
}

QString LibraryContributors::p_getDescription(qint64 annotationID)
{
    const ZNTDBStorableRef row =
        LibraryRows(mLibrary).entityByID(annotationID, DBAnnotations::kTable, {QStringLiteral("content")});
    return row ? RecordValues::text(row->data().value(QStringLiteral("content"))) : QString();
}

// The records, with their description, picture and location.

namespace {


} // namespace

// What a contributor write may change in the objects: given back when the
// write is undone.
void LibraryContributors::pp_keepIds(LibraryConnection::IdSnapshot& ids, const AppBookContributor& contributor)
{
    // Has to run before the write touches the objects. Only ids are kept, not names or texts, so a
    // write that starts setting another column on the record needs that column listed here too. A
    // contributor without a record or location is fine: keep passes over a null one.
    ids.keep(contributor.contributor(),
             {DBObjectCore::kColumnId, DBContributor::kColumnDescriptionID, DBContributor::kColumnPictureID,
              DBContributor::kColumnLocationID});
    ids.keep(contributor.location(), {DBObjectCore::kColumnId});
}

bool LibraryContributors::contributorImageSet(const AppBookContributorRef& contributor)
{
    if (!mLibrary.isValid())
        return false;
    if (!contributor || !contributor->contributor())
        return true;
    const DBContributorRef record = contributor->contributor();
    qint64 pictureID = record->pictureID();
    // pictureID goes in as the current id and comes out as the id of the row written. On failure
    // the record is left as it was.
    if (!LibraryPictures(mLibrary).pp_storeOwnerPicture(contributor->image(), record->name(), pictureID))
        return false;
    record->setPictureID(pictureID);
    return true;
}

bool LibraryContributors::updateContributors(const AppBookContributorRef& contributor)
{
    if (!mLibrary.isValid() || !contributor || !contributor->isValid())
        return false;
    LibraryConnection::IdSnapshot ids;
    pp_keepIds(ids, *contributor);
    // The write runs only during this call and may capture by reference. The undo may run after it
    // has returned, when a frame of the caller's is rolled back, so it carries its own copy of the
    // snapshot.
    return mLibrary.connection().inOneFrame(
        [&] { return contributor->existsInDB() ? p_setContributor(contributor) : p_addContributor(contributor); },
        [ids] { ids.restore(); });
}

QList<AppBookContributorRef> LibraryContributors::updateContributors(QList<AppBookContributorRef>& contributors)
{
    // The list is emptied before the first write, failures included. With A, B, C and a failing B,
    // the answer is C, A and B is in neither list.
    return LibraryConnection::eachFromEnd<AppBookContributorRef>(
        contributors, [this](const AppBookContributorRef& contributor) { return updateContributors(contributor); });
}

// The contributor's row is written last because it stores the ids of its description, picture and
// location rows. A false return part way leaves rows and ids already set; the frame in
// updateContributors takes both back, so this must not be called outside one.
bool LibraryContributors::p_addContributor(const AppBookContributorRef& contributor)
{
    const DBContributorRef record = contributor->contributor();
    if (!record->isStorable())
        return false;                                // no name: nothing is written
    if (!contributor->description.isEmpty()) {
        auto description = std::make_shared<DBAnnotations>(contributor->description,
                                                           QString(DBAnnotations::kRoleDescription));
        if (!mLibrary.insert(description))
            return false;
        // Read straight after its insert: the picture and location stored next may insert rows of
        // their own and replace this value.
        record->setDescriptionID(mLibrary.connection().lastInsertRowID());
    }
    qint64 locationID = record->locationID();
    if (!contributorImageSet(contributor) || !LibraryLinkRows(mLibrary).p_storeLocation(contributor->location(), locationID))
        return false;
    record->setLocationID(locationID);
    if (!mLibrary.insert(record))
        return false;
    record->setId(mLibrary.connection().lastInsertRowID());
    return true;
}

// With description id 7 and a text, row 7 is rewritten if it exists; if it is gone, a new row, say
// 12, is added and the record points to 12. With an empty text row 7 is deleted and the id becomes
// 0. Like p_addContributor, it relies on the caller's frame to undo a failure part way.
bool LibraryContributors::p_setContributor(const AppBookContributorRef& contributor)
{
    const DBContributorRef record = contributor->contributor();
    const qint64 descriptionID = record->descriptionID();
    if (!contributor->description.isEmpty()) {
        auto description = std::make_shared<DBAnnotations>(contributor->description,
                                                           QString(DBAnnotations::kRoleDescription));
        if (LibraryLinkRows(mLibrary).p_rowExists(DBAnnotations::kTable, descriptionID)) {
            description->setId(descriptionID);       // the same row, rewritten
            if (!mLibrary.update(description))
                return false;
        } else {
            if (!mLibrary.insert(description))
                return false;
            record->setDescriptionID(mLibrary.connection().lastInsertRowID());
        }
    } else if (descriptionID > 0) {
        if (!LibraryLinkRows(mLibrary).p_deleteRows(DBAnnotations::kTable, {Pair(SchemaNames::kId, descriptionID)}))
            return false;
        // Cleared so that the update at the end does not store the id of a deleted row.
        record->setDescriptionID(0);
    }
    qint64 locationID = record->locationID();
    if (!LibraryLinkRows(mLibrary).p_storeLocation(contributor->location(), locationID))
        return false;
    record->setLocationID(locationID);
    // Without a picture the stored one stays.
    if (!contributorImageSet(contributor))
        return false;
    // Comes last, since the steps above may have changed the ids this row stores.
    return mLibrary.update(record);
}

bool LibraryContributors::removeContributors(const AppBookContributorRef& contributor)
{
    if (!mLibrary.isValid() || !contributor || !contributor->contributor() || !contributor->existsInDB())
        return false;
    const DBContributorRef record = contributor->contributor();
    // The link and history deletes run after the record itself is removed, so they use this copy
    // of the id.
    const qint64 id = record->id();
    LibraryConnection::IdSnapshot ids;
    pp_keepIds(ids, *contributor);
    const auto owner = record->owner();              // the removal lets go of it
    // The contributor row takes its description, picture and location rows
    // with it (its declared links); the books stay, without this contributor.
    const auto removal = [&] {
        // The first step that fails stops the chain, and the frame then brings back what the
        // earlier ones removed.
        return mLibrary.remove(record)
            && LibraryLinkRows(mLibrary).p_deleteRows(QStringLiteral("resource_contributor_link"),
                                      {Pair(QStringLiteral("contributorID"), id)})
            && LibraryRemoval(mLibrary).pp_removeHistory(DBContributor::kTable, id);
    };
    // The undo holds the record itself, as the snapshot has only a weak reference and would skip a
    // record already gone. If a caller's frame is rolled back after success, it also replaces the
    // zeros set below with the former ids.
    if (!mLibrary.connection().inOneFrame(removal, [ids, record, owner] {
            ids.restore();
            record->setOwner(owner);
        }))
        return false;
    // Nothing of it is stored any more: saving the object again adds it anew.
    record->setId(0);
    // These ids must go as well as the record's own: p_addContributor leaves descriptionID alone
    // when the text is empty, and pictureID when there is no picture, so old values would be
    // stored again and point to removed rows.
    record->setDescriptionID(0);
    record->setPictureID(0);
    record->setLocationID(0);
    if (contributor->location())
        contributor->location()->setId(0);
    return true;
}

QList<AppBookContributorRef> LibraryContributors::removeContributors(const QList<AppBookContributorRef>& contributors)
{
    // Null and invalid entries count as not removed and are missing from the answer. Unlike the
    // list form of updateContributors, this one leaves the caller's list as it is.
    return LibraryConnection::lastFirst<AppBookContributorRef>(contributors, [this](const AppBookContributorRef& item) {
        return item && item->isValid() && removeContributors(item);
    });
}

