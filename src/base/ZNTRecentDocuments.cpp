/*
 * Keeps data references in one list, oldest first, and describes it as menu items in the opposite
 * order. Both a live addition and a reload go through add(), so the refusal of duplicates and the
 * trimming to the limit hold for either. The tag made in menuItems() carries the entry itself, and
 * p_MenuItemAction() gets it back from there, so a choice does not depend on a position in a list
 * that may have changed since.
 */
#include "base/ZNTRecentDocuments.h"

#include "core/ToolRunner.h"

#include <QDir>

namespace {

const QString kMaxSize = QStringLiteral("maxSize");
const QString kRecentDocuments = QStringLiteral("recentDocuments");

// Two absent contents count as the same, so add() accepts at most one entry without content. An
// absent content never equals a present one, even one of zero bytes.
bool sameContent(const std::optional<QByteArray>& a, const std::optional<QByteArray>& b)
{
    if (!a || !b)
        return !a && !b;
    return *a == *b; // exact: paths differ by letter case on this system
}

// Detached: the program that opens the file is the user's, kept open as
// long as they like, so it gets no time-out.
bool launchWithDesktop(const FolderItem& file)
{
    return ToolRunner::launchDetached(QStringLiteral("xdg-open"), {file.path()});
}

} // namespace

ZNTRecentDocuments::EntryRef ZNTRecentDocuments::MenuItem::entry() const
{
    return variantObject<ZNTCoreLib::ZNTDataReference>(tag);
}

bool ZNTRecentDocuments::add(const EntryRef& reference)
{
    if (!reference || !reference->isValid())
        return false;
    // The search for a duplicate comes before the trimming, so a refused reference costs the list
    // none of its old entries.
    const std::optional<QByteArray> content = reference->content();
    for (const EntryRef& entry : mList) {
        if (sameContent(entry->content(), content))
            return false;
    }
    // A loop and not a single removal, because setSize() can put the limit below the present
    // length: with 10 entries held and a limit of 3, eight go here and the new one makes three.
    while (!mList.isEmpty() && mList.size() >= mStackSize)
        mList.removeFirst();
    mList.append(reference);
    return true;
}

bool ZNTRecentDocuments::remove(const EntryRef& reference)
{
    if (!reference)
        return false;
    for (qsizetype i = 0; i < mList.size(); ++i) {
        if (mList.at(i)->equal(reference.get())) {
            mList.removeAt(i);
            return true;
        }
    }
    return false;
}

void ZNTRecentDocuments::setSize(qint64 limit)
{
    if (limit > 0)
        mStackSize = limit;
}

Dictionary ZNTRecentDocuments::serialize() const
{
    Dictionary data = Dictionary::create();
    data.setValue(kMaxSize, mStackSize);
    QVariantList entries;
    for (const EntryRef& entry : mList)
        entries.append(entry->serialize().toVariant());
    data.setValue(kRecentDocuments, entries);
    return data;
}

void ZNTRecentDocuments::deserialize(const Dictionary& data)
{
    if (data.isNull())
        return;
    const qint64 limit = data.value(kMaxSize).toLongLong();
    // Set before the entries are read, since add() trims against it: twelve distinct valid entries
    // read into an empty list with a limit of 10 leave the last ten, which are the most recent.
    mStackSize = limit > 0 ? limit : kDefaultSize;
    const QVariant stored = data.value(kRecentDocuments);
    if (stored.metaType().id() != QMetaType::QVariantList)
        return; // none, or something that holds no entries
    for (const QVariant& element : stored.toList()) {
        const Dictionary properties = Dictionary::fromVariant(element);
        if (properties.isNull())
            continue;
        auto reference = std::make_shared<ZNTCoreLib::ZNTDataReference>();
        reference->deserialize(properties);
        add(reference);
    }
}

QList<ZNTRecentDocuments::MenuItem> ZNTRecentDocuments::menuItems()
{
    QList<MenuItem> items;
    for (qsizetype i = mList.size() - 1; i >= 0; --i) {
        MenuItem item;
        item.text = mList.at(i)->label();
        item.tag = objectVariant(mList.at(i));
        items.append(item);
    }
    p_checkForMenuItems(items);
    return items;
}

void ZNTRecentDocuments::p_checkForMenuItems(QList<MenuItem>& items)
{
    for (MenuItem& item : items) {
        const EntryRef entry = item.entry();
        item.enabled = entry && !entry->file().isNull();
    }
    // Titles are compared in this copy because the loop lengthens those in items. With two entries
    // labelled "Notes", the first gets its folder appended, and the second would then find no
    // equal title and stay without one.
    const QList<MenuItem> before = items;
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (!before.at(i).enabled)
            continue;
        bool alike = false;
        for (qsizetype j = 0; j < before.size() && !alike; ++j)
            alike = j != i && before.at(j).enabled
                    && before.at(j).text.compare(before.at(i).text, Qt::CaseInsensitive) == 0;
        if (!alike)
            continue;
        const FolderItem file = items[i].entry()->file();
        // file() is asked again here and may answer differently from the check above, so the item
        // is disabled when there is no folder to show.
        if (file.isNull()) {
            items[i].enabled = false;
            continue;
        }
        items[i].text += QStringLiteral(" (") + QDir::toNativeSeparators(file.parent().path()) + QLatin1Char(')');
    }
}

bool ZNTRecentDocuments::p_MenuItemAction(const QVariant& tag)
{
    const EntryRef entry = variantObject<ZNTCoreLib::ZNTDataReference>(tag);
    if (!entry)
        return false;
    if (itemSelectionHandler && itemSelectionHandler(entry))
        return true;
    const FolderItem file = entry->file();
    if (file.isNull())
        return false;
    return fileLauncher ? fileLauncher(file) : launchWithDesktop(file);
}
