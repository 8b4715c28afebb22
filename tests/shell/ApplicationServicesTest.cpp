// The one start-up: every service of the lower layers installed, and put
// back when the program ends.
#include "base/FileType.h"
#include "base/ZNTBundledApp.h"
#include "shell/ApplicationServices.h"
#include "core/PictureService.h"
#include "core/gui/DialogService.h"
#include "core/gui/QtPictureService.h"
#include "model/book/AppBook.h"
#include "model/book/AppBookReaders.h"
#include "model/book/AppModelEnvironment.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QImage>
#include <QThread>
#include <gtest/gtest.h>

namespace {

class RecordingDialogs final : public DialogService {
public:
    void showAlert(const Alert& alert) override
    {
        messages.append(alert.message);
        onEventLoopThread.append(QThread::currentThread() == QCoreApplication::instance()->thread());
    }
    QStringList messages;
    QList<bool> onEventLoopThread;
};

// An application object whose texts are marked, to see whose the model asks.
class MarkedApp : public ZNTApplicationLib::ZNTBundledApp {
public:
    QString localizedString(const QString& key, const QString&, const QString&) const override
    {
        return QStringLiteral("marked ") + key;
    }
};

} // namespace

TEST(ApplicationServices, InstallsEveryServiceAndPutsThemBack)
{
    ScopedErrorRecorder before;
    const PictureServiceRef picturesBefore = pictureService();
    const auto environmentBefore = AppModelEnvironment::shared();
    const MarkedApp app;
    const auto dialogs = std::make_shared<RecordingDialogs>();
    {
        const auto services = installApplicationServices(app, dialogs);

        // 1. Pictures through the Qt service.
        EXPECT_NE(pictureService(), picturesBefore);
        EXPECT_TRUE(std::dynamic_pointer_cast<const QtPictureService>(pictureService()));
        QImage image(3, 2, QImage::Format_RGB32);
        image.fill(Qt::green);
        EXPECT_EQ(decodedPicture(encodedPicture(image, "PNG")).value<QImage>().size(), QSize(3, 2));

        // 2. Reports become alerts, a worker's on the event loop.
        QThread* worker = QThread::create([] { reportError(ErrorReport{-50, QStringLiteral("from a worker"), {}}); });
        worker->start();
        worker->wait();
        delete worker;
        EXPECT_TRUE(dialogs->messages.isEmpty());
        QCoreApplication::processEvents();
        EXPECT_EQ(dialogs->messages, QStringList{QStringLiteral("from a worker")});
        EXPECT_EQ(dialogs->onEventLoopThread, QList<bool>{true});

        // 3. The file types are registered.
        EXPECT_TRUE(FileType::registeredType(QStringLiteral("image/png")));
        // The book readers: a record class for every format, a consumer for a file.
        for (const char* format : {"epub", "pdf", "cbz", "rtf", "lit"})
            EXPECT_TRUE(AppBookReaders::make(AppBookReaders::classNameForFormat(QString::fromLatin1(format)))) << format;
        EXPECT_TRUE(AppBookReaders::makeConsumer(FolderItem(QCoreApplication::applicationFilePath())));

        // 4. The model asks the application object it was given.
        EXPECT_NE(AppModelEnvironment::shared(), environmentBefore);
        EXPECT_EQ(AppBook(ZNTEBookLib::ZNTEBookRef()).label(), QStringLiteral("marked Untitled"));
    }
    EXPECT_EQ(pictureService(), picturesBefore);
    EXPECT_EQ(AppModelEnvironment::shared(), environmentBefore);
    reportError(ErrorReport{1, QStringLiteral("after"), {}});
    EXPECT_EQ(before.reports().size(), 1) << "the sink before is back";
    EXPECT_EQ(dialogs->messages.size(), 1);
}
