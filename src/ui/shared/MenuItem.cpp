#include "ui/shared/MenuItem.h"

#include <QAction>
#include <QMenu>
#include <QPixmap>

namespace {
std::function<void(MenuItem&)> gChooseHandler;
std::function<void(MenuItem&)> gAboutToShowHandler;
} // namespace

MenuItem::~MenuItem()
{
    for (const MenuItemRef& child : mChildren)
        child->mParent = nullptr;
    // The QMenu owns nothing of ours (its actions belong to the children);
    // an action made for a plain entry is ours alone. Each goes later (it
    // may be delivering the event that ends this entry), and reaches this
    // entry no more meanwhile: a menu still shown may be clicked.
    if (mMenu) {
        QObject::disconnect(mMenu, &QMenu::aboutToShow, mMenu, nullptr);
        mMenu->deleteLater();
    } else if (mAction) {
        QObject::disconnect(mAction, &QAction::triggered, mAction, nullptr);
        mAction->deleteLater();
    }
}

MenuItemRef MenuItem::create(const QString& text, const QVariant& tag, const QString& name)
{
    auto item = std::make_shared<MenuItem>();
    item->text = text;
    item->tag = tag;
    item->name = name;
    return item;
}

MenuItemRef MenuItem::separator(const QString& name)
{
    return create(QStringLiteral("-"), QVariant(), name);
}

QString MenuItem::literal(const QString& text)
{
    QString doubled = text;
    return doubled.replace(QLatin1Char('&'), QLatin1String("&&"));
}

QString MenuItem::plainText() const
{
    QString plain;
    plain.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('&') && i + 1 < text.size()) {
            ++i; // "&&" is a literal ampersand; "&x" is the access key x
        }
        plain.append(text.at(i));
    }
    return plain;
}

QKeySequence MenuItem::keySequence() const
{
    return keySequenceFor(shortcut);
}

QKeySequence MenuItem::keySequenceFor(const QString& shortcut)
{
    if (shortcut.isEmpty())
        return {};
    // The key is what follows the last "+" that joins (a key of "+" itself
    // would end in "++").
    const qsizetype join = shortcut.endsWith(QLatin1String("++")) ? shortcut.size() - 2
                                                                  : shortcut.lastIndexOf(QLatin1Char('+'));
    const QString keyText = join < 0 ? shortcut : shortcut.mid(join + 1);
    const QStringList modifiers = join < 0 ? QStringList() : shortcut.left(join).split(QLatin1Char('+'));
    Qt::KeyboardModifiers mods;
    for (const QString& modifier : modifiers) {
        if (modifier.compare(QLatin1String("Cmd"), Qt::CaseInsensitive) == 0
            || modifier.compare(QLatin1String("Ctrl"), Qt::CaseInsensitive) == 0)
            mods |= Qt::ControlModifier;
        else if (modifier.compare(QLatin1String("Shift"), Qt::CaseInsensitive) == 0)
            mods |= Qt::ShiftModifier;
        else if (modifier.compare(QLatin1String("Option"), Qt::CaseInsensitive) == 0
                 || modifier.compare(QLatin1String("Alt"), Qt::CaseInsensitive) == 0)
            mods |= Qt::AltModifier;
        else
            return {}; // an unknown modifier: no shortcut rather than a wrong one
    }
    const QKeySequence key = QKeySequence::fromString(keyText, QKeySequence::PortableText);
    if (key.count() != 1)
        return {};
    return QKeySequence(QKeyCombination(mods | key[0].keyboardModifiers(), key[0].key()));
}

MenuItemRef MenuItem::child(qsizetype index) const
{
    return index >= 0 && index < mChildren.size() ? mChildren.at(index) : MenuItemRef();
}

void MenuItem::append(const MenuItemRef& item)
{
    insert(mChildren.size(), item);
}

void MenuItem::insert(qsizetype index, const MenuItemRef& item)
{
    if (!item || item.get() == this)
        return;
    if (item->mParent) {
        MenuItem* old = item->mParent;
        old->mChildren.removeOne(item);
    }
    item->mParent = this;
    mChildren.insert(qBound<qsizetype>(0, index, mChildren.size()), item);
    submenu = true;
}

void MenuItem::removeAt(qsizetype index)
{
    if (index < 0 || index >= mChildren.size())
        return;
    mChildren.at(index)->mParent = nullptr;
    mChildren.removeAt(index);
}

void MenuItem::removeAll()
{
    while (!mChildren.isEmpty())
        removeAt(mChildren.size() - 1);
}

MenuItemRef MenuItem::find(const QString& entryName) const
{
    for (const MenuItemRef& child : mChildren) {
        if (child->name.compare(entryName, Qt::CaseInsensitive) == 0)
            return child;
        if (MenuItemRef found = child->find(entryName))
            return found;
    }
    return {};
}

QList<MenuItemRef> MenuItem::allEntries() const
{
    QList<MenuItemRef> all;
    for (const MenuItemRef& child : mChildren) {
        all.append(child);
        all.append(child->allEntries());
    }
    return all;
}

QAction* MenuItem::action()
{
    if (submenu)
        return menu()->menuAction();
    if (!mAction) {
        mAction = new QAction();
        mAction->setSeparator(isSeparator());
        // The entry outlives none of its actions' triggers: an entry going
        // away deletes its action first.
        QObject::connect(mAction, &QAction::triggered, mAction, [this] {
            if (gChooseHandler)
                gChooseHandler(*this);
        });
        sync();
    }
    return mAction;
}

QMenu* MenuItem::menu()
{
    if (!mMenu) {
        submenu = true;
        mMenu = new QMenu();
        QObject::connect(mMenu, &QMenu::aboutToShow, mMenu, [this] {
            if (gAboutToShowHandler)
                gAboutToShowHandler(*this);
            rebuildMenu();
        });
        sync();
        rebuildMenu();
    }
    return mMenu;
}

void MenuItem::sync()
{
    QAction* target = mMenu ? mMenu->menuAction() : mAction;
    if (!target)
        return;
    if (mMenu)
        mMenu->setTitle(text);
    // A separator's "-" is its kind, not a caption: styles draw a separator
    // with text as a titled section.
    target->setText(isSeparator() ? QString() : text);
    target->setVisible(visible);
    target->setEnabled(enabled);
    if (!isSeparator() && !submenu) {
        target->setShortcut(keySequence());
        target->setCheckable(checked);
        target->setChecked(checked);
    }
    target->setIcon(icon.isNull() ? QIcon() : QIcon(QPixmap::fromImage(icon)));
}

void MenuItem::rebuildMenu()
{
    if (!mMenu)
        return;
    mMenu->clear();
    for (const MenuItemRef& child : mChildren) {
        QAction* childAction = child->action();
        child->sync();
        mMenu->addAction(childAction);
    }
}

void MenuItem::setChooseHandler(std::function<void(MenuItem&)> handler)
{
    gChooseHandler = std::move(handler);
}

void MenuItem::setAboutToShowHandler(std::function<void(MenuItem&)> handler)
{
    gAboutToShowHandler = std::move(handler);
}
