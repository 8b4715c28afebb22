#include "ebook/readers/ZNTCHMConsumer.h"

#include "core/Pair.h"
#include "core/RtfCodePages.h"
#include "ebook/readers/PackageReading.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <QUrl>
#include <QtEndian>

using ZNTMetadataLib::ZNTMetadataElement;
using ZNTNCXLib::ZNTNCXDescriptorItem;
using ZNTNCXLib::ZNTNCXNavPoint;
using ZNTNCXLib::ZNTNCXNavPointList;
using ZNTNCXLib::ZNTNCXNavPointRef;

namespace {

constexpr qsizetype kWindowEntryMinimum = 112; // the last field read ends there
constexpr quint16 kSystemTitleCode = 3;        // frozen: the help format's record code
// A table of contents is a few hundred kilobytes; more is not one.
constexpr qsizetype kMaxSitemapBytes = 16 * 1024 * 1024;
// Lists nested deeper than this hang their items under the deepest level,
// so that a hostile sitemap cannot build a tree that recursion cannot walk.
constexpr qsizetype kMaxSitemapDepth = 64;

qint32 int32At(const QByteArray& data, qsizetype offset)
{
    return qFromLittleEndian<qint32>(data.constData() + offset);
}

// The data of the first "/#SYSTEM" record of that code, up to its first
// zero; empty when there is none. A record whose length runs past the end
// of the table ends the reading.
QString systemRecordText(const QByteArray& system, quint16 wanted)
{
    constexpr qsizetype kVersionBytes = 4;
    constexpr qsizetype kRecordHeadBytes = 4;
    for (qsizetype at = kVersionBytes; at + kRecordHeadBytes <= system.size();) {
        const quint16 code = qFromLittleEndian<quint16>(system.constData() + at);
        const qsizetype length = qFromLittleEndian<quint16>(system.constData() + at + 2);
        at += kRecordHeadBytes;
        if (length > system.size() - at)
            break;
        if (code == wanted) {
            const QByteArray data = system.mid(at, length);
            const qsizetype end = data.indexOf('\0');
            return ZNTCHMConsumer::decodedText(end < 0 ? data : data.left(end)).trimmed();
        }
        at += length;
    }
    return QString();
}

// One sitemap tag: its lower-case name, whether it closes, and its
// attributes with their values as written.
struct Tag {
    QString name;
    bool closing = false;
    QList<std::pair<QString, QByteArray>> attributes;

    QByteArray attribute(const char* wanted) const
    {
        for (const auto& [name, value] : attributes) {
            if (name.compare(QLatin1String(wanted), Qt::CaseInsensitive) == 0)
                return value;
        }
        return QByteArray();
    }
};

Tag parsedTag(const QString& text)
{
    static const QRegularExpression head(QStringLiteral(R"re(^<\s*(/?)\s*([A-Za-z][A-Za-z0-9]*))re"));
    static const QRegularExpression attribute(
        QStringLiteral(R"re(([A-Za-z_:][-A-Za-z0-9_:.]*)\s*=\s*(?:"([^"]*)"|'([^']*)'|([^\s"'>]+)))re"));
    Tag tag;
    const QRegularExpressionMatch match = head.match(text);
    if (!match.hasMatch())
        return tag; // a comment, a DOCTYPE, an instruction: nothing we read
    tag.closing = !match.captured(1).isEmpty();
    tag.name = match.captured(2).toLower();
    auto it = attribute.globalMatch(text, match.capturedEnd());
    while (it.hasNext()) {
        const QRegularExpressionMatch a = it.next();
        QString value = a.captured(2);
        if (a.capturedStart(3) >= 0)
            value = a.captured(3);
        else if (a.capturedStart(4) >= 0)
            value = a.captured(4);
        tag.attributes.append({a.captured(1), value.toLatin1()}); // the text is the bytes, one per character
    }
    return tag;
}

