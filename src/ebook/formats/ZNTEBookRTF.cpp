#include "ebook/formats/ZNTEBookRTF.h"

#include "core/FileUtilities.h"
#include "core/RtfReader.h"
#include "ebook/formats/FormatRecordSupport.h"
#include "ebook/record/EBookKeys.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QUrl>

namespace ZNTEBookLib {

using FormatRecords::setStatistic;
using FormatRecords::statistic;

namespace {

constexpr QLatin1String kKeyUserDictionary{"userdict"};
constexpr qint64 kStatusNoFile = 1002;
constexpr qint64 kStatusNotAFile = 1000;

const QStringList& pictureExtensions()
{
    static const QStringList extensions = {
        QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"), QStringLiteral("bmp"),
        QStringLiteral("tif"), QStringLiteral("tiff"), QStringLiteral("gif"), QStringLiteral("giff"),
    };
    return extensions;
}

// The raw text after the first word in text up to the next "}" (to the end
// when none follows); none when word is absent.
std::optional<QString> rawValue(QStringView text, QLatin1String word)
{
    const qsizetype at = text.indexOf(word);
    if (at < 0)
        return std::nullopt;
    const qsizetype start = at + word.size();
    const qsizetype end = text.indexOf(QLatin1Char('}'), start);
    return (end < 0 ? text.mid(start) : text.mid(start, end - start)).toString();
}

// A raw value as the document means it: escapes decoded in its code page.
QString decoded(const QString& raw, int codePage)
{
    if (raw.isEmpty())
        return raw;
    const QString wrapped = QStringLiteral("{\\rtf1\\ansi\\ansicpg%1 %2}").arg(codePage).arg(raw);
    return RtfReader::toPlainText(wrapped).trimmed();
}

QString textValue(QStringView text, QLatin1String word, int codePage)
{
    const std::optional<QString> raw = rawValue(text, word);
    return raw ? decoded(*raw, codePage) : QString();
}

// The leading whole number of text (blanks before it skipped); 0 when none.
qint64 leadingNumber(const QString& text)
{
    static const QRegularExpression number(QStringLiteral("^\\s*(-?\\d+)"));
    const QRegularExpressionMatch match = number.match(text);
    return match.hasMatch() ? match.captured(1).toLongLong() : 0;
}

// "\yr2019\mo7\dy4\hr10\min5": the parts present, as a publication date.
std::optional<PublicationDate> creationDate(const QString& raw)
{
    int year = 0;
    int month = 0;
    int day = 0;
    for (const QString& part : raw.split(QLatin1Char('\\'))) {
        const QString code = part.left(2);
        const int value = int(leadingNumber(part.mid(2)));
        if (code == QLatin1String("yr"))
            year = value;
        else if (code == QLatin1String("mo"))
            month = value;
        else if (code == QLatin1String("dy"))
            day = value;
    }
    if (year <= 0)
        return std::nullopt;
    QString text = QString::number(year).rightJustified(4, QLatin1Char('0'));
    if (month > 0) {
        text += QStringLiteral("-%1").arg(month, 2, 10, QLatin1Char('0'));
        if (day > 0)
            text += QStringLiteral("-%1").arg(day, 2, 10, QLatin1Char('0'));
    }
    return PublicationDate::parse(text);
}

// How far into a document its header is looked for: the tables before the
// information group (fonts, colours, styles, lists) rarely run past a few
// hundred kilobytes, and a document may be large with its pictures.
constexpr qint64 kHeaderScanBytes = 4 * 1024 * 1024;

bool isAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// What the header of an RTF document holds for us: the information group
// and the user properties group, each from its "{" to its "}" (empty when
// absent), and the header's bytes (for its code page). Both are groups of
// the document's own group, wherever they stand before the body: the walk
// ends at the first paragraph mark of the document's own level ("\par",
// "\pard"), at the document's end, or at the end of bytes. Escaped braces
// and backslashes, and the data of "\bin", are no structure.
struct HeaderGroups {
    QByteArray header;
    QByteArray information;
    QByteArray userProperties;
};

HeaderGroups headerGroups(const QByteArray& bytes)
{
    HeaderGroups groups;
    const qsizetype size = bytes.size();
    int depth = 0;
    qsizetype groupStart = -1;                       // the "{" of the group of depth 2 being read
    QByteArray* capture = nullptr;                   // where that group goes, when it is one of ours
    qsizetype at = 0;
    while (at < size) {
        const char c = bytes.at(at);
        if (c == '\\') {
            if (at + 1 < size && !isAsciiLetter(bytes.at(at + 1))) {
                at += 2;                             // an escaped or control symbol
                continue;
            }
            qsizetype parameter = at + 1;
            const RtfReader::ControlWord control = RtfReader::lexControlWord(bytes.constData(), size, parameter);
            const QByteArray word = control.name();
            if (depth == 1 && (word == "par" || word == "pard"))
                break;                               // the body begins
            at = word == "bin" && control.param > 0 ? parameter + control.param : parameter;
            continue;
        }
        if (c == '{') {
            ++depth;
            if (depth == 2) {
                groupStart = at;
                const QByteArrayView next = QByteArrayView(bytes).sliced(at + 1, qMin<qsizetype>(size - at - 1, 16));
                const auto opens = [&next](QByteArrayView word) {
                    return next.startsWith(word) && (next.size() == word.size() || !isAsciiLetter(next.at(word.size())));
                };
                capture = opens("\\info") && groups.information.isEmpty()            ? &groups.information
                        : opens("\\*\\userprops") && groups.userProperties.isEmpty() ? &groups.userProperties
                                                                                       : nullptr;
            }
        } else if (c == '}') {
            if (depth == 2 && capture)
                *capture = bytes.mid(groupStart, at - groupStart + 1);
            if (depth == 2)
                capture = nullptr;
            if (--depth <= 0) {
                ++at;
                break;                               // the document's end
            }
        }
        ++at;
    }
    groups.header = bytes.left(at);
    return groups;
}

int codePageOf(const QByteArray& header)
{
    static const QRegularExpression codePage(QStringLiteral("\\\\ansicpg(\\d+)"));
    const QRegularExpressionMatch match = codePage.match(QString::fromLatin1(header));
    return match.hasMatch() ? match.captured(1).toInt() : 1252;
}

} // namespace

ZNTEBookRTF::ZNTEBookRTF()
{
    FormatRecords::beginRecord(*this, QStringLiteral("rtf"), FormatRecords::kTypeRTF);
}

qint64 ZNTEBookRTF::wordsCount() const { return statistic(*this, kKeyWordsCount); }
void ZNTEBookRTF::setWordsCount(qint64 count) { setStatistic(*this, kKeyWordsCount, count); }
qint64 ZNTEBookRTF::paragraphsCount() const { return statistic(*this, kKeyParagraphsCount); }
void ZNTEBookRTF::setParagraphsCount(qint64 count) { setStatistic(*this, kKeyParagraphsCount, count); }
qint64 ZNTEBookRTF::charactersCount() const { return statistic(*this, kKeyCharsCount); }
void ZNTEBookRTF::setCharactersCount(qint64 count) { setStatistic(*this, kKeyCharsCount, count); }

Dictionary ZNTEBookRTF::userDefinedProperties() const
{
    return Dictionary::fromVariant(valueForKey(kKeyUserDictionary));
}

void ZNTEBookRTF::setUserDefinedProperties(const Dictionary& properties)
{
    setValueForKey(kKeyUserDictionary, properties.toVariant());
}

bool ZNTEBookRTF::p_isValidSource(const FolderItem& file)
{
    const std::optional<QString> extension = FormatRecords::acceptedExtension(file, kRecordClass);
    return extension && p_storeFormat(*extension);
}

void ZNTEBookRTF::p_parseMetaInfo()
{
    const ConsumerRef consumer = archiveConsumer();
    const FolderItem source = consumer ? consumer->source() : FolderItem();
    if (source.isNull())
        return;
    if (!source.isFolder()) {
        pp_metainfoFromRTFFile(source);
        return;
    }
    // An RTFD package: its documents and pictures in name order.
    const QStringList names = QDir(source.path()).entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& name : names) {
        const QString extension = name.section(QLatin1Char('.'), -1).toLower();
        if (!name.contains(QLatin1Char('.')))
            continue;
        if (extension == QLatin1String("rtf"))
            pp_metainfoFromRTFFile(FolderItem(QDir(source.path()).filePath(name)));
        else if (pictureExtensions().contains(extension))
            mImagesPath.append(name);
    }
    p_resizePictureCache(mImagesPath.size());
    setCover(image(1));
}

