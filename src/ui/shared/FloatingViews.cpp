/*
 * Keeps one list of guarded pointers with new views appended at the end, so look-up and clean-up
 * walk it from the back to meet the newest first. Registration, closing and clean-up call
 * beforeChange before they read the list, so whatever that hook changes in the registry is already
 * seen by the code after it. Kinds are told by qobject_cast or, for views known here by name
 * alone, by a walk up the meta-object chain.
 */
#include "ui/shared/FloatingViews.h"

#include "platform/gui/ZNTContainerControl.h"
#include "ui/controls/ZNTPopupView.h"
#include "ui/controls/ZNTProgressOpView.h"
#include "ui/shared/ReportView.h"

#include <QColor>
#include <QMetaObject>

namespace {

// view must not be null, since its parent is read first. A ReportView answers to one of two kinds,
// depending on whether its direct parent is a ZNTContainerControl at the moment of asking, so
// reparenting it changes its kind.
bool floatingViewIsKind(QWidget* view, qint64 kind)
{
    const bool hosted = qobject_cast<ZNTContainerControl*>(view->parentWidget()) != nullptr;
    switch (kind) {
    case FloatingViews::popupView: return qobject_cast<ZNTPopupView*>(view) != nullptr;
    case FloatingViews::startPlacard: return FloatingViews::isOfClass(view, "NewLibraryStartView");
    case FloatingViews::reportViewPlaced: return qobject_cast<ReportView*>(view) != nullptr && !hosted;
    case FloatingViews::detachedSummary: return FloatingViews::isOfClass(view, "BookSummaryDetachedView");
    case FloatingViews::reviewsEditor: return FloatingViews::isOfClass(view, "BookReviewsEditorView");
    case FloatingViews::progressView: return qobject_cast<ZNTProgressOpView*>(view) != nullptr;
    case FloatingViews::reportViewHosted: return qobject_cast<ReportView*>(view) != nullptr && hosted;
    default: return false;
    }
}

} // namespace

void FloatingViews::handle(QWidget* view, bool close)
{
    if (beforeChange)
        beforeChange();
    if (!view)
        return;
    for (qsizetype i = 0; i < mmViews.size(); ++i) {
        if (mmViews.at(i) != view)
            continue;                                // dead entries stay for the lookup to sweep
        if (close) {
            // The entry goes before close() runs, so code called from the closing view no longer
            // finds it here. deleteLater() leaves the object alive until control is back in the
            // event loop.
            mmViews.removeAt(i);
            view->close();
            view->deleteLater();
        }
        return;
    }
    mmViews.append(view);
}

QWidget* FloatingViews::active(qint64 kind)
{
    // Going backwards lets removeAt(i) shift just the entries already visited, so none is skipped.
    // The sweep ends at the first match, and dead entries older than it remain.
    for (qsizetype i = mmViews.size() - 1; i >= 0; --i) {
        QWidget* view = mmViews.at(i);
        if (!view) {
            mmViews.removeAt(i);
            continue;
        }
        if (floatingViewIsKind(view, kind))
            return view;
    }
    return nullptr;
}

void FloatingViews::cleanup()
{
    if (beforeChange)
        beforeChange();
    // Newest first. The start placard stays until books arrive.
    QList<QPointer<QWidget>> kept;
    while (!mmViews.isEmpty()) {
        const QPointer<QWidget> view = mmViews.takeLast();
        if (view && FloatingViews::isOfClass(view, "NewLibraryStartView")) {
            // Views come off newest first, so prepending puts the kept ones back in oldest-first
            // order.
            kept.prepend(view);
        } else if (view) {
            view->close();
            view->deleteLater();
        }
    }
    mmViews = kept;
}

int FloatingViews::narrowedByAThird(int width)
{
    return int(double(width) - double(width) / 3.0);
}

ZNTProgressOpView* FloatingViews::showBusyOverlay(QWidget* window, const QString& text)
{
    auto* view = new ZNTProgressOpView(0, QString());
    // Registered before it is shown, so beforeChange has run by then. cleanup() may delete the
    // overlay later, so a caller that keeps the returned pointer should guard it.
    handle(view, false);
    view->resize(narrowedByAThird(view->width()), view->height());
    view->setBackColor(QColor(0xDD, 0xDD, 0xEE));
    view->setAlpha(0.75);
    view->setWheelEnabled(true);
    view->displayCenteredWithin(window);
    view->updateInfo(text);
    return view;
}

bool FloatingViews::isOfClass(const QObject* object, const char* name)
{
    const QString wanted = QString::fromLatin1(name);
    // The leading "::" makes "Area::BookReviewsEditorView" match while "MyBookReviewsEditorView"
    // does not.
    const QString nested = QStringLiteral("::") + wanted;
    for (const QMetaObject* meta = object ? object->metaObject() : nullptr; meta; meta = meta->superClass()) {
        const QString full = QString::fromLatin1(meta->className());
        if (full == wanted || full.endsWith(nested))
            return true;
    }
    return false;
}
