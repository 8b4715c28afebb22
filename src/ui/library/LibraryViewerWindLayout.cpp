// The library window's members: built once, from one table, in this order.
// For each member: create it, register it under its name, apply its place,
// locks, visibility and settings, then attach the window's handlers (the
// toolbar's call LibraryToolbar, made once the members are), so no handler
// sees an initial value being applied.
#include "ui/library/LibraryViewerWind.h"

#include "services/AppBookFiles.h"
#include "services/conversion/AppBookConversionThread.h"
#include "services/conversion/AppBookExportThread.h"
#include "core/gui/ZNTGUIUtilities.h"
#include "ui/controls/BottomHeaderView.h"
#include "ui/controls/SegmentedControl.h"
#include "ui/controls/TopHeaderView.h"
#include "ui/controls/ZNTButtonIconView.h"
#include "ui/controls/ZNTControlLocks.h"
#include "ui/controls/ZNTNSPopover.h"
#include "ui/controls/ZNTProgressWheel.h"
#include "ui/controls/ZNTSearchField.h"
#include "ui/controls/ZNTShelfView.h"
#include "ui/controls/ZNTSideBarList.h"
#include "ui/library/LibraryCards.h"
#include "ui/library/LibraryForms.h"
#include "ui/library/LibraryToolbar.h"
#include "ui/library/ListBooks.h"
#include "ui/shared/GuardedCall.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QSlider>
#include <QTimer>

namespace {

using Locks = ZNTControlLocks::Locks;
// Each short name spells the edges it joins: LTR is left, top and right, and LRB is left, right
// and bottom without the top.
constexpr Locks LT = ZNTControlLocks::left | ZNTControlLocks::top;
constexpr Locks TR = ZNTControlLocks::top | ZNTControlLocks::right;
constexpr Locks LTR = LT | ZNTControlLocks::right;
constexpr Locks LTB = LT | ZNTControlLocks::bottom;
constexpr Locks LTRB = LTR | ZNTControlLocks::bottom;
constexpr Locks LB = ZNTControlLocks::left | ZNTControlLocks::bottom;
constexpr Locks RB = ZNTControlLocks::right | ZNTControlLocks::bottom;
constexpr Locks LRB = ZNTControlLocks::left | ZNTControlLocks::right | ZNTControlLocks::bottom;

// Labels use one font at one size, so the designed widths hold on every desktop.
QFont labelFont()
{
    QFont font(QStringLiteral("DejaVu Sans"));
    // A size in pixels does not scale with the desktop's font resolution, as a size in points
    // would.
    font.setPixelSize(11);
    return font;
}

// The contents of one segmented control: how its segments can be selected, then a title and a
// width in pixels for each segment, in the order they are added.
struct Segments {
    qint64 selectionType;
    QList<std::pair<const char*, int>> titlesAndWidths;
};

// Called from a row's settings, so it gets the member as a plain QObject. The cast is unchecked:
// the row must have created a SegmentedControl. Segments are added and none removed, so it suits
// one call per control.
void makeSegments(QObject* member, const Segments& segments)
{
    auto* control = static_cast<SegmentedControl*>(member);
    control->setSelectionType(segments.selectionType);
    control->setControlStyle(0);
    for (const auto& [title, width] : segments.titlesAndWidths)
        control->addSegment(QString::fromLatin1(title), width);
    // Fitted last, once all segments are in. The row's frame has been applied by then, so the
    // widths given here should agree with it: the view switch has two segments of 24 in a frame 48
    // wide.
    control->sizeToFit();
}

} // namespace

// Fills a table with one row per member, then walks it once. The table is gone when this returns,
// but the handlers live on in the controls, so they capture the window or addresses of its fields
// by value and nothing local by reference.
void LibraryViewerWind::pp_buildMembers()
{
    // The content area at its design size: every place below is in it.
    mContent = new QWidget(this);
    mContent->setObjectName(QStringLiteral("LibraryContent"));
    mContent->resize(kDefaultWidth, kDefaultHeight);

    // Wraps work for the handlers that take no argument; those with arguments call runGuarded
    // themselves. The text is kept as a bare pointer until the handler runs, so what must be a
    // string literal.
    const auto guarded = [](const char* what, std::function<void()> work) {
        return [what, work = std::move(work)] { runGuarded(QString::fromLatin1(what), work); };
    };

    // One row of the table. The loop below calls create, settings and attach in that order, with
    // the placing of a widget between the first two.
    struct Member {
        const char* name;
        const char* parent;                          // "" the content area; nullptr for a non-visual member
        QRect frame;                                 // in the content area
        Locks locks;
        bool visible;
        bool enabled;
        // Makes the object and also stores it in the window's typed field, which attach and the
        // handlers read later. For a non-visual member the parent is null and the row names the
        // window as owner itself.
        std::function<QObject*(QWidget* parent)> create;
        // Initial values only. It gets the object as an argument and casts it to the type its own
        // create made.
        std::function<void(QObject*)> settings;
        std::function<void(QObject*)> attach;
    };
    // Fills the slot of a row with nothing to do. The loop calls settings and attach without
    // testing them, and calling an empty std::function would throw.
    const auto none = [](QObject*) {};
    // A toolbar button of one segment, 37 wide: open sets it up when the
    // window opens, a click runs action.
    const auto button = [](const char* name, const QRect& frame, bool enabled, SegmentedControl** member,
                           qint64 selection, const char* segment, const char* what, std::function<void()> open,
                           auto action) -> Member {
        // member is the address of the window's field, still unset while the table is filled.
        // create writes it and attach reads it, so the handlers are put on the control that was
        // just made. The segment's 37 is the width of the frames passed in.
        return {name, "LibraryToolbarView", frame, LT, true, enabled,
                [member](QWidget* p) { return *member = new SegmentedControl(p); },
                [selection, segment](QObject* m) { makeSegments(m, {selection, {{segment, 37}}}); },
                [member, what, open = std::move(open), action](QObject*) {
                    // Both handlers keep their own copy of the name. The open handler adds "
                    // button" to it, so a report tells a failure on opening from one on a click.
                    const QString guard = QString::fromLatin1(what);
                    (*member)->openHandler = [guard, open] { runGuarded(guard + QStringLiteral(" button"), open); };
                    (*member)->actionHandler = [guard, action](qint64 i) { runGuarded(guard, [&] { action(i); }); };
                }};
    };
    // One whose picture and help are set as it opens.
    const auto pictureButton = [this, button](const char* name, const QRect& frame, bool enabled,
                                              SegmentedControl** member, qint64 selection, const char* what,
                                              const char* picture, const char* help, auto action) {
        // Every picture button has the same segment title, so the buttons differ by the picture
        // and help text handed over on opening.
        return button(name, frame, enabled, member, selection, "ds", what,
                      [this, member, picture, help] {
                          // The toolbar is reached through the window when the control opens. It
                          // does not exist yet while this table is filled, so its pointer must not
                          // be captured here.
                          mToolbar->buttonOpen(*member, QString::fromLatin1(picture), QString::fromLatin1(help));
                      },
                      action);
    };

    // The order of rows matters twice. A container must come before its children, which find it by
    // name, and among siblings Qt puts the later one on top. Neighbours share a pixel: the toolbar
    // ends at 46 and the shelf starts at 45, the side bar ends at 715 and BottomList starts at
    // 714.
    const QList<Member> members = {
        {"LibraryToolbarView", "", {200, 0, 1006, 46}, LTR, true, true,
         [this](QWidget* p) { return mControls.LibraryToolbarView = new TopHeaderView(p); },
         [](QObject* m) { static_cast<QWidget*>(m)->setFocusPolicy(Qt::NoFocus); },
         none},                                      // its Resized has no effect
        {"ZNTSearchLibrary", "LibraryToolbarView", {956, 12, 241, 22}, TR, true, true,
         [this](QWidget* p) { return mControls.ZNTSearchLibrary = new ZNTSearchField(p); },
         [](QObject* m) {
             auto* field = static_cast<ZNTSearchField*>(m);
             field->live = false;
             field->setText(QString());
             field->setTextColor(Qt::black);
         },
         [this, guarded](QObject*) {
             mControls.ZNTSearchLibrary->searchHandler = guarded("library search", [this] { mToolbar->ZNTSearchLibrary_Search(); });
             mControls.ZNTSearchLibrary->resetHandler = guarded("library search reset", [this] { mToolbar->ZNTSearchLibrary_Reset(); });
             // The field passes only the key, so the modifiers are asked of the application while
             // the key press is being handled.
             mControls.ZNTSearchLibrary->keyDownWithModifiersHandler = [this](const QString& key) {
                 return pp_guiHandleKeyPressedWithModifiers(key, QGuiApplication::keyboardModifiers());
             };
             // The text part is the widget that receives the typing, so the window filters that
             // one. An event filter sees each event before the widget does.
             mControls.ZNTSearchLibrary->textPart()->installEventFilter(this);
         }},
        {"ViewAsControl", "LibraryToolbarView", {318, 12, 48, 22}, LT, true, true,
         [this](QWidget* p) { return mControls.ViewAsControl = new SegmentedControl(p); },
         [](QObject* m) { makeSegments(m, {SegmentedControl::selectSingle, {{"icn", 24}, {"lst", 24}}}); },
         [this, guarded](QObject*) {
             mControls.ViewAsControl->openHandler = guarded("view switch", [this] { mToolbar->ViewAsControl_Open(); });
             mControls.ViewAsControl->actionHandler = [this](qint64 i) { runGuarded(QStringLiteral("view switch"), [&] { mToolbar->ViewAsControl_Action(i); }); };
         }},
        pictureButton("BtnBooksDetail", {220, 12, 37, 22}, true, &mControls.BtnBooksDetail, SegmentedControl::selectMultiple,
                      "drawer", "bookinfo", "Show Book Form", [this](qint64 i) { mToolbar->BtnBooksDetail_Action(i); }),
        pictureButton("BtnDBInfo", {378, 12, 37, 22}, true, &mControls.BtnDBInfo, SegmentedControl::selectNone, "overview",
                      "info", "Library Overview", [this](qint64 i) { mToolbar->BtnDBInfo_Action(i); }),
        {"LabelDBPerformance", "LibraryToolbarView", {566, 15, 195, 16}, LT, false, true,
         [this](QWidget* p) { return mControls.LabelDBPerformance = new QLabel(p); },
         [](QObject* m) {
             auto* label = static_cast<QLabel*>(m);
             label->setText(QStringLiteral("Untitled"));
             label->setFont(labelFont());
             label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
             label->setWordWrap(false);
             label->setTextInteractionFlags(Qt::NoTextInteraction);
             label->setAttribute(Qt::WA_TranslucentBackground);
         },
         none},                                      // opened below: it only hides itself
        pictureButton("BtnBookEditMetadata", {269, 12, 37, 22}, false, &mControls.BtnBookEditMetadata,
                      SegmentedControl::selectNone, "edit metadata", "edit", "Edit Metadata for Selection",
                      [this](qint64 i) { mToolbar->BtnBookEditMetadata_Action(i); }),
        {"SliderSize", "LibraryToolbarView", {794, 15, 118, 23}, TR, true, true,
         [this](QWidget* p) { return mControls.SliderSize = new QSlider(Qt::Horizontal, p); },
         [](QObject* m) {
             auto* slider = static_cast<QSlider*>(m);
             slider->setMinimum(40);
             // Qt's default maximum is 99, so 80 is in range already and is not clamped, although
             // the maximum is set after it.
             slider->setValue(80);
             slider->setMaximum(100);
             // Both steps are 40 and Qt stops at the ends of the range: up from 40 gives 80, then
             // 100; down from 100 gives 60, then 40.
             slider->setSingleStep(40);
             slider->setPageStep(40);
             // With tracking on, the value changes throughout a drag, so the cover size handler
             // runs many times before the mouse is released and has to stay quick.
             slider->setTracking(true);
             slider->setTickPosition(QSlider::NoTicks);
             // A click on the slider leaves the keyboard focus where it was, for instance on the
             // shelf.
             slider->setFocusPolicy(Qt::NoFocus);
         },
         [this](QObject*) {
             // Connected only now, so the 80 set above does not reach the toolbar, which is not
             // made yet. The window is the connection's context, so the connection ends with it.
             connect(mControls.SliderSize, &QSlider::valueChanged, this,
                     [this] { runGuarded(QStringLiteral("cover size"), [&] { mToolbar->SliderSize_ValueChanged(); }); });
         }},
        button("BtnWebServer", {427, 12, 37, 22}, true, &mControls.BtnWebServer, SegmentedControl::selectNone, "on",
               "web server", [this] { mToolbar->BtnWebServer_Open(); },
               [this](qint64 i) { mToolbar->BtnWebServer_Action(i); }),
        pictureButton("BtnAdvancedSearch", {476, 12, 37, 22}, true, &mControls.BtnAdvancedSearch, SegmentedControl::selectNone,
                      "advanced search", "findadvanced", "Advanced Search",
                      [this](qint64) { mForms->showAdvancedSearch(); }),
        {"SmallerIcon", "LibraryToolbarView", {771, 15, 16, 16}, TR, true, true,
         [this](QWidget* p) { return mControls.SmallerIcon = new LibraryIconCanvas(p); },
         none,
         [this](QObject*) {
             mControls.SmallerIcon->openHandler = [this] { mControls.SmallerIcon->setBackdrop(p_imageResource(QStringLiteral("coversmall"))); };
             // The press does nothing by itself. The action waits for the release, whose point is
             // passed on to endIconMouseUp.
             mControls.SmallerIcon->mouseDownHandler = [](int, int) { return true; };
             mControls.SmallerIcon->mouseUpHandler = [this](int x, int y) {
                 // One toolbar method serves both icons; the last argument tells them apart, false
                 // for smaller and true for bigger.
                 runGuarded(QStringLiteral("smaller covers"), [&] { mToolbar->endIconMouseUp(mControls.SmallerIcon, x, y, false); });
             };
         }},
        {"BiggerIcon", "LibraryToolbarView", {920, 13, 20, 20}, TR, true, true,
         [this](QWidget* p) { return mControls.BiggerIcon = new LibraryIconCanvas(p); },
         none,
         [this](QObject*) {
             mControls.BiggerIcon->openHandler = [this] { mControls.BiggerIcon->setBackdrop(p_imageResource(QStringLiteral("coverbig"))); };
             mControls.BiggerIcon->mouseDownHandler = [](int, int) { return true; };
             mControls.BiggerIcon->mouseUpHandler = [this](int x, int y) {
                 runGuarded(QStringLiteral("bigger covers"), [&] { mToolbar->endIconMouseUp(mControls.BiggerIcon, x, y, true); });
             };
         }},
        {"ProgressWindows", "LibraryToolbarView", {525, 14, 20, 20}, LT, false, true,
         [this](QWidget* p) { return mControls.ProgressWindows = new ZNTProgressWheel(p); }, none, none},
        {"ListOrganizer", "", {0, 0, 200, 715}, LTB, true, true,
         [this](QWidget* p) { return mControls.ListOrganizer = new ZNTSideBarList(p); },
         [](QObject* m) {
             auto* list = static_cast<ZNTSideBarList*>(m);
             list->setFrameShape(QFrame::StyledPanel);
             list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
             list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
             list->setSelectionMode(QAbstractItemView::SingleSelection);
             list->setDragEnabled(false);
             list->resizable = false;
             list->minWidth = 20;
         },
         [this, guarded](QObject*) {
             // Its rows, selection and pictures are the side bar's (pp_bindSideBar).
             mControls.ListOrganizer->resizedHandler = guarded("side bar width", [this] { ListOrganizer_Resized(); });
         }},
        {"LibraryTeque", "", {200, 45, 1006, 697}, LTRB, true, true,
         [this](QWidget* p) { return mControls.LibraryTeque = new ZNTShelfView(p); },
         [](QObject* m) {
             auto* shelf = static_cast<ZNTShelfView*>(m);
             // Unlike the toolbar and its slider, the shelf takes the focus by click and by Tab,
             // so that keys can reach it.
             shelf->setFocusPolicy(Qt::StrongFocus);
             shelf->hSpaceBetweenItems = 20;
             shelf->vSpaceBetweenItems = 15;
             shelf->drawEmptyPlaceHolder = false;
             shelf->selectionColor = QColor(0, 0, 0);
             shelf->drawBackgroundForEveryRow = false;
             shelf->vOffsetInRow = 0;
             shelf->dragEnabled = false;
             shelf->accelerateForScrolling = true;
         },
         none},                                      // LibraryBookEvents binds the shelf
        {"BottomList", "", {0, 714, 200, 28}, LB, true, true,
         [this](QWidget* p) { return mControls.BottomList = new BottomHeaderView(p); },
         [](QObject* m) { static_cast<QWidget*>(m)->setFocusPolicy(Qt::NoFocus); },
         [this](QObject*) {
             // The region to repaint is ignored: the line is drawn whole at each paint. The
             // painter is lent for the call and must not be kept.
             mControls.BottomList->paintHandler = [this](QPainter& painter, const QRegion&) { BottomList_Paint(painter); };
         }},
        {"ZNTButtonToggleSearch", "BottomList", {174, 718, 18, 18}, RB, true, true,
         [this](QWidget* p) { return mControls.ZNTButtonToggleSearch = new ZNTButtonIconView(p); },
         [](QObject* m) {
             auto* button = static_cast<ZNTButtonIconView*>(m);
             button->setStyle(ZNTButtonIconView::kStylePush);
             button->dontDisplayMenuArrow = false;
         },
         none},                                      // the side bar's
        {"ZNTButtonOptions", "BottomList", {9, 718, 26, 18}, LB, true, true,
         [this](QWidget* p) { return mControls.ZNTButtonOptions = new ZNTButtonIconView(p); },
         [](QObject* m) {
             auto* button = static_cast<ZNTButtonIconView*>(m);
             button->setStyle(ZNTButtonIconView::kStylePush);
             button->dontDisplayMenuArrow = false;
         },
         none},                                      // the side bar's
        {"ListResources", "", {245, 764, 275, 116}, LTRB, false, true,
         [this](QWidget* p) { return mControls.ListResources = new ListBooks(p); },
         [](QObject* m) {
             auto* list = static_cast<ListBooks*>(m);
             list->setSelectionType(ZNTCoreList::SelectionType::multiple);
             list->setCheckEnabled(false);
             // Drags start enabled here, whereas the shelf's own dragEnabled is off.
             list->setDragEnabled(true);
             list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
             list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
         },
         none},                                      // LibraryBookEvents binds the list
        {"ZNTSearchLists", "", {48, 772, 140, 20}, LRB, false, true,
         [this](QWidget* p) { return mControls.ZNTSearchLists = new ZNTSearchField(p); },
         [](QObject* m) {
             auto* field = static_cast<ZNTSearchField*>(m);
             field->live = false;
             field->setText(QString());
             field->setTextColor(Qt::black);
         },
         [this](QObject*) {
             // Its search and reset are the side bar's.
             mControls.ZNTSearchLists->keyDownWithModifiersHandler = [this](const QString& key) {
                 return pp_guiHandleKeyPressedWithModifiers(key, QGuiApplication::keyboardModifiers());
             };
             // The same filter as on the toolbar's search field, so the window's eventFilter gets
             // events from two text parts and must tell them apart by the object.
             mControls.ZNTSearchLists->textPart()->installEventFilter(this);
         }},
        {"DBTaskThread", nullptr, {}, {}, false, true,
         [this](QWidget*) {
             // pp_makeTask keeps an existing task, so a load begun early and this row share one
             // task. The row still has to run in that case: it registers the task by name and
             // binds the list requests.
             pp_makeTask();                          // made already when a load began first
             return mTask;
         },
         none,
         [this](QObject*) { pp_bindListRequests(); }},
        {"PopoverMac", nullptr, {}, {}, false, true,
         [this](QWidget*) { return mControls.PopoverMac = new ZNTMacWindows::ZNTNSPopover(this); },
         [](QObject* m) {
             auto* popover = static_cast<ZNTMacWindows::ZNTNSPopover*>(m);
             popover->setAnimates(false);
             popover->setAppearance(ZNTMacWindows::ZNTNSPopover::NSPopoverAppearanceMinimal);
             popover->setBehavior(ZNTMacWindows::ZNTNSPopover::NSPopoverBehaviorApplicationDefined);
         },
         [this](QObject*) {
             // The window has this one popover, so the argument is not needed. The cards are
             // looked up when it closes, not when the handler is attached.
             mControls.PopoverMac->popoverWillCloseHandler = [this](ZNTMacWindows::ZNTNSPopover&) {
                 runGuarded(QStringLiteral("popover"), [&] { mCards->popoverWillClose(); });
             };
         }},
    };

    // Filled for every widget, in content area coordinates, so that a row can name any earlier
    // widget as its parent.
    QHash<QString, QRect> designed;                  // where each container was designed
    for (const Member& m : members) {
        const QString name = QString::fromLatin1(m.name);
        QWidget* parent = nullptr;
        QPoint origin;
        if (m.parent) {
            const QString parentName = QString::fromLatin1(m.parent);
            // Only rows already built are in mMembers. A parent named before its own row would
            // come out null here, so new children go below their container in the table.
            parent = parentName.isEmpty() ? mContent : qobject_cast<QWidget*>(mMembers.value(parentName));
            origin = parentName.isEmpty() ? QPoint() : designed.value(parentName).topLeft();
        }
        QObject* member = m.create(parent);
        member->setObjectName(name);
        mMembers.insert(name, member);
        if (auto* widget = qobject_cast<QWidget*>(member)) {
            designed.insert(name, m.frame);
            // Frames are written in the content area but Qt places a child within its parent, so
            // the parent's designed corner is taken off. The search toggle at (174, 718) in
            // BottomList at (0, 714) lands at (174, 4); the search field at (956, 12) in the
            // toolbar at (200, 0) lands at (756, 12).
            widget->setGeometry(m.frame.translated(-origin));
            // The locks belong to the parent's ZNTControlLocks and are set once the widget stands
            // at its designed place.
            ZNTControlLocks::of(parent)->setLocks(widget, m.locks);
            // Only hiding: showing a child polishes it, which would open it
            // before its handlers are attached. Members open when the window shows.
            if (!m.visible)
                widget->hide();
            // Of all the rows, only the edit metadata button starts disabled.
            widget->setEnabled(m.enabled);
        }
        // Settings follow the placing, so a control that fits itself to its contents has the last
        // word on its size.
        m.settings(member);
        m.attach(member);
    }
    // The label's open: it hides itself, and nothing shows it again.
    mControls.LabelDBPerformance->hide();
}