void ZNTEBookRTF::pp_metainfoFromRTFFile(const FolderItem& file)
{
    QFile stream(file.path());
    if (!stream.open(QIODevice::ReadOnly))
        return;
    const QByteArray opening = stream.peek(5);
    if (opening.toLower() != QByteArrayLiteral("{\\rtf")) {
        setType(FormatRecords::kTypePlainText);
        return;
    }
    p_searchMetaInfoInHeader(stream.read(kHeaderScanBytes));
    setType(FormatRecords::kTypeRTF);
}

void ZNTEBookRTF::p_searchMetaInfoInHeader(const QByteArray& document)
{
    const HeaderGroups groups = headerGroups(document);
    const int codePage = codePageOf(groups.header);
    if (!groups.information.isEmpty())
        p_readInformation(QString::fromLatin1(groups.information), codePage);
    if (!groups.userProperties.isEmpty())
        p_readUserProperties(QString::fromLatin1(groups.userProperties), codePage);
}

void ZNTEBookRTF::p_readInformation(const QString& info, int codePage)
{
    const auto number = [&](const char* word) {
        const std::optional<QString> raw = rawValue(info, QLatin1String(word));
        return raw ? leadingNumber(*raw) : 0;
    };
    setNumberOfPages(number("\\nofpages"));
    setCharactersCount(number("\\nofchars"));
    setWordsCount(number("\\nofwords"));
    setTitle(textValue(info, QLatin1String("\\title "), codePage));
    setCategory(textValue(info, QLatin1String("\\category "), codePage));
    setPublisher(textValue(info, QLatin1String("\\company "), codePage));
    setKeywords(FormatRecords::keywordsFromField(textValue(info, QLatin1String("\\keywords "), codePage)));
    setSynopsis(textValue(info, QLatin1String("\\subject "), codePage) + QLatin1Char('\n')
                + textValue(info, QLatin1String("\\doccomm "), codePage));
    if (const QStringList authors = FormatRecords::authorsFromField(textValue(info, QLatin1String("\\author "), codePage));
        !authors.isEmpty())
        setAuthors(authors);
    if (const std::optional<QString> created = rawValue(info, QLatin1String("\\creatim")); created && !created->isEmpty())
        setPubblicationDate(creationDate(*created));
}

