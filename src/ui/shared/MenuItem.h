#pragma once
// MenuItem: one entry of the program's menu model: the main menu bar, its
// run-time submenus and the context menus that views build from the shared
// builders (AppMenuResources). The model is plain data (name, text, tag,
// icon, shortcut, enabled, checked, children, action handler); the Qt side
// (a QAction per entry, a QMenu per entry with children) is made on first
// show and follows the model each time it is shown (sync()), so builders and
// their tests need no widgets.
//
// Rules:
//  1. A text of "-" makes a separator: it has no shortcut and is never chosen.
//  2. An "&" marks the access key and is not part of the text's key
//     (plainText()).
//  3. A shortcut is kept in the menu facility's text form ("Cmd+Shift+A");
//     keySequence() maps Cmd to Ctrl and Option to Alt, keeping key and
//     modifiers.
//  4. Children belong to their parent (shared_ptr); a child has one parent.
//  5. find() searches the whole tree below an item, depth first, in order.
//
// Event-loop thread only.

#include <QImage>
#include <QKeySequence>
#include <QList>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

class QAction;
class QMenu;

class MenuItem;
using MenuItemRef = std::shared_ptr<MenuItem>;

class MenuItem : public std::enable_shared_from_this<MenuItem> {
public:
    MenuItem() = default;
    ~MenuItem();
    MenuItem(const MenuItem&) = delete;
    MenuItem& operator=(const MenuItem&) = delete;

    static MenuItemRef create(const QString& text, const QVariant& tag = QVariant(), const QString& name = QString());
    static MenuItemRef separator(const QString& name = QString());

    QString name;
    QString text;
    QVariant tag;                                // a command key, a pair, an object, or none
    QImage icon;                                 // null: no icon
    QString shortcut;                            // text form; empty: none
    bool enabled = true;
    bool checked = false;
    bool visible = true;
    // Heads a submenu (set by append(); a head built without entries sets it).
    bool submenu = false;
    // Runs when the entry is chosen, before any name-bound handler; true when
    // it has handled the choice.
    std::function<bool(MenuItem&)> actionHandler;

    bool isSeparator() const { return text == QLatin1String("-"); }
    QString plainText() const;                   // the text without its access-key "&"
    // text (a title, a name: data, not a caption) as an entry's text that
    // shows it as written: each "&" doubled, so none is taken for an access key.
    static QString literal(const QString& text);
    QKeySequence keySequence() const;            // rule 3
    static QKeySequence keySequenceFor(const QString& shortcut);

    const QList<MenuItemRef>& children() const { return mChildren; }
    qsizetype count() const { return mChildren.size(); }
    MenuItemRef child(qsizetype index) const;    // none out of range
    void append(const MenuItemRef& item);
    void insert(qsizetype index, const MenuItemRef& item);
    void removeAt(qsizetype index);
    void removeAll();
    MenuItem* parent() const { return mParent; }
    // The entry named name (exact spelling, letter case ignored) below this one, at any depth.
    MenuItemRef find(const QString& entryName) const;
    // Every entry below this one, depth first, in order.
    QList<MenuItemRef> allEntries() const;

    // --- Qt side, made on first use
    QAction* action();                           // the one action of the entry, shared by every bar
    QMenu* menu();                               // the entry's menu (entries with children, and menus)
    void sync();                                 // the action follows text, icon, shortcut, states
    // Told when the entry is chosen through its action (set by the menu bar view).
    static void setChooseHandler(std::function<void(MenuItem&)> handler);
    // Told before the entry's menu is shown (set by the menu bar view).
    static void setAboutToShowHandler(std::function<void(MenuItem&)> handler);
    // Refills menu() from the children (rebuilt each time it is shown).
    void rebuildMenu();

private:
    QList<MenuItemRef> mChildren;
    MenuItem* mParent = nullptr;
    QAction* mAction = nullptr;                  // owned (deleted with the entry)
    QMenu* mMenu = nullptr;                      // owned; parentless, shown from any window
};
