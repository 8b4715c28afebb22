#pragma once
// The controls the metadata forms (book, contributor, collection) build
// alike, and what they share to tell the person something:
//  - formPicture: a picture of the application's resources, read and
//    decoded once (every form opened after the first finds it here); none
//    when missing.
//  - newFormCaption: a caption label ("SmallSystem", bold, left, one line,
//    no selection) with the text of key, at frame in form's coordinates,
//    inside holder (the form when none), kept by holder's locks.
//  - newFormField: a one-line text field in "SmallSystem" at frame.
//  - newAddRemoveSegments: the two push segments "add" and "minus" (24
//    wide each, sized to fit), the second off until there is something to
//    remove.
//  - nameFormControls: each control named with its design name (tests and
//    the form's state find them by it).
//  - setFormTabOrder: the Tab order of the design's tab indexes; controls
//    that share one keep their order in the list.
//  - showFormAlert: message (and why, under it) in a caution alert through the dialog service.
//  - setFormTitle: the form's window title, which the sheet holding it
//    shows: the one record's title ("Untitled" when it has none), "Edit
//    Metadata for Selection" for several, "Untitled" for none.
//  - closeOnWorker: a form's reader and writer connections closed on a
//    worker (a connection that has just written frees its cache and
//    statements, which would hold the event loop); a confirmed write still
//    finishes there.
// Event-loop thread only.

#include <QImage>
#include <QList>
#include <QRect>
#include <QString>
#include <initializer_list>
#include <memory>
#include <utility>

class AppLibraryReaders;
class AppLibraryWriter;
class QLabel;
class QLineEdit;
class QWidget;
class SegmentedControl;

QImage formPicture(const char* name, const char* type);
QLabel* newFormCaption(QWidget* form, const char* key, const QRect& frame, int locks, QWidget* holder = nullptr);
QLineEdit* newFormField(QWidget* form, const QRect& frame, int locks);
SegmentedControl* newAddRemoveSegments(QWidget* form, const QRect& frame, int locks);
void nameFormControls(std::initializer_list<std::pair<QWidget*, const char*>> names);
void setFormTabOrder(QList<std::pair<QWidget*, int>> order);
void showFormAlert(const QString& message, const QString& explanation = {});
void setFormTitle(QWidget* form, qsizetype records, const QString& title);
void closeOnWorker(std::unique_ptr<AppLibraryReaders> readers, std::unique_ptr<AppLibraryWriter> writer);
