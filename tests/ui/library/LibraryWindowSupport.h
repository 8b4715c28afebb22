#pragma once
// What the library window tests share: the application as windows see it
// and small helpers for books, covers and waiting on the event loop.
#include "app/base/AppPreference.h"
#include "core/Variant.h"
#include "core/ZNTNotificationCenter.h"
#include "core/gui/PictureUtilities.h"
#include "library/AppDatabase.h"
#include "model/book/AppBook.h"
#include "ui/library/LibraryViewerWind.h"
#include "ui/shared/AppShell.h"
#include "websharing/AppWebServerSession.h"

#include <QCoreApplication>
#include <QTest>

namespace {

using ZNTCoreNotificationLib::ZNTNotificationCenter;

// The application as windows see it: a centre that records what is posted,
// preferences in a temporary folder, and one web server for the
// application, started and stopped as the application does.
class WindowShell : public AppShell, public ZNTCoreNotificationLib::ZNTNotificationListener {
public:
    explicit WindowShell(const QString& preferencesFolder) : mFolder(preferencesFolder) { centre.add(this); }
    ~WindowShell() override
    {
        if (server)
            server->tearDown();
    }
    ZNTNotificationCenter* notificationCenter() override { return &centre; }
    AppPreference* preferences() override { return &prefs; }
    const AppLists* lists() const override { return nullptr; }
    const AppLocalizedLists* localizedLists() const override { return nullptr; }
    FolderItem documentsFolder() override { return {}; }
    QWidget* activeLibraryWindow() override { return nullptr; }
    bool WebServerStart(const AppDatabaseRef& library) override
    {
        if (server && server->isRunning())
            return server->activeDB() == library;
        if (!library || !library->isValid())
            return false;
        if (server && server->activeDB() != library) {
            server->tearDown();
            server.reset();
        }
        if (!server) {
            WebSharingSettings settings;
            settings.port = 0;                       // a free port of 127.0.0.1
            settings.preferencesFolder = mFolder;
            server = std::make_shared<AppWebServerSession>(library, settings);
        }
        server->startSession();
        if (!server->isRunning())
            return false;
        centre.notify(QStringLiteral("wsstatuschanged"), QVariant(), objectVariant(server));
        return true;
    }
    bool WebServerStop() override
    {
        if (server && server->isRunning()) {
            server->stopSession();
            if (!server->isRunning())
                centre.notify(QStringLiteral("wsstatuschanged"), QVariant(), objectVariant(server));
        }
        return true;
    }
    bool WebServerActive() override { return server && server->isRunning(); }
    bool handleNotification(const QString& name, const QVariant& sender, const QVariant& value) override
    {
        names.append(name);
        senders.append(sender.value<QObject*>());
        data.append(value);
        return false;
    }
    void clear()
    {
        names.clear();
        senders.clear();
        data.clear();
    }
    qsizetype count(const char* name) const { return names.count(QString::fromLatin1(name)); }

    ZNTNotificationCenter centre;
    AppPreference prefs;
    std::shared_ptr<AppWebServerSession> server;
    QStringList names;
    QList<QObject*> senders;
    QVariantList data;

private:
    QString mFolder;
};

inline AppBookRef memoryBook(const QString& title)
{
    auto record = std::make_shared<ZNTEBookLib::ZNTEBook>();
    record->setTitle(title);
    return std::make_shared<AppBook>(record);
}

inline QByteArray coverBytes(int i)
{
    QImage picture(120, 180, QImage::Format_RGB32);
    picture.fill(QColor::fromHsv((i * 47) % 360, 200, 215));
    return ZNTCoreLib::zntPictureEncoded(picture, "PNG");
}

inline QRect inContent(LibraryViewerWind* window, QWidget* control)
{
    return QRect(control->mapTo(window->centralWidget(), QPoint(0, 0)), control->size());
}

template <class Predicate>
bool waitFor(Predicate predicate)
{
    return QTest::qWaitFor(predicate, 20000);
}

inline void deleteClosed()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace
