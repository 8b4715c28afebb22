#pragma once
// Chooses an entry of the next popup menu that opens, with the keys a person
// presses: Down until the entry is active, then Return. A menu shown with
// exec() runs its own loop, so the keys come from a timer inside that loop;
// the chosen entry then goes every way a real choice goes (the menu's and the
// action's signals, and exec()'s answer). The entry is found by its data as
// text; without it the menu is closed with Escape. The timer gives up after
// about twenty seconds when no menu opens.

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <memory>

inline void chooseInNextMenu(const QString& tag)
{
    auto* timer = new QTimer(qApp);
    timer->setInterval(10);
    auto ticks = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, tag, ticks] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if ((!menu || !menu->isVisible()) && ++*ticks < 2000)
            return;
        timer->stop();
        timer->deleteLater();
        if (!menu)
            return;
        const auto onEntry = [&] { return menu->activeAction() && menu->activeAction()->data().toString() == tag; };
        for (qsizetype step = 0; step <= menu->actions().size() && !onEntry(); ++step)
            QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, onEntry() ? Qt::Key_Return : Qt::Key_Escape);
    });
    timer->start();
}
