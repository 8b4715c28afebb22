#include "base/AppPreference.h"

#include "base/ZNTBundledApp.h"
#include "core/Variant.h"

#include <QUrl>
#include <cmath>

namespace {

// Frozen: the keys of the preferences file.
const QString kQuitOnClosure = QStringLiteral("quitOnClosure");
const QString kLibraryPath = QStringLiteral("libraryPath");
const QString kCopyFiles = QStringLiteral("copyFiles");
const QString kModifyFileName = QStringLiteral("modifyFileNameAtStoring");
const QString kMoveToTrash = QStringLiteral("moveToTrash");
const QString kAutoUpload = QStringLiteral("autoUploadToBestCloud");
const QString kViewBooksScale = QStringLiteral("viewBooksScale");
const QString kCheckUpdates = QStringLiteral("checkupdatesatlaunch");
const QString kRecentAddresses = QStringLiteral("recentEmailAddresses");
const QString kLastIdx = QStringLiteral("lastIdx");
const QString kMaxNum = QStringLiteral("maxNum");
const QString kAddresses = QStringLiteral("addresses");
const QString kLibraryWindCoord = QStringLiteral("libraryWindCoord");
const QString kWebWindCoord = QStringLiteral("webWindCoord");

QString identifier()
{
    return QStringLiteral("quernfield.") + ZNTApplicationLib::ZNTBundledApp::shared().bundleName().toLower() + QStringLiteral(".prefs");
}

} // namespace

AppPreference::AppPreference()
    : ZNTPreference(identifier(), QStringLiteral("101"), FolderItem())
{
    p_read();
}

void AppPreference::p_init()
{
    ZNTPreference::p_init();
    setValue(kQuitOnClosure, true);
    setValue(kLibraryPath, QString());
    setValue(kCopyFiles, true);
    setValue(kModifyFileName, true);
    setValue(kMoveToTrash, false);
    setValue(kAutoUpload, false);
    setValue(kViewBooksScale, qint64(kDefaultBooksViewScale));
    setValue(kCheckUpdates, false);
    Dictionary ring = Dictionary::create();
    ring.setValue(kLastIdx, qint64(-1));
    ring.setValue(kMaxNum, kDefaultRecentAddressesMax);
    setValue(kRecentAddresses, ring.toVariant());
}

bool AppPreference::p_boolValue(const QString& key) const
{
    const QVariant v = value(key);
    if (v.metaType().id() == QMetaType::Bool)
        return v.toBool();
    if (variantIsNumber(v))
        return v.toDouble() != 0;
    if (variantIsText(v)) {
        const QString t = v.toString().trimmed();
        return t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0
               || t.compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0 || t == QLatin1String("1");
    }
    return false;
}

FolderItem AppPreference::defaultLibrary() const
{
    const QString stored = value(kLibraryPath).toString();
    if (stored.isEmpty())
        return FolderItem();
    const QUrl url(stored);
    if (url.isLocalFile())
        return FolderItem(url.toLocalFile());
    if (stored.startsWith(QLatin1Char('/')))
        return FolderItem(stored);
    return FolderItem(); // neither a file URL nor an absolute path
}

void AppPreference::setDefaultLibrary(const FolderItem& folder)
{
    setDefaultLibraryOpened(!folder.isNull() && folder.exists() ? folder : FolderItem());
}

void AppPreference::setDefaultLibraryOpened(const FolderItem& folder)
{
    setValue(kLibraryPath, folder.isNull() ? QString() : QUrl::fromLocalFile(folder.path()).toString());
}

bool AppPreference::copyFiles() const { return p_boolValue(kCopyFiles); }
void AppPreference::setCopyFiles(bool value) { setValue(kCopyFiles, value); }
bool AppPreference::autoUploadToBestCloudAvail() const { return p_boolValue(kAutoUpload); }
void AppPreference::setAutoUploadToBestCloudAvail(bool value) { setValue(kAutoUpload, value); }
bool AppPreference::moveToTrashAfterCopy() const { return p_boolValue(kMoveToTrash); }
void AppPreference::setMoveToTrashAfterCopy(bool value) { setValue(kMoveToTrash, value); }
bool AppPreference::quitOnClosure() const { return p_boolValue(kQuitOnClosure); }
void AppPreference::setQuitOnClosure(bool value) { setValue(kQuitOnClosure, value); }
bool AppPreference::changeFileNameAfterCopy() const { return p_boolValue(kModifyFileName); }
void AppPreference::setChangeFileNameAfterCopy(bool value) { setValue(kModifyFileName, value); }
bool AppPreference::checkUpdatesAtLaunch() const { return p_boolValue(kCheckUpdates); }
void AppPreference::setCheckUpdatesAtLaunch(bool value) { setValue(kCheckUpdates, value); }

