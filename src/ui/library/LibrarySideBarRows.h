#pragma once
// What the side bar's sources share (LibrarySideBar.cpp and its
// LibrarySideBar*.cpp parts): its texts, what a row holds and where a
// record's row is, and the row commands. Event-loop thread only; nothing
// here reads the library.

#include "base/ZNTBundledApp.h"
#include "database/records/DBCollection.h"
#include "database/records/DBContributor.h"
#include "model/book/AppBookCollection.h"
#include "model/book/AppBookContributor.h"
#include "core/Variant.h"
#include "ui/controls/ZNTSideBarList.h"
#include "ui/library/LibrarySideBar.h"
#include "ui/shared/AppMenuResources.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <type_traits>

namespace LibrarySideBarRows {

inline ZNTApplicationLib::ZNTBundledApp& sideBarApp()
{
    return ZNTApplicationLib::ZNTBundledApp::shared();
}

inline QString sideBarText(const char* key)
{
    return sideBarApp().localizedString(QString::fromUtf8(key));
}

inline bool sideBarSameText(const QString& a, const char* b)
{
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

inline bool isCollectionEntry(const QVariant& data)
{
    return data.metaType() == QMetaType::fromType<CollectionListEntry>();
}

// Whether a row holds a collection: its entry as read, or the object made of it.
inline bool isCollectionData(const QVariant& data)
{
    if (isCollectionEntry(data))
        return true;
    const auto c = variantObject<AppBookCollection>(data);
    return c && c->collection();
}

// The record id of a collection or contributor held in a row; 0 for anything else.
template <class T>
inline qint64 sideBarRecordIdOf(const QVariant& data)
{
    if constexpr (std::is_same_v<T, AppBookCollection>) {
        if (isCollectionEntry(data))
            return data.value<CollectionListEntry>().id;
        const auto c = variantObject<AppBookCollection>(data);
        return c && c->collection() ? c->collection()->id() : 0;
    } else {
        if (data.metaType() == QMetaType::fromType<LibrarySideBar::ContributorRow>())
            return data.value<LibrarySideBar::ContributorRow>().id;
        const auto c = variantObject<AppBookContributor>(data);
        return c && c->contributor() ? c->contributor()->id() : 0;
    }
}

template <class T>
inline qint64 sideBarRowStandingFor(ZNTSideBarList* list, qint64 id)
{
    if (id == 0)
        return -1;
    for (qint64 row = 0; row < list->rowCount(); ++row)
        if (sideBarRecordIdOf<T>(list->rowUserData(row)) == id)
            return row;
    return -1;
}

inline QString collectionSortKey(const AppBookCollectionRef& c)
{
    const QString sort = c->collection()->sort();
    return sort.isEmpty() ? c->collection()->title() : sort;
}

// The row commands, in menu order; a null text is a separator.
struct SideBarRowCommand {
    QString text;
    QString tag;
};
inline QList<SideBarRowCommand> sideBarRowCommands()
{
    const auto entry = [](const MenuItemRef& item) { return SideBarRowCommand{item->text, item->tag.toString()}; };
    return {
        {sideBarText("Show Summary"), QStringLiteral("info")},
        {sideBarText("Edit"), QStringLiteral("edit")},
        {},
        entry(AppMenuResources::menuFormExport(QVariant())),
        entry(AppMenuResources::menuFormImport(QVariant())),
        {},
        {sideBarText("Delete"), QStringLiteral("del")},
    };
}

} // namespace LibrarySideBarRows
