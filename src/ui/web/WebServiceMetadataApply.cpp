// What the web metadata results panel takes over into its active target:
// a found record, a merge of the selected ones, their identifiers, a found
// picture, a found contributor or collection.
#include "ui/web/WebServiceMetadataView.h"

#include "core/Pair.h"
#include "core/Variant.h"
#include "core/gui/ZNTTextData.h"
#include "database/records/DBCollection.h"
#include "database/records/DBContributor.h"
#include "model/book/AppBook.h"
#include "model/book/AppBookCollection.h"
#include "model/book/AppBookContributor.h"
#include "model/book/AppBookCover.h"
#include "model/book/AppModelEnvironment.h"
#include "ui/controls/ZNTShelfView.h"
#include "ui/shared/FoundRecordRule.h"
#include "ui/web/WebResultsList.h"

#include <QSet>

namespace {

// The objects of the selected rows, first to last, that are of class T.
template <class T>
QList<std::shared_ptr<T>> selectedObjects(const WebResultsList* list)
{
    QList<std::shared_ptr<T>> objects;
    for (const qint64 row : list->selectedRows())
        if (const auto object = variantObject<T>(list->itemAt(row)))
            objects.append(object);
    return objects;
}

// A description as plain text: a stored RTF one loses its markup first.
QString plainDescription(const QString& stored)
{
    return ZNTTextData::textToPlainText(stored).trimmed();
}

// Descriptions joined with a blank line, the empty ones left out.
QString joinedDescriptions(const QStringList& stored)
{
    QStringList texts;
    for (const QString& text : stored)
        if (const QString plain = plainDescription(text); !plain.isEmpty())
            texts.append(plain);
    return texts.join(QStringLiteral("\n\n"));
}

} // namespace

void WebServiceMetadataView::ListResults_DoubleClick()
{
    const qint64 index = mListResults->activeItemIndex();
    if (index >= 0)
        pp_updateMetadata(mListResults->itemAt(index));
}

void WebServiceMetadataView::ListCovers_DoubleClick(const ZNTViewableItemRef& item)
{
    pp_updateTargetImage(std::dynamic_pointer_cast<AppBookCover>(item));
}

void WebServiceMetadataView::pp_updateMetadata(const QVariant& item)
{
    if (const auto record = variantObject<ZNTEBookLib::ZNTEBook>(item)) {
        if (!mmIsBuyingData)                         // store offers are only shown
            pp_updateBookData(record);
    } else if (variantObject<AppBookContributor>(item)) {
        pp_updateContributorData(item);
    } else if (variantObject<AppBookCollection>(item)) {
        pp_updateCollectionData(item);
    }
}

void WebServiceMetadataView::pp_updateBookData(const ZNTEBookLib::ZNTEBookRef& found)
{
    const auto book = variantObject<AppBook>(mmActiveTarget);
    const ZNTEBookLib::ZNTEBookRef target = book ? book->book() : nullptr;
    if (!target || !found) {
        p_close();
        return;
    }
    // Found values fill and replace; an empty one never erases what the book holds.
    FoundRecordRule::applyTo(*target, *found);

    // A modal panel stays open for another choice.
    pp_announceTargetChanged(QStringLiteral("changedBooks"), false);
}

void WebServiceMetadataView::pp_updateBookDataWithSelection()
{
    const QList<ZNTEBookLib::ZNTEBookRef> selected = selectedObjects<ZNTEBookLib::ZNTEBook>(mListResults);
    if (selected.isEmpty())
        return;
    if (selected.size() == 1) {
        pp_updateBookData(selected.first());
        return;
    }
    // Merged into a copy: the rows keep what was found.
    auto merged = std::make_shared<ZNTEBookLib::ZNTEBook>(*selected.first());
    for (qsizetype i = 1; i < selected.size(); ++i)
        merged->merge(*selected.at(i));
    pp_updateBookData(merged);
}

void WebServiceMetadataView::pp_updateIdentifiersWithSelection()
{
    if (mListResults->selectedCount() <= 0)
        return;
    QList<Pair> identifiers;
    for (const ZNTEBookLib::ZNTEBookRef& record : selectedObjects<ZNTEBookLib::ZNTEBook>(mListResults))
        identifiers = FoundRecordRule::mergedIdentifiers(identifiers, record->identifiers());
    if (!identifiers.isEmpty()) {
        QVariantList pairs;
        for (const Pair& identifier : identifiers)
            pairs.append(identifier.toVariant());
        pp_post(QStringLiteral("bookidchanged"), mmActiveTarget, pairs);
    }
    p_close();
}

void WebServiceMetadataView::pp_updateTargetImage(const std::shared_ptr<AppBookCover>& cover)
{
    QString name;
    if (variantObject<AppBook>(mmActiveTarget))
        name = QStringLiteral("changedcover");
    else if (variantObject<AppBookCollection>(mmActiveTarget))
        name = QStringLiteral("changedcollectioncover");
    else if (variantObject<AppBookContributor>(mmActiveTarget))
        name = QStringLiteral("contributorimageChanged");
    if (!name.isEmpty() && cover)
        pp_post(name, mmActiveTarget, cover->cover());
    p_close();
}

void WebServiceMetadataView::pp_announceTargetChanged(const QString& name, bool thenClose)
{
    if (!pp_inModalWindow())
        p_close();                                   // an embedded panel is gone before the listeners run
    pp_post(name, mmActiveTarget, QVariant());
    if (thenClose)
        p_close();                                   // a modal one closes after them
}

