// AppDatabase: contributor records (authors and publishers), with their
// description, picture and location.
#include "library/AppDatabase.h"

#include "database/records/DBAnnotations.h"
#include "database/records/DBContributor.h"
#include "database/records/DBLocation.h"

using namespace ZNTDatabaseLib;

namespace {

const QString kId = QStringLiteral("id");

} // namespace

// What a contributor write may change in the objects: given back when the
// write is undone.
void AppDatabase::pp_keepIds(IdSnapshot& ids, const AppBookContributor& contributor)
{
    // These are the ids that the write steps set on the record as rows are made or dropped. The
    // location object is kept separately below, since pp_storeLocation gives it an id of its own.
    ids.keep(contributor.contributor(),
             {DBObjectCore::kColumnId, DBContributor::kColumnDescriptionID, DBContributor::kColumnPictureID,
              DBContributor::kColumnLocationID});
    ids.keep(contributor.location(), {DBObjectCore::kColumnId});
}

// Stores the picture row but changes the contributor only in memory: the new pictureID reaches the
// database when the caller then inserts or updates the record. A missing contributor or image
// counts as success, because there is nothing to store.
bool AppDatabase::contributorImageSet(const AppBookContributorRef& contributor)
{
    if (!isValid())
        return false;
    if (!contributor || !contributor->contributor())
        return true;
    const DBContributorRef record = contributor->contributor();
    qint64 pictureID = record->pictureID();
    if (!pp_storeOwnerPicture(contributor->image(), record->name(), pictureID))
        return false;
    record->setPictureID(pictureID);
    return true;
}

bool AppDatabase::updateContributors(const AppBookContributorRef& contributor)
{
    if (!isValid() || !contributor || !contributor->isValid())
        return false;
    IdSnapshot ids;
    // The ids must be kept before the frame starts. If the description is inserted and the
    // location then fails, the rollback removes the description row, and descriptionID would
    // otherwise go on naming it.
    pp_keepIds(ids, *contributor);
    return pp_inOneFrame(
        [&] { return contributor->existsInDB() ? p_setContributor(contributor) : p_addContributor(contributor); },
        [&] { ids.restore(); });
}

QList<AppBookContributorRef> AppDatabase::updateContributors(QList<AppBookContributorRef>& contributors)
{
    return pp_eachFromEnd<AppBookContributorRef>(
        contributors, [this](const AppBookContributorRef& contributor) { return updateContributors(contributor); });
}

// The description, picture and location are written before the contributor, since its row holds
// their ids. Runs inside the frame of updateContributors, which undoes the earlier rows when a
// later step fails.
bool AppDatabase::p_addContributor(const AppBookContributorRef& contributor)
{
    const DBContributorRef record = contributor->contributor();
    if (!record->isStorable())
        return false;                                // no name: nothing is written
    if (!contributor->description.isEmpty()) {
        auto description = std::make_shared<DBAnnotations>(contributor->description,
                                                           QString(DBAnnotations::kRoleDescription));
        if (!insert(description))
            return false;
        // Read right after the insert: storing the picture or the location may insert rows too,
        // and would replace this value.
        record->setDescriptionID(lastInsertRowID());
    }
    qint64 locationID = record->locationID();
    if (!contributorImageSet(contributor) || !pp_storeLocation(contributor->location(), locationID))
        return false;
    record->setLocationID(locationID);
    if (!insert(record))
        return false;
    record->setId(lastInsertRowID());
    return true;
}

// The description has three cases. With descriptionID 7 and its row present, row 7 is rewritten
// and the id stays; if that row is gone, a new one is inserted and its id, say 31, is taken over;
// with an empty text, row 7 is deleted and the id becomes 0. The contributor row is updated last,
// so that it carries the final ids.
bool AppDatabase::p_setContributor(const AppBookContributorRef& contributor)
{
    const DBContributorRef record = contributor->contributor();
    const qint64 descriptionID = record->descriptionID();
    if (!contributor->description.isEmpty()) {
        auto description = std::make_shared<DBAnnotations>(contributor->description,
                                                           QString(DBAnnotations::kRoleDescription));
        if (pp_rowExists(DBAnnotations::kTable, descriptionID)) {
            description->setId(descriptionID);       // the same row, rewritten
            if (!update(description))
                return false;
        } else {
            if (!insert(description))
                return false;
            record->setDescriptionID(lastInsertRowID());
        }
    } else if (descriptionID > 0) {
        if (!pp_deleteRows(DBAnnotations::kTable, {Pair(kId, descriptionID)}))
            return false;
        record->setDescriptionID(0);
    }
    qint64 locationID = record->locationID();
    if (!pp_storeLocation(contributor->location(), locationID))
        return false;
    record->setLocationID(locationID);
    // Without a picture the stored one stays.
    if (!contributorImageSet(contributor))
        return false;
    return update(record);
}

// Removes the stored rows but leaves the name, description text, picture and location in the
// object, so it can be saved again as a new contributor.
bool AppDatabase::removeContributors(const AppBookContributorRef& contributor)
{
    if (!isValid() || !contributor || !contributor->contributor() || !contributor->existsInDB())
        return false;
    const DBContributorRef record = contributor->contributor();
    // The deletions after remove(record) use this copy, so they do not depend on what the removal
    // leaves in the record.
    const qint64 id = record->id();
    IdSnapshot ids;
    pp_keepIds(ids, *contributor);
    const auto owner = record->owner();              // the removal lets go of it
    // The contributor row takes its description, picture and location rows
    // with it (its declared links); the books stay, without this contributor.
    const auto removal = [&] {
        // The links are matched by contributor alone, so those in every role go. The first step
        // that fails stops the chain and the frame is undone.
        return remove(record)
            && pp_deleteRows(QStringLiteral("resource_contributor_link"), {Pair(QStringLiteral("contributorID"), id)})
            && pp_removeHistory(DBContributor::kTable, id);
    };
    if (!pp_inOneFrame(removal, [&] {
            ids.restore();
            record->setOwner(owner);
        }))
        return false;
    // Nothing of it is stored any more: saving the object again adds it anew.
    record->setId(0);
    // A kept id would be acted on by the next save: with locationID still 12, pp_storeLocation
    // would write over or delete whatever row 12 holds by then. Cleared only once the removal has
    // succeeded; after a failure the ids are restored instead.
    record->setDescriptionID(0);
    record->setPictureID(0);
    record->setLocationID(0);
    if (contributor->location())
        contributor->location()->setId(0);
    return true;
}

QList<AppBookContributorRef> AppDatabase::removeContributors(const QList<AppBookContributorRef>& contributors)
{
    return pp_lastFirst<AppBookContributorRef>(contributors, [this](const AppBookContributorRef& item) { return item && item->isValid() && removeContributors(item); });
}
