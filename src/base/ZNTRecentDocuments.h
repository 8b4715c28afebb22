#pragma once
// ZNTRecentDocuments: a list of recently used documents with a limit on its
// length (10 unless told otherwise), stored as a property list from one run
// to the next. The application keeps its recent libraries in one.
//
// Entries are data references (ZNTDataReference), the oldest first. Rules
// while entries come in through add() and deserialize():
//  1. no entry is none or invalid (every entry has a kind);
//  2. no two entries have the same content (bytes compared exactly);
//  3. after add() the list holds at most size() entries (the oldest go).
// An entry opened again keeps its place and its label.
//
// Stored form (frozen: the file outlives the program's versions):
//   "maxSize"          integer, the limit
//   "recentDocuments"  array of the entries' own property dictionaries
//                      ("type", "content", "label", ...), oldest first
//
// The menu: menuItems() describes one item per entry, the most recent first;
// the shell turns them into its menu and calls p_MenuItemAction() with the
// item's tag when one is chosen. The list itself draws nothing.
// One thread (the event-loop thread). Nothing here throws; the file
// operations set UnreadableFile (nothing read) and NoFileGiven (no file).

#include "core/ZNTDataReference.h"

#include <QList>
#include <functional>
#include <memory>

class ZNTRecentDocuments : public ZNTCoreLib::ZNTObject {
public:
    using ZNTObject::deserialize;
    using ZNTObject::serialize;
    using EntryRef = std::shared_ptr<ZNTCoreLib::ZNTDataReference>;

    static constexpr qint64 kDefaultSize = 10;

    // One menu item: its title, whether it can be chosen, and its tag (the
    // entry itself, as objectVariant()).
    struct MenuItem {
        QString text;
        bool enabled = true;
        QVariant tag;
        EntryRef entry() const;
    };

    ZNTRecentDocuments() = default;

    const QList<EntryRef>& items() const { return mList; } // the list itself, oldest first
    bool add(const EntryRef& reference);           // false for none, invalid, or a content already held
    bool remove(const EntryRef& reference);        // the first entry equal() to it; false when none is
    qint64 size() const { return mStackSize; }
    void setSize(qint64 limit);                    // ignored unless above zero; removes no entry

    Dictionary serialize() const override;
    // Adds the stored entries after those held, each through add(); the
    // limit is taken first ("maxSize" missing or below 1 gives 10).
    void deserialize(const Dictionary& data) override;

    // One item per entry, the most recent first. An entry whose reference
    // gives no file is disabled; entries with alike labels (letter case
    // ignored) get " (<folder of their file>)" appended.
    QList<MenuItem> menuItems();

    // The action of a chosen item: the handler when it is set and answers
    // true; otherwise the file is handed to the system to open. False when
    // the tag is no entry or it gives no file.
    bool p_MenuItemAction(const QVariant& tag);

    // The owner's reaction to a chosen entry; true when it has handled it.
    std::function<bool(const EntryRef&)> itemSelectionHandler;
    // How a file is handed to the system to open; none: the desktop's opener
    // (xdg-open, found by ToolRunner's rules), started detached with the
    // path as its one argument.
    std::function<bool(const FolderItem&)> fileLauncher;

protected:
    void p_checkForMenuItems(QList<MenuItem>& items);

private:
    QList<EntryRef> mList;
    qint64 mStackSize = kDefaultSize;
};
