#pragma once
// ImportRows: the rows of the import pane, and the list's row model: one
// staged item per row, in the list's order, each row held as its item's id
// in the session database; the items themselves are read from there as the
// list asks for them (a row that comes into view, a command on it), so that
// what a list of tens of thousands of rows holds is its ids and the items
// last asked for, not every item. An item asked for while another holder
// still has it (the form, a command under way) is that same item; the last
// few hundred asked for are kept, so that the rows in view are read once.
// Painting never reads: a row whose item is not at hand is painted empty
// and the rows around it are read on a worker (the import's worker may hold
// the session database for a while), the list told when they come.
// The cells hold no text: the pane paints each row from its item. Besides
// the order it keeps the items the form edits and the ids of those whose
// edits were stored, and it does to the items what the rows' commands ask:
// store the edits, merge items into one, let items leave the session, and
// count the totals line. Every change reaches the session database at once,
// so a filter (which rebuilds the rows from the database) keeps it, and a
// change made to an item outside the form is stored (storeChanged) or may
// be lost once the item is let go.
//
// Found items staged by the session's scans reach the rows straight: the
// model listens to the session's staged batches from its making on, and
// appends each as it comes.
//
// Event-loop thread only, like the list and the session it serves. The
// session (its database and staging) belongs to the pane; the model to its
// Qt parent (the list). Removing rows makes the list report selection
// changes: the pane holds those back while it calls the removing calls.

#include "staging/DBResourceForImport.h"

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <list>
#include <memory>

class ImportScanSession;

// What the pane's other pieces ask of its rows: the item of a row or of an
// id, the items the form edits, and a change made to an item elsewhere
// stored.
class ImportRowsCalls {
public:
    virtual DBResourceForImportRef itemAt(int row) const = 0;
    virtual int rowOfId(qint64 id) const = 0;
    virtual const QList<DBResourceForImportRef>& editing() const = 0;
    virtual void storeChanged(const DBResourceForImportRef& item) = 0;

protected:
    ~ImportRowsCalls() = default;
};

class ImportRows : public QAbstractListModel, public ImportRowsCalls {
public:
    // Rows over session's items; the session's staged batches are appended
    // from here on. The session outlives the rows.
    explicit ImportRows(ImportScanSession* session, QObject* parent = nullptr);

    // ---- The list's model: one column, no text, rows selectable
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // The rows go from the list, their items with them (they stay in the
    // session), as removeRows below; false for rows out of range.
    bool removeRows(int row, int count, const QModelIndex& parent = {}) override;

    int count() const { return int(mIds.size()); }
    // The item of row, read from the session when no one holds it; none out
    // of range (or when the session no longer has it).
    DBResourceForImportRef itemAt(int row) const override;
    // The item of row for painting it: the one held or among the last read,
    // never a read of the session database. None when it is not at hand: the
    // rows around it are then read on a worker, and the list hears of them
    // (dataChanged) when they come.
    DBResourceForImportRef itemAtHand(int row);
    // The id of row's item; 0 out of range.
    qint64 idAt(int row) const { return row >= 0 && row < mIds.size() ? mIds.at(row) : 0; }
    // The row of item (by its id); -1 when it is not listed.
    int rowOf(const DBResourceForImport* item) const;
    int rowOfId(qint64 id) const override;
    // The rows' ids, in row order.
    const QList<qint64>& ids() const { return mIds; }
    // Hands over the items the rows keep (the last asked for), so that the
    // caller can let them go elsewhere; the rows read them again when asked.
    QList<DBResourceForImportRef> takeHeld();

    // Items as new rows after the last (stored items: those without an id
    // are passed over).
    void append(const QList<DBResourceForImportRef>& items);
    // The rows go from the list (their items stay in the session): any
    // order, each row once; rows out of range are passed over. Neighbours
    // go in one removal, scattered rows in one change of the layout; the
    // rows that stay keep their selection and the current row.
    void removeRows(QList<int> rows);
    // Every row goes from the list (their items stay in the session).
    void clear();
    // The rows of the items of ids leave the list and their items the
    // session (one write of the session database for all, their reviews
    // with them; their files may be staged again).
    void leaveIds(const QSet<qint64>& ids);
    // The same for items the caller holds.
    void leave(const QSet<const DBResourceForImport*>& items);
    // Every row and its item leaves.
    void leaveAll();
    // The rows rebuilt from the session's items whose text matches key
    // (empty: all), the edits stored first.
    void filter(const QString& key);

    // ---- The items the form edits
    const QList<DBResourceForImportRef>& editing() const override { return mEditing; }
    void setEditing(const QList<DBResourceForImportRef>& items) { mEditing = items; }
    // Stores the edits of the items being edited and ends their editing;
    // true when one was stored.
    bool storeEdits();
    // The item leaves the form unstored (it was merged or deleted): storing
    // its edits later would bring it back.
    void dropFromEditing(const DBResourceForImportRef& item);
    // Stores item as it is now (a change from elsewhere than the form).
    void storeChanged(const DBResourceForImportRef& item) override;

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
    // Keeps item as the one of its id for whoever asks next.
    void pp_hold(const DBResourceForImportRef& item) const;
    // The item of id held by someone, kept among the last asked for.
    DBResourceForImportRef pp_heldItem(qint64 id) const;
    // Reads the items of the rows around row not at hand on a worker (one
    // read at a time; a row wanted meanwhile is read after it).
    void pp_readAround(int row);
    // A read's items come: each held unless another copy is held already or
    // the rows or the stored items changed since it began (then the rows
    // painted empty ask again); the list repaints rows first to last.
    void pp_readArrived(quint64 generation, int first, int last, const QList<DBResourceForImportRef>& items);
    // Something changed the rows or the stored items: reads begun before
    // are stale.
    void pp_changed() { ++mGeneration; }
    // Items read or handed in, kept strongly while they are among the last
    // asked for.
    static constexpr size_t kRecent = 512;

    ImportScanSession* mSession;
    QList<qint64> mIds;                              // by row
    mutable QHash<qint64, std::weak_ptr<DBResourceForImport>> mHeld; // items handed out, by id
    mutable std::list<DBResourceForImportRef> mRecent; // the last asked for, the latest last, each once
    mutable QHash<qint64, std::list<DBResourceForImportRef>::iterator> mRecentAt; // mRecent's entries by id
    QList<DBResourceForImportRef> mEditing;
    QSet<qint64> mEditedIds;                         // items whose edits were stored
    bool mReading = false;                           // a read of rows around a painted row is under way
    int mWantedRow = -1;                             // a row painted without its item during that read
    quint64 mGeneration = 0;                         // grows with each change of the rows or the stored items
};
