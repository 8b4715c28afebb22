/*
 * Presents the dictionary of one release as typed values. The dictionary comes either straight
 * from the caller or from an XML node, which p_parseXml turns into text and reads as a property
 * list. Getters look their key up at each call and convert what they find, and setters write back
 * in the form the matching getter expects, so nothing has to be kept in step. Values of an
 * unexpected type lead to a neutral result, not to an error.
 */
#include "base/ZNTAppUpdateItem.h"

#include "core/Variant.h"
#include "core/ZNTXmlPlistParser.h"

#include <QDomDocument>
#include <QTextStream>

namespace ZNTAppUpdaterLib {

namespace {

// Frozen: the keys of the published feed.
const QString kDescription = QStringLiteral("description");
const QString kReleased = QStringLiteral("released");
const QString kStage = QStringLiteral("stage");
const QString kBug = QStringLiteral("bug");
const QString kMajor = QStringLiteral("major");
const QString kMinor = QStringLiteral("minor");
const QString kSizeInfo = QStringLiteral("sizeinfo");
const QString kAppName = QStringLiteral("appname");
const QString kDownloads = QStringLiteral("downloads");
const QString kPlatform = QStringLiteral("platform");
const QString kUrl = QStringLiteral("url");

} // namespace

ZNTAppUpdateItem::ZNTAppUpdateItem(const Dictionary& properties)
{
    // A null dictionary is not passed on, so the item stays as the base class made it.
    if (!properties.isNull())
        setData(properties);
}

ZNTAppUpdateItem::ZNTAppUpdateItem(const QDomNode& node)
{
    // The result is dropped: a caller of this constructor sees a failed read only as an item
    // without values.
    p_parseXml(node);
}

bool ZNTAppUpdateItem::p_parseXml(const QDomNode& node)
{
    if (node.isNull())
        return false;
    QString xml;
    QTextStream out(&xml);
    // The property-list parser takes text, so the node is written out again. An indent of -1 adds
    // no white space, which keeps the texts inside the elements as they were.
    node.save(out, -1);
    out.flush();
    const ZNTCoreLib::ZNTXmlPlistParser reader(xml);
    const Dictionary root = Dictionary::fromVariant(reader.data());
    if (root.isNull())
        return false;
    setData(root);
    return true;
}

qint64 ZNTAppUpdateItem::p_integer(const QString& key) const
{
    const QVariant value = valueForKey(key);
    if (variantIsNumber(value))
        return value.toLongLong();
    // The whole text has to be a decimal integer: " 12 " gives 12, while "12b", "1.5" and the
    // empty text of an absent key give 0. A caller therefore cannot tell an absent number from a
    // stored 0.
    bool ok = false;
    const qint64 number = value.toString().trimmed().toLongLong(&ok);
    return ok ? number : 0;
}

QString ZNTAppUpdateItem::description() const
{
    // Base64 is plain ASCII, so the Latin-1 step loses nothing of a well-formed value.
    const QByteArray encoded = valueForKey(kDescription).toString().toLatin1();
    return QString::fromUtf8(QByteArray::fromBase64(encoded)); // line breaks are skipped
}

void ZNTAppUpdateItem::setDescription(const QString& html)
{
    const QByteArray encoded = html.toUtf8().toBase64();
    QStringList lines;
    // mid() shortens the last line by itself. 100 bytes of UTF-8 make 136 Base64 characters,
    // stored as lines of 76 and 60; an empty text makes no line and is stored as an empty text.
    for (qsizetype at = 0; at < encoded.size(); at += 76)
        lines.append(QString::fromLatin1(encoded.mid(at, 76)));
    setValueForKey(kDescription, lines.join(QLatin1Char('\n')));
}

QDateTime ZNTAppUpdateItem::released() const
{
    const QVariant value = valueForKey(kReleased);
    // The exact type is tested because QVariant would also convert a text to a date; a date stored
    // as text counts as no date.
    return value.metaType().id() == QMetaType::QDateTime ? value.toDateTime() : QDateTime();
}

void ZNTAppUpdateItem::setReleased(const QDateTime& date) { setValueForKey(kReleased, date); }
QString ZNTAppUpdateItem::version_stage() const { return valueForKey(kStage).toString(); }
void ZNTAppUpdateItem::setVersion_stage(const QString& stage) { setValueForKey(kStage, stage); }
qint64 ZNTAppUpdateItem::version_bug() const { return p_integer(kBug); }
void ZNTAppUpdateItem::setVersion_bug(qint64 value) { setValueForKey(kBug, value); }
qint64 ZNTAppUpdateItem::version_major() const { return p_integer(kMajor); }
void ZNTAppUpdateItem::setVersion_major(qint64 value) { setValueForKey(kMajor, value); }
qint64 ZNTAppUpdateItem::version_minor() const { return p_integer(kMinor); }
void ZNTAppUpdateItem::setVersion_minor(qint64 value) { setValueForKey(kMinor, value); }
QString ZNTAppUpdateItem::sizeDescription() const { return valueForKey(kSizeInfo).toString(); }
void ZNTAppUpdateItem::setSizeDescription(const QString& text) { setValueForKey(kSizeInfo, text); }
QString ZNTAppUpdateItem::appName() const { return valueForKey(kAppName).toString(); }
void ZNTAppUpdateItem::setAppName(const QString& name) { setValueForKey(kAppName, name); }

// "d" has no test of its own and shares 0 with unknown and absent stages. Code 7 is thus stored as
// "d" and read back as 0, while 1 to 3 come back unchanged.
qint64 ZNTAppUpdateItem::version_stageCode() const
{
    const QString stage = version_stage();
    if (stage.compare(QLatin1String("a"), Qt::CaseInsensitive) == 0)
        return 1;
    if (stage.compare(QLatin1String("b"), Qt::CaseInsensitive) == 0)
        return 2;
    if (stage.compare(QLatin1String("f"), Qt::CaseInsensitive) == 0)
        return 3;
    return 0;
}

void ZNTAppUpdateItem::setVersion_stageCode(qint64 code)
{
    switch (code) {
    case 1: setVersion_stage(QStringLiteral("a")); break;
    case 2: setVersion_stage(QStringLiteral("b")); break;
    case 3: setVersion_stage(QStringLiteral("f")); break;
    default: setVersion_stage(QStringLiteral("d")); break;
    }
}

// Chosen when the program is compiled. These names are compared with the feed's "platform" values,
// so they have to match the feed's spelling apart from letter case.
QString ZNTAppUpdateItem::activePlatformName()
{
#if defined(Q_OS_MACOS)
    return QStringLiteral("osx");
#elif defined(Q_OS_WIN)
    return QStringLiteral("windows");
#elif defined(Q_OS_LINUX)
    return QStringLiteral("unix");
#else
    return QString();
#endif
}

QString ZNTAppUpdateItem::downloadUrlForActivePlatform() const
{
    const QString platform = activePlatformName();
    const QVariant downloads = valueForKey(kDownloads);
    // Without the test for an empty platform name, an entry whose "platform" is empty would match
    // on a system that has no name here.
    if (platform.isEmpty() || downloads.metaType().id() != QMetaType::QVariantList)
        return QString();
    for (const QVariant& element : downloads.toList()) {
        const Dictionary entry = Dictionary::fromVariant(element);
        // An element that is no dictionary is passed over, so it does not hide a usable entry
        // after it.
        if (entry.isNull())
            continue;
        if (entry.value(kPlatform).toString().compare(platform, Qt::CaseInsensitive) == 0)
            return entry.value(kUrl).toString(); // the first match wins, with or without a "url"
    }
    return QString();
}

} // namespace ZNTAppUpdaterLib
