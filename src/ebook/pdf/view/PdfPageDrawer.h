#pragma once
// PdfPageDrawer: draws the pages of one PDF document on a few workers, for
// the view that shows them and for whoever shows them small (a thumbnail
// strip) or exports one. poppler reads a document on one thread at a time,
// so each worker draws with a document of its own, opened from what the
// shown document reads (PdfEngine::readingSource: its file, or its bytes
// once edited) and kept for the drawer's later pages.
//
// What is wanted is said per kind, most wanted first; a new list of a kind
// replaces the last one, and a page no longer wanted when a worker comes to
// it is not drawn (WantedWork). Pages count from 1.
//   Page       the page at size (pixels), as the view lays it out
//   Thumbnail  the page fitted into size (proportions kept, whole pixels cut
//              toward zero), at that size exactly
//   Natural    the page at one pixel per point, as the book's picture of it
// Each drawing arrives through drawn(), on the event-loop thread; a picture
// that could not be made arrives null. Kinds are wanted in that order.
// Event-loop thread only; nothing waits for the workers, not even the
// destructor (what is drawn then is dropped).

#include <QImage>
#include <QList>
#include <QObject>
#include <QSize>
#include <memory>

class WantedWork;

namespace ZNTPDFLib {

class ZNTPDFDocument;

class PdfPageDrawer : public QObject {
    Q_OBJECT
public:
    enum Kind : int { Page = 0, Thumbnail = 1, Natural = 2 };
    struct Request {
        quint32 page = 0;
        QSize size;
        bool operator==(const Request& other) const = default;
    };

    explicit PdfPageDrawer(QObject* parent = nullptr);
    ~PdfPageDrawer() override;

    // The document drawn from now on (none: nothing). What was wanted goes.
    void setDocument(const std::shared_ptr<ZNTPDFDocument>& document);
    void setAntialiased(bool on);
    void want(Kind kind, const QList<Request>& requests);
    bool isRunning(Kind kind, const Request& request) const;
    bool isIdle() const;

Q_SIGNALS:
    void drawn(int kind, quint32 page, QSize size, QImage picture);

private:
    void pp_want();
    struct Source;
    std::shared_ptr<Source> mSource;
    WantedWork* mWork = nullptr;
    QList<Request> mWanted[3];
    quint64 mTicket = 0;
    bool mAntialiased = true;
};

} // namespace ZNTPDFLib
