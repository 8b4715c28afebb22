#pragma once
// ImportRows: the rows of the import pane, and the list's row model: one
// import item per row, in the list's order, held here only (the list reads
// its rows from this model; the cells hold no text: the pane paints each
// row from its item). Besides the order it keeps the items the form edits
// and the uids of those whose edits were stored, and it does to the items
// what the rows' commands ask: store the edits, merge items into one, let
// items leave the session, and count the totals line. Every change reaches
// the session database at once, so a filter (which rebuilds the rows from
// the database) keeps it.
//
// Event-loop thread only, like the list and the session it serves. The
// session (its database and staging) belongs to the pane; the model to its
// Qt parent (the list). Removing rows makes the list report selection
// changes: the pane holds those back while it calls the removing calls.

#include "staging/DBResourceForImport.h"

#include <QAbstractListModel>
#include <QList>
#include <QSet>
#include <QString>

class ImportScanSession;

class ImportRows : public QAbstractListModel {
public:
    explicit ImportRows(ImportScanSession* session, QObject* parent = nullptr);

    // ---- The list's model: one column, no text, rows selectable
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // The rows go from the list, their items with them (they stay in the
    // session), as removeRows below; false for rows out of range.
    bool removeRows(int row, int count, const QModelIndex& parent = {}) override;

    int count() const { return int(mItems.size()); }
    // The item of row; none out of range.
    DBResourceForImportRef itemAt(int row) const;
    // The row of item; -1 when it is not listed.
    int rowOf(const DBResourceForImport* item) const;
    const QList<DBResourceForImportRef>& items() const { return mItems; }

    // Items as new rows after the last.
    void append(const QList<DBResourceForImportRef>& items);
    // The rows go from the list (their items stay in the session): any
    // order, each row once, neighbours in one removal; rows out of range
    // are passed over.
    void removeRows(QList<int> rows);
    // Every row goes from the list (their items stay in the session).
    void clear();
    // The rows of items leave the list and their items the session (one
    // write of the session database for all, their reviews with them; their
    // files may be staged again).
    void leave(const QSet<const DBResourceForImport*>& items);
    // Every row and its item leaves.
    void leaveAll();
    // The rows rebuilt from the session's items whose text matches key
    // (empty: all), the edits stored first.
    void filter(const QString& key);

    // ---- The items the form edits
    const QList<DBResourceForImportRef>& editing() const { return mEditing; }
    void setEditing(const QList<DBResourceForImportRef>& items) { mEditing = items; }
    // Stores the edits of the items being edited and ends their editing;
    // true when one was stored.
    bool storeEdits();
    // The item leaves the form unstored (it was merged or deleted): storing
    // its edits later would bring it back.
    void dropFromEditing(const DBResourceForImportRef& item);
    // Stores item as it is now (a change from elsewhere than the form).
    void storeChanged(const DBResourceForImportRef& item);

    // ---- Merging and deleting
    // Merges the items of the selected rows into the item of receiving:
    // each whose file's format the receiving item lacks gives it its files
    // and fills its empty values (an item without a file, found on the web,
    // brings no format); an item in another language (both
    // languages known) joins as translated copies in its own language
    // instead, one of each language and format. Merged items leave the list
    // and the session; the receiving item is stored at once. True when one
    // was merged.
    bool merge(int receiving, const QList<int>& selected);
    // The items of rows leave the list, the form and the session.
    void remove(const QList<int>& rows);

    // "Total Books: N, Selected: S, Edited: E" (E: the items whose edits
    // were stored or are still in the form; showing an item is no edit).
    QString totalsLine(qint64 selected) const;

private:
    ImportScanSession* mSession;
    QList<DBResourceForImportRef> mItems;            // by row
    QList<DBResourceForImportRef> mEditing;
    QSet<QString> mEditedUids;                       // items whose edits were stored
};
