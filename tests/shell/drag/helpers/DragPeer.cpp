// The other process of the real drag tests, on the same X display:
//   fv_drag_peer target        a window that takes a drop of files
//   fv_drag_peer source FILE…  a window that drags FILE… out when pressed and moved
// It reports on standard output, one line each: "ready X Y W H" (its global
// geometry) once painted; the target "entered" and "moved" per position of
// a drag over it, then, on the drop, "file <sha-256> <path>" for each local
// file of the drop's "text/uri-list" it could read ("unreadable <path>"
// otherwise) and "dropped"; the source "action <action>" as the target's
// answer to its drag changes and "finished <action>" when its drag ended. Either ends after its drop or drag.
#include <QApplication>
#include <QCryptographicHash>
#include <QDrag>
#include <QDragEnterEvent>
#include <QFile>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <cstdio>
#include <optional>

namespace {

void say(const QString& line)
{
    std::fputs(qPrintable(line + u'\n'), stdout);
    std::fflush(stdout);
}

class Peer : public QWidget {
public:
    explicit Peer(const QList<QUrl>& offered) : mOffered(offered)
    {
        setAcceptDrops(offered.isEmpty());
        setGeometry(1600, 60, 280, 280);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter(this).fillRect(rect(), mOffered.isEmpty() ? Qt::darkGreen : Qt::darkBlue);
        if (!mReady) {
            mReady = true;
            const QPoint at = mapToGlobal(QPoint(0, 0));
            say(QStringLiteral("ready %1 %2 %3 %4").arg(at.x()).arg(at.y()).arg(width()).arg(height()));
        }
    }
    void dragEnterEvent(QDragEnterEvent* event) override
    {
        if (!event->mimeData()->hasUrls())
            return;
        event->setDropAction(Qt::CopyAction);
        event->accept();
        say(QStringLiteral("entered"));
    }
    void dragMoveEvent(QDragMoveEvent* event) override
    {
        event->setDropAction(Qt::CopyAction);
        event->accept();
        say(QStringLiteral("moved"));
    }
    void dropEvent(QDropEvent* event) override
    {
        const QByteArray list = event->mimeData()->data(QStringLiteral("text/uri-list"));
        for (const QByteArray& raw : list.split('\n')) {
            const QByteArray line = raw.trimmed();
            if (line.isEmpty() || line.startsWith('#'))
                continue;
            const QString path = QUrl::fromEncoded(line).toLocalFile();
            QFile file(path);
            if (path.isEmpty() || !file.open(QIODevice::ReadOnly)) {
                say(QStringLiteral("unreadable ") + QString::fromUtf8(line));
                continue;
            }
            const QByteArray hash = QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex();
            say(QStringLiteral("file ") + QString::fromLatin1(hash) + u' ' + path);
        }
        event->setDropAction(Qt::CopyAction);
        event->accept();
        say(QStringLiteral("dropped"));
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    }
    void mousePressEvent(QMouseEvent* event) override { mPress = event->position().toPoint(); }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        if (!mPress || mOffered.isEmpty()
            || (event->position().toPoint() - *mPress).manhattanLength() < QApplication::startDragDistance())
            return;
        mPress.reset();
        auto* data = new QMimeData;
        data->setUrls(mOffered);
        // Qt deletes the drag once the target has read its data (on X11
        // after exec() returned): the program ends then.
        auto* drag = new QDrag(this);
        drag->setMimeData(data);
        connect(drag, &QObject::destroyed, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
        // The target's answers to the drag's positions: a release before
        // the first acceptance arrived is no drop.
        connect(drag, &QDrag::actionChanged, this,
                [](Qt::DropAction now) { say(QStringLiteral("action %1").arg(int(now))); });
        const Qt::DropAction action = drag->exec(Qt::CopyAction);
        say(QStringLiteral("finished %1").arg(int(action)));
    }

private:
    QList<QUrl> mOffered;
    bool mReady = false;
    std::optional<QPoint> mPress;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList arguments = app.arguments().mid(1);
    const QString role = arguments.value(0);
    QList<QUrl> offered;
    for (const QString& path : arguments.mid(1))
        offered.append(QUrl::fromLocalFile(path));
    if ((role != QLatin1String("target") || !offered.isEmpty()) && (role != QLatin1String("source") || offered.isEmpty())) {
        std::fputs("usage: fv_drag_peer target | source FILE...\n", stderr);
        return 2;
    }
    Peer peer(offered);
    peer.show();
    return app.exec();
}
