/*
 * Holds the fallback answers and the one shared service. When only showAlert() is overridden,
 * ask() goes through confirm(), which shows the alert and then cancels.
 */
#include "core/gui/DialogService.h"

#include <QMutex>
#include <QMutexLocker>

namespace {
QMutex gLock;
std::shared_ptr<DialogService> gInstalled; // guarded by gLock
} // namespace

bool DialogService::confirm(const Alert& alert)
{
    showAlert(alert);
    return false;
}

DialogService::Answer DialogService::ask(const Alert& alert)
{
    return confirm(alert) ? Answer::Action : Answer::Cancel;
}

QStringList DialogService::chooseFiles(const FileRequest&)
{
    return {};
}

std::optional<QColor> DialogService::chooseColor(const ColorRequest&)
{
    return std::nullopt;
}

std::shared_ptr<DialogService> DialogService::installed()
{
    // The copy taken under the lock keeps the service alive for the caller even if another is
    // installed meanwhile.
    QMutexLocker lock(&gLock);
    return gInstalled;
}

std::shared_ptr<DialogService> DialogService::install(std::shared_ptr<DialogService> service)
{
    QMutexLocker lock(&gLock);
    std::swap(gInstalled, service);
    return service;
}