// May run before the members are built, when a load comes first. The window is the task's Qt
// parent and deletes it.
void LibraryViewerWind::pp_makeTask()
{
    // A second call must not replace the task: it may be running, and the window's other code
    // holds on to mTask.
    if (mTask)
        return;
    // Both hooks are assigned before the task is handed to anyone, so its worker cannot start a
    // run without them.
    mTask = new AppDatabaseTask(this);
    // Both run on the task's worker: a kill during an earlier copy into
    // this library is undone before the library is used, and an
    // optimisation removes the book folders left empty.
    mTask->libraryOpened = [](const AppDatabaseRef& library, const AppDatabaseTask::RecoveryProgress& progress) {
        // The lambda captures nothing, so the worker touches no window state here. Keep it so: the
        // window belongs to the event-loop thread.
        AppBookFiles::recoverInterruptedCopies(library, progress);
    };
    mTask->booksFolderCleanup = &AppBookFiles::booksFolderCleanup;
}

// Gives null for an unknown name; names are matched exactly, including case. The caller gets a
// borrowed pointer, as the objects stay owned by their Qt parents.
QObject* LibraryViewerWind::member(const QString& name) const
{
    return mMembers.value(name);
}

void LibraryViewerWind::BottomList_Paint(QPainter& painter)
{
    // The splitter line where the side-bar column meets the shelf.
    ZNTGUIUtilities::GraphicsContext g{painter, mControls.BottomList->size()};
    // The context takes BottomList's size anew at each paint, so the line follows the column when
    // it is resized.
    ZNTGUIUtilities::drawSplitterLine(g, std::nullopt, ZNTGUIUtilities::orientationMode::vertical);
}