std::optional<QRect> AppPreference::libraryWindowCoord() const { return p_windowCoord(kLibraryWindCoord); }
void AppPreference::setLibraryWindowCoord(const std::optional<QRect>& frame) { p_setWindowCoord(kLibraryWindCoord, frame); }
std::optional<QRect> AppPreference::webWindowCoord() const { return p_windowCoord(kWebWindCoord); }
void AppPreference::setWebWindowCoord(const std::optional<QRect>& frame) { p_setWindowCoord(kWebWindCoord, frame); }

int AppPreference::preferredBooksViewScale() const
{
    bool ok = false;
    const qint64 stored = value(kViewBooksScale).toLongLong(&ok);
    if (!ok || stored < kMinimumBooksViewScale || stored > std::numeric_limits<int>::max())
        return kDefaultBooksViewScale;
    return int(stored);
}

void AppPreference::setPreferredBooksViewScale(int percent)
{
    if (percent < kMinimumBooksViewScale || percent > kMaximumBooksViewScale)
        return;
    setValue(kViewBooksScale, qint64(percent));
}

std::optional<QRect> AppPreference::p_windowCoord(const QString& key) const
{
    const QString text = value(key).toString();
    if (text.isEmpty())
        return std::nullopt;
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 4)
        return std::nullopt;
    int numbers[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        const double number = parts.at(i).trimmed().toDouble(&ok);
        if (!ok || !std::isfinite(number) || std::abs(number) > 1e9)
            return std::nullopt;
        numbers[i] = int(std::trunc(number)); // toward zero: 10.9 is 10
    }
    return QRect(numbers[0], numbers[1], numbers[2], numbers[3]);
}

void AppPreference::p_setWindowCoord(const QString& key, const std::optional<QRect>& frame)
{
    if (!frame) {
        setValue(key, QString());
        return;
    }
    setValue(key, QStringLiteral("%1,%2,%3,%4").arg(frame->left()).arg(frame->top()).arg(frame->width()).arg(frame->height()));
}

QStringList AppPreference::recentEmailAddresses() const
{
    const Dictionary ring = Dictionary::fromVariant(value(kRecentAddresses));
    if (ring.isNull())
        return {};
    const QVariant addresses = ring.value(kAddresses);
    if (addresses.metaType().id() != QMetaType::QVariantList)
        return {};
    QStringList list;
    for (const QVariant& address : addresses.toList())
        list.append(address.toString());
    return list;
}

qint64 AppPreference::pp_recentEmailAddressesMax() const
{
    const Dictionary ring = Dictionary::fromVariant(value(kRecentAddresses));
    if (ring.isNull() || !ring.hasKey(kMaxNum))
        return kDefaultRecentAddressesMax;
    const qint64 max = ring.value(kMaxNum).toLongLong();
    return max < 1 ? kDefaultRecentAddressesMax : max; // a ring of no slot cannot hold an address
}

qint64 AppPreference::pp_recentEmailAddressesLastIdx() const
{
    const Dictionary ring = Dictionary::fromVariant(value(kRecentAddresses));
    if (ring.isNull() || !ring.hasKey(kLastIdx))
        return -1;
    return ring.value(kLastIdx).toLongLong();
}

void AppPreference::recentEmailAddressesAdd(const QString& address, bool writeNow)
{
    Q_UNUSED(writeNow); // every change is written
    if (address.isEmpty())
        return;
    QStringList list = recentEmailAddresses();
    if (list.contains(address, Qt::CaseInsensitive))
        return;
    const qint64 max = pp_recentEmailAddressesMax();
    qint64 last = pp_recentEmailAddressesLastIdx();
    if (list.size() < max) {
        list.append(address);
    } else {
        // An edited file may hold any index: the next slot must exist.
        last = std::clamp<qint64>(last, -1, list.size() - 2);
        ++last;
        list[last] = address;
        if (last == list.size() - 1)
            last = -1;
    }
    Dictionary ring = Dictionary::create();
    ring.setValue(kLastIdx, last);
    ring.setValue(kMaxNum, max);
    ring.setValue(kAddresses, QVariant(QVariantList(list.begin(), list.end())));
    setValue(kRecentAddresses, ring.toVariant());
}