// The params of one sitemap object, put into its point.
void applyParam(const ZNTNCXNavPointRef& point, const Tag& param)
{
    const QString name = QString::fromLatin1(param.attribute("name")).toLower();
    const QByteArray value = param.attribute("value");
    if (value.isEmpty())
        return;
    if (name == QLatin1String("name")) {
        auto label = std::make_shared<ZNTNCXDescriptorItem>(QStringLiteral("navLabel"));
        label->setText(std::make_shared<ZNTMetadataElement>(QStringLiteral("text"),
                                                            QString::fromLatin1(QUrl::toPercentEncoding(value))));
        point->navLabels().append(label);
    } else if ((name == QLatin1String("local") || name == QLatin1String("url")) && !point->content()) {
        point->setContent(std::make_shared<ZNTMetadataElement>(
            QStringLiteral("content"), QVariant(),
            QList<Pair>{Pair(QStringLiteral("src"), QString(u'/' + ZNTCHMConsumer::decodedText(value)))}));
    }
}

} // namespace

QStringList ZNTCHMConsumer::supportedFormats() const
{
    return {QStringLiteral("chm")};
}

QString ZNTCHMConsumer::mimeType() const
{
    return QStringLiteral("application/vnd.ms-htmlhelp");
}

void ZNTCHMConsumer::p_extractorChanged()
{
    mmImagesPath.clear();
    mmPagesPath.clear();
    mmTOCPath.clear();
    mmTitleAndURL.reset();
    mmTitleAndUrlSearched = false;
    if (source().isNull())
        return;
    const QStringList names = browse();
    pp_getGeneralInfo();
    static const QStringList pictures = {"jpg", "tif", "png", "bmp", "gif"};
    for (const QString& name : names) {
        const QString extension = PackageReading::extensionOf(name);
        if (extension == QLatin1String("htm") || extension == QLatin1String("html"))
            mmPagesPath << name;
        else if (pictures.contains(extension))
            mmImagesPath << name;
        else if (extension == QLatin1String("hhc"))
            mmTOCPath = name;
    }
}

QStringList ZNTCHMConsumer::pp_getStringsAtOffsets(const QByteArray& data, const QList<qint32>& offsets)
{
    QStringList strings;
    for (const qint32 offset : offsets) {
        if (offset < 0 || offset >= data.size())
            continue;
        const qsizetype end = data.indexOf('\0', offset);
        strings << decodedText(data.mid(offset, end < 0 ? -1 : end - offset));
    }
    return strings;
}

void ZNTCHMConsumer::pp_getGeneralInfo()
{
    if (mmTitleAndUrlSearched)
        return;
    mmTitleAndUrlSearched = true;
    const std::optional<QByteArray> windows = extract(QStringLiteral("/#WINDOWS"));
    const std::optional<QByteArray> strings = extract(QStringLiteral("/#STRINGS"));
    QString title;
    QString home;
    if (windows && strings && windows->size() >= 8 && !strings->isEmpty()) {
        const qint32 entrySize = int32At(*windows, 4);
        // An entry size of 0 or less would never move on: the table ends.
        for (qsizetype at = 8; entrySize > 0 && at < windows->size(); at += entrySize) {
            const QByteArray entry = windows->mid(at, entrySize);
            if (entry.size() < kWindowEntryMinimum)
                continue;
            const QStringList s = pp_getStringsAtOffsets(
                *strings, {int32At(entry, 8), int32At(entry, 20), int32At(entry, 96), int32At(entry, 104),
                           int32At(entry, 108)});
            if (s.size() < 5 || s[0].compare(QLatin1String("main"), Qt::CaseInsensitive) != 0)
                continue;
            title = s[1];
            home = s[4].isEmpty() ? s[3] : s[4];
            break;
        }
    }
    // Compilers that write no window (chmcmd without one) keep the title
    // in the system table only.
    if (title.isEmpty()) {
        if (const std::optional<QByteArray> system = extract(QStringLiteral("/#SYSTEM")))
            title = systemRecordText(*system, kSystemTitleCode);
    }
    mmTitleAndURL = std::make_pair(title, home.isEmpty() ? home : u'/' + home);
}

QString ZNTCHMConsumer::titleFromTables()
{
    pp_getGeneralInfo();
    return mmTitleAndURL ? mmTitleAndURL->first : QString();
}