void ZNTEBookRTF::p_readUserProperties(const QString& text, int codePage)
{
    const QLatin1String nameWord("\\propname ");
    Dictionary properties = Dictionary::create();
    for (qsizetype at = text.indexOf(nameWord); at >= 0;) {
        const qsizetype next = text.indexOf(nameWord, at + nameWord.size());
        // The property's group: up to the next property.
        const QStringView group = next < 0 ? QStringView(text).mid(at) : QStringView(text).mid(at, next - at);
        const QString name = textValue(group, nameWord, codePage);
        const qsizetype typeAt = group.indexOf(QLatin1String("\\proptype"));
        const qsizetype valueAt = typeAt < 0 ? -1 : group.indexOf(QLatin1String("\\staticval "), typeAt);
        const qint64 type = valueAt < 0 ? 0 : leadingNumber(group.mid(typeAt + 9, valueAt - typeAt - 9).toString());
        if (!name.isEmpty() && type > 0) {
            const QString value = textValue(group.mid(valueAt), QLatin1String("\\staticval "), codePage);
            properties.setValue(name, value);
            const QString lower = name.toLower();
            if (lower.contains(QLatin1String("title")))
                setTitle(value);
            else if (lower.contains(QLatin1String("author")))
                setAuthors({value});
            else if (lower.contains(QLatin1String("filename")))
                setSource(value);
        }
        at = next;
    }
    if (!properties.keys().isEmpty())
        setUserDefinedProperties(properties);
}

FolderItem ZNTEBookRTF::textFile()
{
    const QString location = this->location();
    if (!location.isEmpty() && !QUrl(location).isLocalFile())
        libraryError = kStatusNotAFile;
    return textFileAt(location);
}

FolderItem ZNTEBookRTF::textFileAt(const QString& location)
{
    const QUrl url(location);
    if (location.isEmpty() || !url.isLocalFile())
        return FolderItem();
    const FolderItem file(url.toLocalFile());
    if (!file.isFolder())
        return file;
    // An RTFD package keeps its text in "TXT.rtf".
    const QDir package(file.path());
    const QStringList documents = package.entryList({QStringLiteral("*.rtf")}, QDir::Files, QDir::Name | QDir::IgnoreCase);
    for (const QString& name : documents) {
        if (name.compare(QLatin1String("TXT.rtf"), Qt::CaseInsensitive) == 0)
            return FolderItem(package.filePath(name));
    }
    return documents.isEmpty() ? FolderItem() : FolderItem(package.filePath(documents.first()));
}

QString ZNTEBookRTF::rtfData()
{
    const FolderItem file = textFile();
    if (file.isNull())
        return {};
    QFile stream(file.path());
    if (!stream.open(QIODevice::ReadOnly)) {
        libraryError = kStatusNoFile;
        return {};
    }
    return QString::fromUtf8(stream.readAll());
}

} // namespace ZNTEBookLib