// ---- Contributors and collections

void WebServiceMetadataView::pp_updateContributorData(const QVariant& item)
{
    const auto target = variantObject<AppBookContributor>(mmActiveTarget);
    const auto found = variantObject<AppBookContributor>(item);
    const DBContributorRef targetRecord = target ? target->contributor() : nullptr;
    const DBContributorRef foundRecord = found ? found->contributor() : nullptr;
    if (!targetRecord || !foundRecord) {
        p_close();                                   // nothing changed, nothing told
        return;
    }
    // Worked out first, then taken over at once. The role is the target's
    // own: a publisher found as an author stays a publisher.
    const QString description = found->description.isEmpty() ? target->description : found->description;
    const QString name = foundRecord->name();
    const QString sort = foundRecord->sort();
    const DBLocationRef location = found->location() ? found->location() : target->location();

    target->description = description;
    if (!name.isEmpty()) {
        targetRecord->setName(name);                 // derives a sort name
        if (!sort.isEmpty())
            targetRecord->setSort(sort);
    }
    target->setLocation(location);
    pp_announceTargetChanged(QStringLiteral("contributorChanged"));
}

void WebServiceMetadataView::pp_updateCollectionData(const QVariant& item)
{
    const auto target = variantObject<AppBookCollection>(mmActiveTarget);
    const auto found = variantObject<AppBookCollection>(item);
    const DBCollectionRef targetRecord = target ? target->collection() : nullptr;
    const DBCollectionRef foundRecord = found ? found->collection() : nullptr;
    if (!targetRecord || !foundRecord) {
        p_close();
        return;
    }
    const QImage image = found->image().isNull() ? target->image() : found->image();
    const QString title = foundRecord->title();
    const QString sort = foundRecord->sort();
    const QString description = found->description().isEmpty() ? target->description() : found->description();
    const QString periodicity = foundRecord->accrualPeriodicity();
    const QString policy = foundRecord->accrualPolicy();
    const double rating = foundRecord->rating();
    const AppBookCollection::AnnotationList notes = found->notes().isEmpty() ? target->notes() : found->notes();
    const DBLocationRef location = found->location() ? found->location() : target->location();

    target->setImage(image);
    if (!title.isEmpty()) {
        targetRecord->setTitle(title);
        if (!sort.isEmpty())
            targetRecord->setSort(sort);
    }
    target->setDescription(description);
    if (!periodicity.isEmpty())
        targetRecord->setAccrualPeriodicity(periodicity);
    if (!policy.isEmpty())
        targetRecord->setAccrualPolicy(policy);
    if (rating > 0)
        targetRecord->setRating(rating);
    target->setNotes(notes);
    target->setLocation(location);
    pp_announceTargetChanged(QStringLiteral("collectionChanged"));
}

void WebServiceMetadataView::pp_updateContributorDataWithSelection()
{
    const QList<AppBookContributorRef> selected = selectedObjects<AppBookContributor>(mListResults);
    if (selected.isEmpty())
        return;
    // A merged copy: the first row's name, sort name and source; the first
    // web location found; every description.
    const AppBookContributorRef first = selected.first();
    if (!first->contributor())
        return;
    auto record = std::dynamic_pointer_cast<DBContributor>(first->contributor()->clone());
    if (!record)                                     // a record that is not valid has no clone
        record = std::make_shared<DBContributor>(first->contributor()->name());
    auto merged = std::make_shared<AppBookContributor>(record);
    merged->metadataSourceType = first->metadataSourceType;
    QStringList descriptions;
    for (const AppBookContributorRef& contributor : selected) {
        descriptions.append(contributor->description);
        if (!merged->location())
            merged->setLocation(contributor->location());
    }
    merged->description = selected.size() == 1 ? first->description : joinedDescriptions(descriptions);
    pp_updateContributorData(objectVariant(merged));
}

void WebServiceMetadataView::pp_updateCollectionDataWithSelection()
{
    const QList<AppBookCollectionRef> selected = selectedObjects<AppBookCollection>(mListResults);
    if (selected.isEmpty())
        return;
    const AppBookCollectionRef first = selected.first();
    if (!first->collection())
        return;
    // A merged copy: the first row's picture, title, sort title and rating;
    // the first periodicity, policy and web location found; every
    // description and every note.
    auto record = std::dynamic_pointer_cast<DBCollection>(first->collection()->clone());
    if (!record)
        record = std::make_shared<DBCollection>(first->collection()->title());
    auto merged = std::make_shared<AppBookCollection>(record);
    merged->setImage(first->image());
    merged->metadataSourceType = first->metadataSourceType;
    QStringList descriptions;
    AppBookCollection::AnnotationList notes;
    for (const AppBookCollectionRef& collection : selected) {
        descriptions.append(collection->description());
        notes.append(collection->notes());
        if (!merged->location())
            merged->setLocation(collection->location());
        const DBCollectionRef record = collection->collection();
        if (!record)
            continue;
        if (merged->collection()->accrualPeriodicity().isEmpty())
            merged->collection()->setAccrualPeriodicity(record->accrualPeriodicity());
        if (merged->collection()->accrualPolicy().isEmpty())
            merged->collection()->setAccrualPolicy(record->accrualPolicy());
    }
    merged->setDescription(selected.size() == 1 ? first->description() : joinedDescriptions(descriptions));
    merged->setNotes(notes);
    pp_updateCollectionData(objectVariant(merged));
}
