/*
 * Reads title, authors, counts, date and user properties from the head of an RTF document, alone
 * or inside an RTFD folder, and returns its raw text on request. Loading goes from p_parseMetaInfo
 * through pp_metainfoFromRTFFile to p_searchMetaInfoInHeader, which passes the same parsed fields
 * to the information group reader and then to the user property reader. That order lets user
 * properties override the title and authors. textFile and rtfData start from the record's
 * location, not from the consumer.
 */
#include "ebook/formats/ZNTEBookRTF.h"

#include "core/FileUtilities.h"
#include "core/RtfReader.h"
#include "ebook/formats/FormatRecordSupport.h"
#include "ebook/record/EBookKeys.h"

#include <QDir>
#include <QFile>
#include <QUrl>

namespace ZNTEBookLib {

using FormatRecords::setStatistic;
using FormatRecords::statistic;

namespace {

// Key under which the user properties are stored in the record, as one variant.
constexpr QLatin1String kKeyUserDictionary{"userdict"};

// Lower case without the dot; callers must lower the extension before looking it up.
const QStringList& pictureExtensions()
{
    static const QStringList extensions = {
        QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"), QStringLiteral("bmp"),
        QStringLiteral("tif"), QStringLiteral("tiff"), QStringLiteral("gif"), QStringLiteral("giff"),
    };
    return extensions;
}

// "\yr2019\mo7\dy4\hr10\min5": the parts present, as a publication date.
std::optional<PublicationDate> creationDate(const RtfReader::InfoField& field)
{
    // 0 stands for a part that is absent; hours and minutes are passed over.
    int year = 0;
    int month = 0;
    int day = 0;
    for (const auto& [word, value] : field.numbers) {
        if (word == "yr")
            year = value;
        else if (word == "mo")
            month = value;
        else if (word == "dy")
            day = value;
    }
    // Without a year there is no date, whatever the other parts say.
    if (year <= 0)
        return std::nullopt;
    // Year 2019, month 7, day 4 give "2019-07-04". Without a month the text stays "2019" and the
    // day is dropped, since a day means nothing alone; year 800 is padded to "0800".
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

// The first field of the information group named word; none when absent.
const RtfReader::InfoField* informationField(const QList<RtfReader::InfoField>& fields, QByteArrayView word)
{
    // User property fields share this list, so they are passed over here and cannot stand in for a
    // standard field.
    for (const RtfReader::InfoField& field : fields) {
        if (!field.userProperty && field.word == word)
            return &field;
    }
    return nullptr;
}

QString fieldText(const QList<RtfReader::InfoField>& fields, QByteArrayView word)
{
    const RtfReader::InfoField* field = informationField(fields, word);
    // An absent field and a blank one both give an empty string.
    return field ? field->text.trimmed() : QString();
}

// A count (\nofpages12); 0 when absent.
qint64 fieldNumber(const QList<RtfReader::InfoField>& fields, QByteArrayView word)
{
    const RtfReader::InfoField* field = informationField(fields, word);
    // The first number of the field is the count; a field that carries no number gives 0.
    return field && !field->numbers.isEmpty() ? field->numbers.first().second : 0;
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
    // With no source the record stays as it is, type included.
    if (source.isNull())
        return;
    // A single document is done after its header: the picture cache and cover below are for
    // packages.
    if (!source.isFolder()) {
        pp_metainfoFromRTFFile(source);
        return;
    }
    // An RTFD package: its documents and pictures in name order.
    const QStringList names = QDir(source.path()).entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    // Each RTF document of the package is read into this same record, so where several carry an
    // information group, the later name overwrites the earlier one's title and counts.
    for (const QString& name : names) {
        const QString extension = name.section(QLatin1Char('.'), -1).toLower();
        // A name without a dot comes back whole from section, so a file called just "png" would
        // otherwise pass as a picture.
        if (!name.contains(QLatin1Char('.')))
            continue;
        if (extension == QLatin1String("rtf"))
            pp_metainfoFromRTFFile(FolderItem(QDir(source.path()).filePath(name)));
        else if (pictureExtensions().contains(extension))
            mImagesPath.append(name);
    }
    // The cache gets its slots before image 1 is asked for as the cover.
    p_resizePictureCache(mImagesPath.size());
    setCover(image(1));
}

void ZNTEBookRTF::pp_metainfoFromRTFFile(const FolderItem& file)
{
    QFile stream(file.path());
    if (!stream.open(QIODevice::ReadOnly))
        return;
    // peek leaves the read position at the start, so the header scan below still gets the opening
    // bytes.
    const QByteArray opening = stream.peek(5);
    // Letter case is ignored. A file shorter than five bytes, or an empty one, fails the test too
    // and is labelled plain text with no metadata read.
    if (opening.toLower() != QByteArrayLiteral("{\\rtf")) {
        setType(FormatRecords::kTypePlainText);
        return;
    }
    // Reads no more than the limit; a shorter document is simply read whole.
    p_searchMetaInfoInHeader(stream.read(kHeaderScanBytes));
    setType(FormatRecords::kTypeRTF);
}

void ZNTEBookRTF::p_searchMetaInfoInHeader(const QByteArray& document)
{
    const QList<RtfReader::InfoField> fields = RtfReader::readInformation(document);
    // The "info" field shows that the group exists. Without this test, a document lacking it would
    // have its title, counts and other values overwritten with blanks and zeros.
    if (informationField(fields, "info"))
        p_readInformation(fields);
    // Comes second so that a user property naming a title or author wins over the standard field.
    p_readUserProperties(fields);
}

void ZNTEBookRTF::p_readInformation(const QList<RtfReader::InfoField>& fields)
{
    // The counts and texts are set unconditionally: a field missing from the group clears the
    // record's value.
    setNumberOfPages(fieldNumber(fields, "nofpages"));
    setCharactersCount(fieldNumber(fields, "nofchars"));
    setWordsCount(fieldNumber(fields, "nofwords"));
    setTitle(fieldText(fields, "title"));
    setCategory(fieldText(fields, "category"));
    setPublisher(fieldText(fields, "company"));
    setKeywords(FormatRecords::keywordsFromField(fieldText(fields, "keywords")));
    setSynopsis(fieldText(fields, "subject") + QLatin1Char('\n') + fieldText(fields, "doccomm"));
    // Unlike the title, the authors are left alone when the field is absent or names nobody.
    if (const QStringList authors = FormatRecords::authorsFromField(fieldText(fields, "author")); !authors.isEmpty())
        setAuthors(authors);
    // The date is left alone when the field is absent or has no numbers; with numbers but no year,
    // none is passed on.
    if (const RtfReader::InfoField* created = informationField(fields, "creatim"); created && !created->numbers.isEmpty())
        setPubblicationDate(creationDate(*created));
}

void ZNTEBookRTF::p_readUserProperties(const QList<RtfReader::InfoField>& fields)
{
    // Each property: {\propname name}\proptypeN{\staticval value}; a type of 0 is none.
    Dictionary properties = Dictionary::create();
    // Name and type are carried from field to field until the value arrives, so the order of the
    // fields matters.
    QString name;
    qint64 type = 0;
    for (const RtfReader::InfoField& field : fields) {
        if (!field.userProperty)
            continue;
        if (field.word == "propname") {
            name = field.text.trimmed();
            // Forgets the previous property's type, so that a name with no type of its own is not
            // stored under an old one.
            type = 0;
        } else if (field.word == "proptype") {
            type = field.numbers.isEmpty() ? 0 : field.numbers.first().second;
        } else if (field.word == "staticval" && !name.isEmpty() && type > 0) {
            const QString value = field.text.trimmed();
            // Each complete property is stored, whether or not its name also sets a value of the
            // record below. A repeated name sets its key again.
            properties.setValue(name, value);
            const QString lower = name.toLower();
            // The first match decides. "Book Title" with the value "Emma" sets the title to
            // "Emma"; a name holding both "title" and "author" sets the title alone.
            if (lower.contains(QLatin1String("title")))
                setTitle(value);
            else if (lower.contains(QLatin1String("author")))
                setAuthors({value});
            else if (lower.contains(QLatin1String("filename")))
                setSource(value);
            // A name serves for one value: another staticval is ignored until a new propname
            // comes.
            name.clear();
        }
    }
    // A document without user properties leaves the stored dictionary untouched.
    if (!properties.keys().isEmpty())
        setUserDefinedProperties(properties);
}

FolderItem ZNTEBookRTF::textFile()
{
    const QString location = this->location();
    // An empty location is no error here; one that is not a file URL is. In both cases the result
    // is a null item.
    if (!location.isEmpty() && !QUrl(location).isLocalFile())
        setError(Status::NotAFile);
    return textFileAt(location);
}

FolderItem ZNTEBookRTF::textFileAt(const QString& location)
{
    const QUrl url(location);
    // The location must be a file URL: a bare path such as "/books/a.rtf" has no scheme and is not
    // taken as local.
    if (location.isEmpty() || !url.isLocalFile())
        return FolderItem();
    const FolderItem file(url.toLocalFile());
    if (!file.isFolder())
        return file;
    // An RTFD package keeps its text in "TXT.rtf".
    const QDir package(file.path());
    // Sorted without regard to letter case, which also settles the fallback below.
    const QStringList documents = package.entryList({QStringLiteral("*.rtf")}, QDir::Files, QDir::Name | QDir::IgnoreCase);
    for (const QString& name : documents) {
        if (name.compare(QLatin1String("TXT.rtf"), Qt::CaseInsensitive) == 0)
            return FolderItem(package.filePath(name));
    }
    // With no "TXT.rtf" the first document by name stands in: "a.rtf" before "B.rtf". A package
    // with no RTF document gives a null item.
    return documents.isEmpty() ? FolderItem() : FolderItem(package.filePath(documents.first()));
}

QString ZNTEBookRTF::rtfData()
{
    const FolderItem file = textFile();
    // No error is set at this point; textFile has already set one where the location is not local.
    if (file.isNull())
        return {};
    QFile stream(file.path());
    if (!stream.open(QIODevice::ReadOnly)) {
        setError(Status::NoFile);
        return {};
    }
    // Returns the whole document with its RTF control words, not the plain text. An empty string
    // can thus mean an empty file, no file or one that would not open; the error status tells the
    // last apart.
    return QString::fromUtf8(stream.readAll());
}

} // namespace ZNTEBookLib
