/*
 * Draws pages on worker threads and brings the pictures back as a signal. want() stores a list per
 * kind, pp_want() joins the lists into jobs, and a worker runs each job through Source::draw(),
 * which borrows an engine, renders and returns it. The source is shared by the drawer and the
 * work's function, so it can outlast the drawer's own hold on it. setDocument() replaces source
 * and work together and must come before want(), since it empties the lists.
 */
#include "ebook/pdf/view/PdfPageDrawer.h"

#include "core/WantedWork.h"
#include "core/gui/PictureDecoding.h"
#include "ebook/pdf/PdfEngine.h"
#include "ebook/pdf/ZNTPDFDocument.h"

#include <QMutex>
#include <atomic>

namespace ZNTPDFLib {

namespace {

// Two pages drawn at once keep a scroll fed; more only fight over the machine.
constexpr int kWorkers = 2;

} // namespace

// What the workers open, and the documents they opened, each used by one
// worker at a time.
struct PdfPageDrawer::Source {
    // Filled in before the work is created and only read afterwards, so it needs no lock.
    PdfEngine::ReadingSource reading;
    // Atomic, since the event-loop thread may change it while a worker draws.
    std::atomic<bool> antialiased{true};
    QMutex mutex;
    QList<std::shared_ptr<PdfEngine>> idle;          // guarded by mutex

    // Hands out an idle engine or opens another; null when that fails. The lock is released before
    // opening, so a slow open does not hold up the other worker.
    std::shared_ptr<PdfEngine> take()
    {
        {
            QMutexLocker lock(&mutex);
            if (!idle.isEmpty())
                return idle.takeLast();
        }
        return reading.path.isEmpty() ? PdfEngine::openBytes(reading.bytes) : PdfEngine::openFile(reading.path);
    }
    void giveBack(std::shared_ptr<PdfEngine> engine)
    {
        QMutexLocker lock(&mutex);
        idle.append(std::move(engine));
    }

    // Runs on a worker. Once an engine is taken, every path must reach giveBack(), which is why
    // the cases break instead of returning.
    QImage draw(int kind, quint32 page, const QSize& size)
    {
        const std::shared_ptr<PdfEngine> engine = take();
        if (!engine)
            return QImage();
        QImage picture;
        // Requests count pages from 1, the engine from 0. An id of 0 is treated as no page and
        // leaves the picture null.
        const quint64 id = engine->pageIdAt(int(page) - 1);
        const QSizeF points = id ? engine->displaySize(id) : QSizeF();
        if (!points.isEmpty()) {
            switch (kind) {
            case Page:
                // The width alone sets the resolution: 612 points drawn 1224 pixels wide need 72 *
                // 1224 / 612 = 144 dpi.
                if (!size.isEmpty())
                    picture = engine->render(id, 72.0 * size.width() / points.width(), antialiased);
                break;
            case Thumbnail: {
                const QSize fitted = ZNTCoreLib::zntFittedSize(points.toSize(), size);
                if (fitted.isEmpty())
                    break;
                picture = engine->render(id, 72.0 * fitted.width() / points.width(), antialiased);
                // The rendered size may differ from the fitted one, and a thumbnail must have
                // exactly the fitted size.
                if (!picture.isNull() && picture.size() != fitted)
                    picture = picture.scaled(fitted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
                break;
            }
            default:
                picture = engine->render(id, 72.0, antialiased);
                break;
            }
        }
        giveBack(engine);
        return picture;
    }
};

PdfPageDrawer::PdfPageDrawer(QObject* parent) : QObject(parent) {}

PdfPageDrawer::~PdfPageDrawer() = default;

void PdfPageDrawer::setDocument(const std::shared_ptr<ZNTPDFDocument>& document)
{
    // The old work goes first, so nothing more is delivered for the old document.
    delete mWork;
    mWork = nullptr;
    mSource.reset();
    for (QList<Request>& wanted : mWanted)
        wanted.clear();
    // Makes jobs for the new document differ from those for the same page and size of the old one.
    ++mTicket;
    const std::shared_ptr<PdfEngine> engine = document && document->isValid() ? document->engine() : nullptr;
    const std::optional<PdfEngine::ReadingSource> reading = engine ? engine->readingSource() : std::nullopt;
    if (!reading)
        return;
    mSource = std::make_shared<Source>();
    mSource->reading = *reading;
    mSource->antialiased = mAntialiased;
    mWork = new WantedWork(kWorkers, [source = mSource, drawer = this](const WantedWork::Job& job) -> WantedWork::Delivery {
        const QImage picture = source->draw(job.kind, quint32(job.index), job.size);
        return [drawer, job, picture] {
            Q_EMIT drawer->drawn(job.kind, quint32(job.index), job.size, picture);
        };
    }, this);
}

// Holds for drawings that start later; nothing is drawn again because of it.
void PdfPageDrawer::setAntialiased(bool on)
{
    mAntialiased = on;
    if (mSource)
        mSource->antialiased = on;
}

void PdfPageDrawer::want(Kind kind, const QList<Request>& requests)
{
    // kind is used as an index into mWanted, so other values are turned away.
    if (kind < Page || kind > Natural)
        return;
    mWanted[kind] = requests;
    pp_want();
}

// Sends the lists of all kinds anew, pages before thumbnails before natural pictures. Without a
// document it does nothing.
void PdfPageDrawer::pp_want()
{
    if (!mWork)
        return;
    QList<WantedWork::Job> jobs;
    for (int kind = Page; kind <= Natural; ++kind) {
        for (const Request& r : std::as_const(mWanted[kind]))
            jobs.append(WantedWork::Job{kind, qint64(r.page), r.size, mTicket});
    }
    mWork->want(jobs);
}

// The job is built as in pp_want(), with size and ticket, so that it can match one sent from
// there.
bool PdfPageDrawer::isRunning(Kind kind, const Request& request) const
{
    return mWork && mWork->isRunning(WantedWork::Job{kind, qint64(request.page), request.size, mTicket});
}

bool PdfPageDrawer::isIdle() const
{
    return !mWork || mWork->isIdle();
}

} // namespace ZNTPDFLib
