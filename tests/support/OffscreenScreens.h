#pragma once
// The offscreen platform's screen, made of a configuration file named on
// QT_QPA_PLATFORM. A screen is asked for by its size in logical pixels: with
// QT_SCALE_FACTOR set (the "@2x" runs) its pixels are that many times more,
// so windows meet the same room at every scale.
#include <QByteArray>
#include <QFile>
#include <QSize>
#include <QString>

namespace OffscreenScreens {

inline double scaleFactor()
{
    bool ok = false;
    const double factor = qEnvironmentVariable("QT_SCALE_FACTOR").toDouble(&ok);
    return ok && factor > 0 ? factor : 1.0;
}

// Writes a configuration of one screen of logical size at path; false when it cannot.
inline bool writeConfig(const QString& path, const QSize& logical)
{
    const double factor = scaleFactor();
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const QByteArray json = QStringLiteral("{\"screens\": [{\"name\": \"Sized\", \"x\": 0, \"y\": 0, \"width\": %1, "
                                           "\"height\": %2, \"logicalDpi\": 96, \"logicalBaseDpi\": 96, \"dpr\": 1}]}")
                                .arg(qRound(logical.width() * factor))
                                .arg(qRound(logical.height() * factor))
                                .toUtf8();
    return file.write(json) == json.size();
}

// The platform value that shows that screen.
inline QByteArray platformFor(const QString& configPath)
{
    return "offscreen:configfile=" + QFile::encodeName(configPath);
}

} // namespace OffscreenScreens