QString ZNTCHMConsumer::homePagePath()
{
    pp_getGeneralInfo();
    return mmTitleAndURL ? mmTitleAndURL->second : QString();
}

std::shared_ptr<ZNTNCXLib::ZNTNCXPackage> ZNTCHMConsumer::tableOfContents(const QString& title)
{
    if (mmTOCPath.isEmpty())
        return nullptr;
    // The name goes to the extractor exactly as listed: no shell stands between.
    const std::optional<QByteArray> sitemap = extract(mmTOCPath);
    if (!sitemap || sitemap->isEmpty() || sitemap->size() > kMaxSitemapBytes)
        return nullptr;
    return pp_parsehhc(*sitemap, title.isEmpty() ? source().name() : title);
}

// Help books carry no declared character set: UTF-8 when the bytes are
// valid UTF-8, else the Windows code page most of them were written in.
QString ZNTCHMConsumer::decodedText(const QByteArray& bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    return utf8.hasError() ? RtfCodePages::decode(1252, bytes) : text;
}

std::shared_ptr<ZNTNCXLib::ZNTNCXPackage> ZNTCHMConsumer::pp_parsehhc(const QByteArray& sitemap, const QString& title)
{
    // One character per byte, so that labels keep their bytes exactly.
    QString text = QString::fromLatin1(sitemap);
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(u'\r', u'\n');

    struct Level {
        ZNTNCXNavPointList* points; // where this list's items go
        ZNTNCXNavPointRef last;     // its latest item: a nested list hangs under it
    };
    auto package = std::make_shared<ZNTNCXLib::ZNTNCXPackage>();
    const auto navMap = package->navMap();
    QList<Level> levels;
    ZNTNCXNavPointRef openItem;  // the item whose object is still to come or open
    enum class InObject { No, Sitemap, Other } inObject = InObject::No;
    bool listed = false;

    static const QRegularExpression tagPattern(QStringLiteral("<[^<>]+>"));
    auto it = tagPattern.globalMatch(text);
    while (it.hasNext()) {
        const Tag tag = parsedTag(it.next().captured(0));
        if (tag.name.isEmpty())
            continue;
        if (tag.name == QLatin1String("ul")) {
            if (tag.closing) {
                if (levels.isEmpty())
                    continue; // a stray end before the first list
                levels.removeLast();
                openItem.reset();
                if (levels.isEmpty())
                    break; // the outermost list is complete
            } else if (levels.isEmpty()) {
                if (listed)
                    break;
                listed = true;
                levels.append({&navMap->navPoints(), nullptr});
            } else {
                const Level& current = levels.last();
                const bool deeper = current.last && levels.size() < kMaxSitemapDepth;
                levels.append({deeper ? &current.last->navPoints() : current.points, nullptr});
                openItem.reset();
            }
            continue;
        }
        if (levels.isEmpty())
            continue; // site properties and the like before the list
        if (tag.name == QLatin1String("li") && !tag.closing) {
            openItem = std::make_shared<ZNTNCXNavPoint>();
            levels.last().points->append(openItem);
            levels.last().last = openItem;
        } else if (tag.name == QLatin1String("object")) {
            if (tag.closing) {
                if (inObject == InObject::Sitemap)
                    openItem.reset(); // the item is complete; another object's end leaves it open
                inObject = InObject::No;
            } else if (tag.attribute("type").trimmed().compare("text/sitemap", Qt::CaseInsensitive) == 0) {
                inObject = InObject::Sitemap;
                if (!openItem) { // an object without its <li>
                    openItem = std::make_shared<ZNTNCXNavPoint>();
                    levels.last().points->append(openItem);
                    levels.last().last = openItem;
                }
            } else {
                inObject = InObject::Other;
            }
        } else if (tag.name == QLatin1String("param") && inObject == InObject::Sitemap && openItem) {
            applyParam(openItem, tag);
        }
    }
    if (!listed)
        return nullptr;
    auto titleItem = std::make_shared<ZNTNCXDescriptorItem>(QStringLiteral("docTitle"));
    titleItem->setText(std::make_shared<ZNTMetadataElement>(QStringLiteral("text"), title));
    package->setDocTitle(titleItem);
    return package;
}
