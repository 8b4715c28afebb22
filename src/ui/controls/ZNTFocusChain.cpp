#include "ui/controls/ZNTFocusChain.h"

#include <QList>
#include <QWidget>

namespace ZNTFocusChain {

namespace {

bool takesTab(QWidget* root, QWidget* w)
{
    return w != root && root->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isEnabled()
           && w->isVisibleTo(root) && !w->focusProxy();
}

// root's part of the window's focus chain, in chain order.
QList<QWidget*> chainOf(QWidget* root)
{
    QList<QWidget*> chain;
    if (!root)
        return chain;
    // The chain is a ring over the whole window; it passes through root and
    // its descendants. The bound keeps a broken ring from looping.
    QWidget* w = root->nextInFocusChain();
    for (int guard = 0; w && w != root && guard < 100000; ++guard, w = w->nextInFocusChain()) {
        if (takesTab(root, w))
            chain.append(w);
    }
    return chain;
}

} // namespace

QWidget* firstIn(QWidget* root)
{
    const QList<QWidget*> chain = chainOf(root);
    return chain.isEmpty() ? nullptr : chain.first();
}

QWidget* nextIn(QWidget* root, QWidget* from, bool forward)
{
    const QList<QWidget*> chain = chainOf(root);
    if (chain.isEmpty())
        return nullptr;
    const qsizetype at = chain.indexOf(from);
    if (at < 0)
        return forward ? chain.first() : chain.last();
    const qsizetype n = chain.size();
    return chain.at((at + (forward ? 1 : n - 1)) % n);
}

} // namespace ZNTFocusChain
