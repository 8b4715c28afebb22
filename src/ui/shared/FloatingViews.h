#pragma once
// FloatingViews: the registry of the views that float over one window (the
// information cards, the summary and reviews panels, progress views and
// busy overlays, the start placard), newest last, looked up by kind.
//
// The registry owns no view: an entry of a view deleted elsewhere stays
// until the next look-up sweeps it. Closing a view through the registry
// closes it and deletes it later. beforeChange runs first on every
// registration, close and clean-up (a window closes its popover there).
//
// Event-loop thread only.

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

class ZNTProgressOpView;

class FloatingViews {
public:
    // The kinds by which a floating view is looked up (active).
    enum Kind : qint64 {
        popupView = 1,                               // ZNTPopupView
        startPlacard = 2,                            // NewLibraryStartView
        reportViewPlaced = 3,                        // ReportView placed on the window
        detachedSummary = 4,                         // BookSummaryDetachedView
        reviewsEditor = 5,                           // BookReviewsEditorView
        progressView = 6,                            // ZNTProgressOpView
        reportViewHosted = 7,                        // ReportView inside another container
    };

    // Registers view (once; a second call changes nothing), or with close
    // closes and forgets it. Closing a view that is not registered
    // registers it. A view that is none changes nothing (beforeChange runs).
    void handle(QWidget* view, bool close);
    // The newest live view of kind; none for none or an unknown kind.
    // Sweeps the entries of views deleted elsewhere.
    QWidget* active(qint64 kind);
    // Closes every view, newest first, except the start placard, which is
    // an empty library's content rather than a view over it.
    void cleanup();
    // The busy overlay: a wheel on a progress view narrowed by a third,
    // registered, centred within window and showing text.
    ZNTProgressOpView* showBusyOverlay(QWidget* window, const QString& text);
    // A progress view's width narrowed by a third, cut toward zero (300 and 301 give 200).
    static int narrowedByAThird(int width);
    // Whether object is of the class named (or a subclass), its namespace
    // aside: the kinds of views are told by their classes, which live in the
    // windows' own areas.
    static bool isOfClass(const QObject* object, const char* name);

    qint64 testOnlyEntries() const { return mmViews.size(); }

    std::function<void()> beforeChange;

private:
    QList<QPointer<QWidget>> mmViews;                // oldest first
};
