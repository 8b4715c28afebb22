/*
 * Free functions that build and arrange the controls of the metadata forms, show their alerts and
 * titles, and dispose of their connections. The builders follow one pattern: create the control
 * under its parent, place it, style it, then register its resize locks with the parent's
 * ZNTControlLocks. Pictures come from a cache that has no lock, which ties these functions to one
 * thread.
 */
#include "ui/forms/FormControls.h"

#include "base/LocalizedText.h"
#include "base/ZNTBundledApp.h"
#include "core/ThreadHandOver.h"
#include "core/gui/DialogService.h"
#include "library/AppLibraryReaders.h"
#include "library/AppLibraryWriter.h"
#include "ui/controls/SegmentedControl.h"
#include "ui/controls/SmallSystemFont.h"
#include "ui/controls/ZNTControlDrawing.h"
#include "ui/controls/ZNTControlLocks.h"

#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QThreadPool>
#include <algorithm>

void setFormTitle(QWidget* form, qsizetype records, const QString& title)
{
    const QString shown = title.trimmed();
    // Two records give the selection title whatever title holds; one record titled "  " trims to
    // empty and gives "Untitled", as do zero records.
    form->setWindowTitle(records > 1 ? localizedText("Edit Metadata for Selection")
                         : records == 1 && !shown.isEmpty() ? shown
                                                            : localizedText("Untitled"));
}

QImage formPicture(const char* name, const char* type)
{
    static QHash<QString, QImage> read;             // event-loop thread only
    // For example "add" and "tiff" give the key "add.tiff".
    const QString key = QLatin1String(name) + u'.' + QLatin1String(type);
    const auto found = read.constFind(key);
    if (found != read.constEnd())
        return *found;
    const QImage picture = ZNTControlDrawing::resourcePicture(QString::fromLatin1(name), QString::fromLatin1(type));
    // A null picture is stored too, so a missing resource is looked up only once.
    read.insert(key, picture);
    return picture;
}

QLabel* newFormCaption(QWidget* form, const char* key, const QRect& frame, int locks, QWidget* holder)
{
    if (!holder)
        holder = form;
    auto* label = new QLabel(key ? localizedText(key) : QString(), holder);
    // Converts form coordinates to the holder's: with the holder at (20, 100) in the form, a frame
    // at (30, 110) lands at (10, 10). The holder must be the form or lie inside it, and already be
    // in its place.
    label->setGeometry(frame.translated(-holder->mapTo(form, QPoint(0, 0))));
    QFont font = smallSystemFont(label->font());
    font.setBold(true);
    label->setFont(font);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    label->setFocusPolicy(Qt::NoFocus);
    ZNTControlLocks::of(holder)->setLocks(label, ZNTControlLocks::Locks(locks));
    return label;
}

QLineEdit* newFormField(QWidget* form, const QRect& frame, int locks)
{
    auto* field = new QLineEdit(form);
    field->setGeometry(frame);
    field->setFont(smallSystemFont(field->font()));
    ZNTControlLocks::of(form)->setLocks(field, ZNTControlLocks::Locks(locks));
    return field;
}

SegmentedControl* newAddRemoveSegments(QWidget* form, const QRect& frame, int locks)
{
    auto* control = new SegmentedControl(form);
    control->setSelectionType(SegmentedControl::selectNone);
    control->setControlStyle(1);
    control->addSegment(QStringLiteral("One"), 24);
    control->addSegment(QStringLiteral("Two"), 24);
    control->setGeometry(frame);
    // Sized while the segments still have their titles and no icons; clearing the titles first
    // would change what is measured.
    control->sizeToFit();
    // What the control shows once open: icons only, removal off.
    control->setSegmentTitle(0, QString());
    control->setSegmentTitle(1, QString());
    control->setSegmentIcon(0, formPicture("add", "tiff"));
    control->setSegmentIcon(1, formPicture("minus", "tiff"));
    control->setSegmentEnabled(1, false);
    ZNTControlLocks::of(form)->setLocks(control, ZNTControlLocks::Locks(locks));
    return control;
}

void nameFormControls(std::initializer_list<std::pair<QWidget*, const char*>> names)
{
    for (const auto& [control, name] : names)
        control->setObjectName(QLatin1String(name));
}

void setFormTabOrder(QList<std::pair<QWidget*, int>> order)
{
    // Sorts this function's own copy. A:2, B:1, C:2 becomes B, A, C, linked as B to A, then A to
    // C.
    std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1].first, order[i].first);
}

void showFormAlert(const QString& message, const QString& explanation)
{
    DialogService::Alert alert;
    alert.icon = DialogService::AlertIcon::Caution;
    alert.message = message;
    alert.explanation = explanation;
    // Without an installed dialog service the message is not shown.
    if (auto dialogs = DialogService::installed())
        dialogs->showAlert(alert);
}

void closeOnWorker(std::unique_ptr<AppLibraryReaders> readers, std::unique_ptr<AppLibraryWriter> writer)
{
    if (!readers && !writer)
        return;
    // The unique pointers become shared ones so that the task can be copied. Ownership leaves the
    // caller here, so the form may go at once.
    QThreadPool::globalInstance()->start(ThreadHandOver::task(
        [readers = std::shared_ptr<AppLibraryReaders>(std::move(readers)),
         writer = std::shared_ptr<AppLibraryWriter>(std::move(writer))]() mutable {
            // Explicit resets close both inside the task and fix the order, the writer before the
            // readers.
            writer.reset();
            readers.reset();
        }));
}
