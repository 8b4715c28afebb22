// DBResourceForImport: the row, its packed lists, files, formats, merging
// and edit mode (see the header for the rules).
#include "staging/DBResourceForImport.h"

#include "staging/StagedFileUrls.h"

#include "model/book/AppBookKinds.h"
#include "base/AppLocalizedLists.h"
#include "core/FileUtilities.h"
#include "core/TextUtilities.h"
#include "database/records/RecordValues.h"
#include "ebook/record/BookFormatTable.h"

#include <QFile>
#include <QUrl>

namespace {

using ZNTEBookLib::PublicationDate;

// Row keys (frozen).
constexpr QLatin1String kTitle{"title"};
constexpr QLatin1String kUid{"uid"};
constexpr QLatin1String kSort{"sort"};
constexpr QLatin1String kType{"type"};
constexpr QLatin1String kGenre{"genre"};
constexpr QLatin1String kLanguage{"language"};
constexpr QLatin1String kPublisher{"publisher"};
constexpr QLatin1String kDescription{"description"};
constexpr QLatin1String kAudience{"audience"};
constexpr QLatin1String kCollection{"collection"};
constexpr QLatin1String kIndexInCollection{"indexInCollection"};
constexpr QLatin1String kStatus{"status"};
constexpr QLatin1String kRating{"rating"};
// The spelling is part of the stored rows: with a corrected key, the dates already saved would no
// longer be found.
constexpr QLatin1String kDate{"pubblicationDate"};
constexpr QLatin1String kPageCount{"pageCount"};
constexpr QLatin1String kImageCount{"imageCount"};
constexpr QLatin1String kSource{"source"};
constexpr QLatin1String kMetaSource{"metasource"};
constexpr QLatin1String kCitation{"citrawdata"};
constexpr QLatin1String kLoaded{"loaded"};
constexpr QLatin1String kPicture{"picture"};
constexpr QLatin1String kPictureURL{"pictureURL"};
constexpr QLatin1String kAuthors{"authors"};
constexpr QLatin1String kAuthorsSort{"authorsSort"};
constexpr QLatin1String kKeywords{"keywords"};
constexpr QLatin1String kNotes{"notes"};
constexpr QLatin1String kIdentifiers{"identifiers"};
constexpr QLatin1String kRightsHolder{"rightsHolder"};
constexpr QLatin1String kUrlPath{"urlpath"};
constexpr QLatin1String kUrlLocPath{"urllocpath"};

// The escape and the three separators are part of the stored text. Changing one would make the
// lists in existing rows split at other places.
constexpr QChar kEscape{u'\\'};
constexpr QChar kAuthorSeparator{u';'};
constexpr QChar kListSeparator{u'|'};
constexpr QChar kIdentifierSeparator{u'^'};

bool startsWithText(const QString& text, QLatin1String prefix)
{
    return text.startsWith(prefix, Qt::CaseInsensitive);
}

// Each separator and escape character of element gets the escape before it.
QString escaped(const QString& element, const QString& specials)
{
    // Most elements hold nothing to escape and are answered as they are. Otherwise "Doe; Sons"
    // with ";" as special becomes "Doe\; Sons", and a backslash is doubled so that unescaped can
    // tell it from an escape.
    bool plain = true;
    for (const QChar c : element)
        plain = plain && c != kEscape && !specials.contains(c);
    if (plain)
        return element;
    QString out;
    out.reserve(element.size() + 4);
    for (const QChar c : element) {
        if (c == kEscape || specials.contains(c))
            out += kEscape;
        out += c;
    }
    return out;
}

// Splits text at separators that no escape precedes; the escapes stay in
// the pieces (unescape them with unescaped).
QStringList splitUnescaped(const QString& text, QChar separator)
{
    QStringList pieces;
    QString piece;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // An escape and the character after it are taken together, so that character cannot split:
        // "a\;b;c" gives "a\;b" and "c". A lone escape at the very end falls through to the last
        // branch and is kept as text.
        if (c == kEscape && i + 1 < text.size()) {
            piece += c;
            piece += text.at(++i);
        } else if (c == separator) {
            pieces.append(piece);
            piece.clear();
        } else {
            piece += c;
        }
    }
    // The last piece is added even when it is empty, so empty text gives one empty piece and "a;"
    // gives "a" and an empty piece. Callers that want no entries for empty text must test or
    // filter for it themselves.
    pieces.append(piece);
    return pieces;
}

// Drops each escape and keeps the character it protects, so a doubled backslash becomes one. An
// escape at the end protects nothing and stays, which matches what splitUnescaped leaves there.
QString unescaped(const QString& piece)
{
    if (!piece.contains(kEscape))
        return piece;
    QString out;
    out.reserve(piece.size());
    for (qsizetype i = 0; i < piece.size(); ++i) {
        if (piece.at(i) == kEscape && i + 1 < piece.size())
            ++i;
        out += piece.at(i);
    }
    return out;
}

// Whether list holds text, letter case ignored.
bool holds(const QStringList& list, const QString& text)
{
    return list.contains(text, Qt::CaseInsensitive);
}

// list followed by the entries of more that it does not hold yet.
QStringList united(QStringList list, const QStringList& more)
{
    // The list grows while it is compared, so repeats inside more are dropped too: "Fantasy"
    // united with "fantasy", "Horror" and "horror" gives "Fantasy" and "Horror". Repeats that list
    // held from the start stay, and its own spelling wins.
    for (const QString& entry : more)
        if (!holds(list, entry))
            list.append(entry);
    return list;
}

// Answers none for a null item, a folder, a file that does not open and an empty one, so a caller
// that gets a value has at least one byte.
std::optional<QByteArray> fileBytes(const FolderItem& file)
{
    if (file.isNull() || !file.isFile())
        return std::nullopt;
    QFile in(file.path());
    if (!in.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = in.readAll();
    if (bytes.isEmpty())
        return std::nullopt;
    return bytes;
}

// The packing of one list: each element escaped, joined by separator.
QString packList(const QStringList& elements, QChar separator)
{
    QStringList pieces;
    pieces.reserve(elements.size());
    for (const QString& element : elements)
        pieces.append(escaped(element, QString(separator)));
    return pieces.join(separator);
}

QStringList unpackList(const QString& text, QChar separator)
{
    // Without this test the split would give one empty element, and a field never filled would
    // read as a list with one nameless author or keyword.
    if (text.isEmpty())
        return {};
    QStringList elements = splitUnescaped(text, separator);
    for (QString& element : elements)
        element = unescaped(element);
    return elements;
}

} // namespace

// The title is never left empty here, because isStorable refuses an item without one. The zero
// rating is what merge reads as "not rated".
DBResourceForImport::DBResourceForImport(const QString& title)
{
    setTitle(title.isEmpty() ? QString(kUntitled) : title);
    setUid(ZNTCoreLib::zntCreateUID());
    setRating(0.0);
}

QString DBResourceForImport::nameOfAssociatedDBTable() const
{
    return kTable;
}

bool DBResourceForImport::isStorable() const
{
    return isValid() && !title().isEmpty();
}

bool DBResourceForImport::p_isKeyPicture(const QString&) const
{
    return false;
}

ZNTObjectRef DBResourceForImport::p_clone() const
{
    // The constructor's placeholder title and fresh uid are overwritten by the values copied
    // below. The first file's facts, the cached book and the edit mode's copy are not taken over,
    // so the clone works these out for itself.
    auto copy = std::make_shared<DBResourceForImport>(QString());
    for (const auto& [key, value] : data())
        copy->setValueForKey(key, value);            // bytes are values: the copy's own
    copy->mCoverSource = mCoverSource;               // the same row's bytes
    return copy;
}

// The qualified call goes straight to the base class's lookup, whatever override of valueForKey
// there may be. The typed getters for text fields all read through here.
QString DBResourceForImport::pp_text(QLatin1String key) const
{
    return RecordValues::text(ZNTObjectWithProperties::valueForKey(QString(key)));
}

qint64 DBResourceForImport::pp_integer(QLatin1String key) const
{
    return RecordValues::integer(ZNTObjectWithProperties::valueForKey(QString(key)));
}

// ---- Typed fields

QString DBResourceForImport::title() const { return pp_text(kTitle); }
void DBResourceForImport::setTitle(const QString& title) { p_set(kTitle, title); }
QString DBResourceForImport::uid() const { return pp_text(kUid); }
void DBResourceForImport::setUid(const QString& uid) { p_set(kUid, uid); }
QString DBResourceForImport::sort() const { return pp_text(kSort); }
void DBResourceForImport::setSort(const QString& sort) { p_set(kSort, sort); }
QString DBResourceForImport::type() const { return pp_text(kType); }
void DBResourceForImport::setType(const QString& type) { p_set(kType, type); }
QString DBResourceForImport::genre() const { return pp_text(kGenre); }
void DBResourceForImport::setGenre(const QString& genre) { p_set(kGenre, genre); }
QString DBResourceForImport::language() const { return pp_text(kLanguage); }
void DBResourceForImport::setLanguage(const QString& language) { p_set(kLanguage, language); }
QString DBResourceForImport::publisher() const { return pp_text(kPublisher); }
void DBResourceForImport::setPublisher(const QString& publisher) { p_set(kPublisher, publisher); }
QString DBResourceForImport::synopsis() const { return pp_text(kDescription); }
void DBResourceForImport::setSynopsis(const QString& synopsis) { p_set(kDescription, synopsis); }
QString DBResourceForImport::audience() const { return pp_text(kAudience); }
void DBResourceForImport::setAudience(const QString& audience) { p_set(kAudience, audience); }
QString DBResourceForImport::ownerCollection() const { return pp_text(kCollection); }
void DBResourceForImport::setOwnerCollection(const QString& collection) { p_set(kCollection, collection); }
QString DBResourceForImport::source() const { return pp_text(kSource); }
void DBResourceForImport::setSource(const QString& source) { p_set(kSource, source); }
QString DBResourceForImport::metadataSourceType() const { return pp_text(kMetaSource); }
void DBResourceForImport::setMetadataSourceType(const QString& type) { p_set(kMetaSource, type); }
QString DBResourceForImport::citationData() const { return pp_text(kCitation); }
void DBResourceForImport::setCitationData(const QString& data) { p_set(kCitation, data); }
double DBResourceForImport::rating() const { return RecordValues::real(ZNTObjectWithProperties::valueForKey(QString(kRating))); }
void DBResourceForImport::setRating(double rating) { p_set(kRating, rating); }
qint64 DBResourceForImport::status() const { return pp_integer(kStatus); }
void DBResourceForImport::setStatus(qint64 status) { p_set(kStatus, status); }
double DBResourceForImport::indexInCollection() const { return RecordValues::real(ZNTObjectWithProperties::valueForKey(QString(kIndexInCollection))); }
void DBResourceForImport::setIndexInCollection(double index) { p_set(kIndexInCollection, index); }
qint64 DBResourceForImport::pagesCount() const { return pp_integer(kPageCount); }
void DBResourceForImport::setPagesCount(qint64 count) { p_set(kPageCount, count); }
qint64 DBResourceForImport::imagesCount() const { return pp_integer(kImageCount); }
void DBResourceForImport::setImagesCount(qint64 count) { p_set(kImageCount, count); }
// Only a stored 1 counts as loaded; a missing value or another number reads as false.
bool DBResourceForImport::loaded() const { return pp_integer(kLoaded) == 1; }
void DBResourceForImport::setLoaded(bool loaded) { p_set(kLoaded, qint64(loaded ? 1 : 0)); }

std::optional<PublicationDate> DBResourceForImport::pubblicationDate() const
{
    return PublicationDate::parse(pp_text(kDate));
}

void DBResourceForImport::setPubblicationDate(const std::optional<PublicationDate>& date)
{
    // No date leaves the stored one untouched. To empty the field, call clearPubblicationDate.
    if (date)
        p_set(kDate, date->text());
}

void DBResourceForImport::clearPubblicationDate()
{
    p_set(kDate, QString());
}

// Bytes kept for the row win over the picture file. The file is read again at each call, since
// nothing is cached here, so callers that need the picture twice should keep the answer.
std::optional<QByteArray> DBResourceForImport::image() const
{
    if (std::optional<QByteArray> stored = storedImage())
        return stored;
    return fileBytes(imageFile());
}

std::optional<QByteArray> DBResourceForImport::storedImage() const
{
    const QVariant stored = ZNTObjectWithProperties::valueForKey(QString(kPicture));
    if (stored.metaType().id() == QMetaType::QByteArray && !stored.toByteArray().isEmpty())
        return stored.toByteArray();
    // The item holds no bytes itself, so the source is asked for them by row id. An item without a
    // positive id has no row to ask for.
    if (mCoverSource && id() > 0) {
        QByteArray kept = mCoverSource(id());
        if (!kept.isEmpty())
            return kept;
    }
    return std::nullopt;
}

// Hands the cover's bytes over to the session: the item drops its copy and storedImage asks source
// for it from then on. The row must already be committed with these bytes, or the cover would be
// lost; stageItems therefore calls this only after its commit. An item without bytes is left as it
// is.
void DBResourceForImport::letCoverStayIn(CoverSource source)
{
    const QVariant stored = ZNTObjectWithProperties::valueForKey(QString(kPicture));
    if (!source || stored.metaType().id() != QMetaType::QByteArray || stored.toByteArray().isEmpty() || !isValid())
        return;
    mStorage.remove(QString(kPicture));
    mCoverSource = std::move(source);
}

// The counterpart of letCoverStayIn for an item that came without its bytes. An item that holds
// bytes keeps them and takes no source, so a newer picture cannot be replaced by the row's.
void DBResourceForImport::readCoverFrom(CoverSource source)
{
    const QVariant stored = ZNTObjectWithProperties::valueForKey(QString(kPicture));
    if (!source || (stored.metaType().id() == QMetaType::QByteArray && !stored.toByteArray().isEmpty()) || !isValid())
        return;
    mCoverSource = std::move(source);
}

void DBResourceForImport::setImage(const std::optional<QByteArray>& picture)
{
    // The source has to go even when the picture is being removed: with no bytes left in the item,
    // storedImage would otherwise ask it and bring the old cover back.
    mCoverSource = nullptr;
    p_set(kPicture, picture && !picture->isEmpty() ? QVariant(*picture) : QVariant());
    // A real picture replaces the picture file as well. When the picture is only removed, the
    // file's URL stays, and image() falls back to that file.
    if (picture && !picture->isEmpty())
        p_set(kPictureURL, QString());
}

FolderItem DBResourceForImport::imageFile() const
{
    const QString text = pp_text(kPictureURL);
    return text.isEmpty() ? FolderItem() : stagedFileOfUrl(text);
}

void DBResourceForImport::setImageFile(const FolderItem& file)
{
    const bool usable = !file.isNull() && file.isFile();
    p_set(kPictureURL, usable ? stagedFileUrl(file) : QString());
    // image() prefers stored bytes to the file, so both the bytes and the source must be dropped
    // for the new file to show. An unusable file only clears the URL and leaves stored bytes in
    // place.
    if (usable) {
        mCoverSource = nullptr;
        p_set(kPicture, QVariant());
    }
}

// The first local file of the list: remote entries before it do not count. The packed text is
// taken apart at each call.
FolderItem DBResourceForImport::file() const
{
    const QList<FolderItem> files = filesList();
    return files.isEmpty() ? FolderItem() : files.first();
}

std::optional<QString> DBResourceForImport::firstFileCanonicalPath() const
{
    // The facts are kept with the path they were read for. Once another file is first, the paths
    // differ and the answer is none, so a stale canonical path is never used as a key; the caller
    // then reads the facts again.
    if (!mFirstFileFacts || mFirstFileFacts->first != file().path())
        return std::nullopt;
    return mFirstFileFacts->second;
}

void DBResourceForImport::setFirstFileCanonicalPath(const QString& canonicalPath)
{
    // Tied to the first file of this moment, so set the files before calling this.
    mFirstFileFacts.emplace(file().path(), canonicalPath);
}

void DBResourceForImport::setFile(const FolderItem& file)
{
    QList<FolderItem> files = filesList();
    // Only replaces a first file that exists; an item without local files stays as it is. The list
    // is packed again by setFilesList, which leaves out a replacement that is not a book file.
    if (files.isEmpty())
        return;
    files[0] = file;
    setFilesList(files);
}

// ---- Packed lists

QStringList DBResourceForImport::authors() const { return unpackList(pp_text(kAuthors), kAuthorSeparator); }
void DBResourceForImport::setAuthors(const QStringList& authors) { p_set(kAuthors, packList(authors, kAuthorSeparator)); }
QStringList DBResourceForImport::keywords() const { return unpackList(pp_text(kKeywords), kListSeparator); }
void DBResourceForImport::setKeywords(const QStringList& keywords) { p_set(kKeywords, packList(keywords, kListSeparator)); }
QStringList DBResourceForImport::notes() const { return unpackList(pp_text(kNotes), kListSeparator); }
void DBResourceForImport::setNotes(const QStringList& notes) { p_set(kNotes, packList(notes, kListSeparator)); }
QStringList DBResourceForImport::rightsHolder() const { return unpackList(pp_text(kRightsHolder), kListSeparator); }
void DBResourceForImport::setRightsHolder(const QStringList& holders) { p_set(kRightsHolder, packList(holders, kListSeparator)); }

// Undoes two layers of packing: the entries are split at ";" and each of them at "|" into name and
// sort form. Entries that do not give exactly two non-empty parts are passed over. The answer is a
// null Dictionary when no entry is usable, so callers must test isNull first.
Dictionary DBResourceForImport::authorSortForms() const
{
    Dictionary forms;
    for (const QString& entry : unpackList(pp_text(kAuthorsSort), kAuthorSeparator)) {
        const QStringList parts = unpackList(entry, kListSeparator);
        if (parts.size() != 2 || parts.at(0).isEmpty() || parts.at(1).isEmpty())
            continue;
        if (forms.isNull())
            forms = Dictionary::create();
        forms.setValue(parts.at(0), parts.at(1));
    }
    return forms;
}

// Each pair is packed with "|" and the pairs are then packed with ";". The outer step escapes the
// inner one's escapes too, so the name "A;B" with the form "B" is stored as "A\;B|B", and "A|B" as
// "A\\|B|B". Reading must undo the layers in the reverse order.
void DBResourceForImport::setAuthorSortForms(const Dictionary& forms)
{
    QStringList entries;
    if (!forms.isNull()) {
        for (const QVariant& name : forms.keys())
            entries.append(packList({name.toString(), forms.value(name).toString()}, kListSeparator));
    }
    p_set(kAuthorsSort, packList(entries, kAuthorSeparator));
}

QList<Pair> DBResourceForImport::identifiers() const
{
    const QString text = pp_text(kIdentifiers);
    QList<Pair> pairs;
    if (text.isEmpty())
        return pairs;
    // Unescaping waits until both splits are done. Done between them, it would turn the protected
    // "|" of "isbn|12\|3" into a separator and cut the value "12|3" short.
    for (const QString& entry : splitUnescaped(text, kIdentifierSeparator)) {
        // An entry without "|" (written by hand) is a type without value.
        const QStringList parts = splitUnescaped(entry, kListSeparator);
        pairs.append(Pair(unescaped(parts.value(0)), unescaped(parts.value(1))));
    }
    return pairs;
}

void DBResourceForImport::setIdentifiers(const QList<Pair>& identifiers)
{
    // Both separators are escaped in one pass, unlike the two layers of the author sort forms: the
    // pair doi and "a^b" is stored as "doi|a\^b". The reader relies on this single layer.
    const QString specials{QStringLiteral("|^")};
    QStringList entries;
    for (const Pair& pair : identifiers)
        entries.append(escaped(pair.left.toString(), specials) + kListSeparator
                       + escaped(pair.right.toString(), specials));
    p_set(kIdentifiers, entries.join(kIdentifierSeparator));
}

// ---- Files and translated copies

bool DBResourceForImport::pp_isCloudItem() const
{
    const QString marker = metadataSourceType();
    return marker.compare(kGoogleDrive, Qt::CaseInsensitive) == 0
        || marker.compare(kDropbox, Qt::CaseInsensitive) == 0;
}

QList<FolderItem> DBResourceForImport::pp_filesList(QLatin1String key) const
{
    QList<FolderItem> files;
    const QString text = pp_text(key);
    if (text.isEmpty())
        return files;
    for (const QString& entry : text.split(kEntrySeparator)) {
        // Remote entries share this list with local files and are passed over, so the answer can
        // be shorter than urls() and its positions need not match.
        if (!startsWithText(entry, QLatin1String("file:")))
            continue;
        // A translated copy's entry is the file's URL followed by its language; only the part
        // before the separator is a URL.
        const QString url = key == kUrlLocPath ? entry.section(kLanguageSeparator, 0, 0) : entry;
        const FolderItem file = stagedFileOfUrl(url);
        if (!file.isNull())
            files.append(file);
    }
    return files;
}

void DBResourceForImport::pp_setFilesList(QLatin1String key, const QList<FolderItem>& files)
{
    QStringList entries;
    for (const FolderItem& file : files) {
        // Files that are no books are dropped without notice, so the stored list may be shorter
        // than the given one.
        if (!AppBookKinds::isBookFile(file))
            continue;
        QString entry = stagedFileUrl(file);
        // The language is the name of the folder that holds the copy: a file in a folder "it" is
        // stored as language "it". Copies that lie elsewhere need their entry built another way,
        // as mergeAsTranslation does.
        if (key == kUrlLocPath)
            entry += kLanguageSeparator + file.parent().name();
        entries.append(entry);
    }
    p_set(key, entries.join(kEntrySeparator));
}

QList<FolderItem> DBResourceForImport::filesList() const { return pp_filesList(kUrlPath); }
void DBResourceForImport::setFilesList(const QList<FolderItem>& files) { pp_setFilesList(kUrlPath, files); }
QList<FolderItem> DBResourceForImport::filesLocalizedList() const { return pp_filesList(kUrlLocPath); }
void DBResourceForImport::setFilesLocalizedList(const QList<FolderItem>& files) { pp_setFilesList(kUrlLocPath, files); }
QString DBResourceForImport::rawUrlPath() const { return pp_text(kUrlPath); }
QString DBResourceForImport::rawUrlLocalizedPath() const { return pp_text(kUrlLocPath); }
QString DBResourceForImport::rawRightsHolder() const { return pp_text(kRightsHolder); }

QStringList DBResourceForImport::urls() const
{
    const QString text = rawUrlPath();
    return text.isEmpty() ? QStringList() : text.split(kEntrySeparator);
}

void DBResourceForImport::setUrls(const QStringList& urls)
{
    // Read from the metadata source type, so that must be set before the URLs: without the mark, a
    // cloud entry that starts with neither "file:" nor "http" is dropped.
    const bool cloud = pp_isCloudItem();
    QStringList kept;
    for (const QString& url : urls) {
        if (startsWithText(url, QLatin1String("file:"))) {
            // The part from the last dot decides: "Book.EPUB" is checked as ".epub" and the URL is
            // kept in its own spelling. A local file without a dot or with an extension that is no
            // book's is left out, for cloud items too.
            const qsizetype dot = url.lastIndexOf(u'.');
            if (dot >= 0) {
                const QString extension = url.mid(dot);
                if (AppBookKinds::isEBookExtension(extension.toLower()) || AppBookKinds::isComicBookExtension(extension.toLower()))
                    kept.append(url);
            }
        } else if (startsWithText(url, QLatin1String("http")) || cloud) {
            // Remote entries are kept without a look at their extension; the "http" test also
            // takes "https".
            kept.append(url);
        }
    }
    p_set(kUrlPath, kept.join(kEntrySeparator));
}

DBResourceForImport::FormatList DBResourceForImport::formatsLocalizedList() const
{
    FormatList formats;
    const QString text = rawUrlLocalizedPath();
    if (text.isEmpty())
        return formats;
    for (const QString& entry : text.split(kEntrySeparator)) {
        // Stricter than filesLocalizedList: an entry without a language is passed over, since a
        // translated copy has to name one.
        if (!startsWithText(entry, QLatin1String("file:")) || !entry.contains(kLanguageSeparator))
            continue;
        const FolderItem file = stagedFileOfUrl(entry.section(kLanguageSeparator, 0, 0));
        if (file.isNull())
            continue;
        formats.append(std::make_shared<DBResourceFormat>(file, entry.section(kLanguageSeparator, 1)));
    }
    return formats;
}

// ---- Formats and merging

bool DBResourceForImport::hasMultipleFormats() const
{
    // Counts stored entries, not formats: it may be true while formatsList answers fewer, because
    // an entry there can be unknown or passed over.
    return rawUrlPath().contains(kEntrySeparator);
}

DBResourceForImport::FormatList DBResourceForImport::formatsList(bool withLocalized) const
{
    FormatList formats;
    const QList<FolderItem> files = filesList();
    // Local files win: remote entries are looked at only when there is no local file at all.
    if (!files.isEmpty()) {
        for (const FolderItem& file : files) {
            auto format = std::make_shared<DBResourceFormat>(file, QString());
            const auto info = ZNTEBookLib::bookFormatInfo(format->format());
            if (!info)
                continue;
            format->setDescription(info->name());
            formats.append(format);
        }
    } else if (!rawUrlPath().isEmpty()) {
        const bool cloud = pp_isCloudItem();
        for (const QString& url : urls()) {
            // What follows "#" in a cloud entry is cut off before the extension is sought: in
            // "Book.epub#v1.2" the last dot would otherwise give "2" instead of "epub".
            const QString examined = cloud ? url.section(u'#', 0, 0) : url;
            const QStringList parts = examined.split(u'.');
            if (parts.size() < 2)
                continue;
            const auto info = ZNTEBookLib::bookFormatInfo(parts.last());
            if (!info)
                continue;
            // A format found by its URL alone has no file behind it, only an extension and a name.
            auto format = std::make_shared<DBResourceFormat>();
            format->setFormat(info->extension());
            format->setDescription(info->name());
            formats.append(format);
        }
    }
    if (withLocalized)
        formats.append(formatsLocalizedList());
    return formats;
}

QStringList DBResourceForImport::formatsExtensionsList() const
{
    QStringList extensions;
    const FormatList formats = formatsList(false);
    if (!formats.isEmpty()) {
        for (const DBResourceFormatRef& format : formats)
            extensions.append(format->format());
        return extensions;
    }
    // With no file or URL to tell the formats, they are read from the type text, a comma separated
    // list. Pieces that are no known extension are skipped; the check uses the dotted lower case
    // form, but the answer keeps the piece as written.
    for (const QString& piece : type().split(u',')) {
        const QString trimmed = piece.trimmed();
        const QString dotted = u'.' + trimmed.toLower();
        if (!trimmed.isEmpty() && (AppBookKinds::isComicBookExtension(dotted) || AppBookKinds::isEBookExtension(dotted)))
            extensions.append(trimmed);
    }
    return extensions;
}

QString DBResourceForImport::formatExtension() const
{
    return formatsExtensionsList().value(0);
}

// Fills this item from other and leaves other unchanged. Values that are set here win, lists are
// united with this item's entries first. Translated copies, audience and rights holders are not
// merged.
void DBResourceForImport::merge(const DBResourceForImport& other)
{
    if (&other == this)
        return;
    // 1. The other item's local files this one lacks.
    QStringList entries = rawUrlPath().isEmpty() ? QStringList() : rawUrlPath().split(kEntrySeparator);
    for (const FolderItem& file : other.filesList()) {
        const QString url = stagedFileUrl(file);
        if (!holds(entries, url))
            entries.append(url);
    }
    // Cloud rows merge their remote files: each becomes a format at import.
    if (pp_isCloudItem() && other.pp_isCloudItem()) {
        // Remote entries are compared exactly, while local file URLs above are compared without
        // letter case.
        for (const QString& url : other.urls()) {
            if (!startsWithText(url, QLatin1String("file:")) && !entries.contains(url))
                entries.append(url);
        }
    }
    p_set(kUrlPath, entries.join(kEntrySeparator));
    // 2-8. What is empty here, from the other item.
    const auto fill = [this, &other](QLatin1String key) {
        if (pp_text(key).isEmpty() && !other.pp_text(key).isEmpty())
            p_set(key, other.pp_text(key));
    };
    fill(kTitle);
    // The bytes are copied into this item even when other had them in its row or in a picture
    // file, so the cover no longer depends on other.
    if (!image() && other.image())
        setImage(other.image());
    fill(kSort);
    fill(kType);
    fill(kGenre);
    fill(kLanguage);
    // Names are compared without letter case, so an author spelled in another case is not added
    // twice.
    setAuthors(united(authors(), other.authors()));
    if (const Dictionary theirs = other.authorSortForms(); !theirs.isNull()) {
        Dictionary forms = authorSortForms();        // unpacked afresh: ours to change
        if (forms.isNull())
            forms = Dictionary::create();
        for (const QVariant& name : theirs.keys()) {
            if (!forms.hasKey(name))
                forms.setValue(name, theirs.value(name));
        }
        setAuthorSortForms(forms);
    }
    fill(kPublisher);
    fill(kDate);
    fill(kDescription);
    // Zero stands for "not set" in the rating, and likewise in the index and the page count below.
    if (rating() == 0.0)
        setRating(other.rating());
    // Compared in packed form, type and value together: "isbn|1" and "isbn|2" both stay, while
    // "ISBN|1" counts as "isbn|1". The pieces keep their escapes, so they are joined again without
    // escaping.
    QStringList identifiersHere = splitUnescaped(pp_text(kIdentifiers), kIdentifierSeparator);
    // An item without identifiers splits into one empty piece, which would otherwise be stored as
    // an entry.
    identifiersHere.removeAll(QString());
    QStringList identifiersThere = splitUnescaped(other.pp_text(kIdentifiers), kIdentifierSeparator);
    identifiersThere.removeAll(QString());
    p_set(kIdentifiers, united(identifiersHere, identifiersThere).join(kIdentifierSeparator));
    fill(kCollection);
    if (indexInCollection() == 0)
        setIndexInCollection(other.indexInCollection());
    setKeywords(united(keywords(), other.keywords()));
    setNotes(united(notes(), other.notes()));
    if (pagesCount() == 0)
        setPagesCount(other.pagesCount());
}

QString DBResourceForImport::languageCode() const
{
    return AppLocalizedLists::twoLetterLanguageCode(language());
}

// Adds other's local files as translated copies under its language. False when nothing was added:
// other is this item, its language gives no code, it has no local files, or each kind is held
// already.
bool DBResourceForImport::mergeAsTranslation(const DBResourceForImport& other)
{
    const QString code = other.languageCode();
    if (&other == this || code.isEmpty())
        return false;
    QStringList entries = rawUrlLocalizedPath().isEmpty() ? QStringList() : rawUrlLocalizedPath().split(kEntrySeparator);
    // The language and extension of each copy held: one copy of a kind.
    QStringList kinds;
    for (const DBResourceFormatRef& copy : formatsLocalizedList())
        kinds.append(copy->localizedLanguage() + u'.' + copy->format());
    bool joined = false;
    for (const FolderItem& file : other.filesList()) {
        const QString kind = code + u'.' + ZNTCoreLib::fileExtension(file);
        if (holds(kinds, kind))
            continue;
        // Noted at once, so of two files of the same extension in other only the first joins.
        kinds.append(kind);
        entries.append(stagedFileUrl(file) + kLanguageSeparator + code);
        joined = true;
    }
    // The row is written only when a copy joined, so a call without effect does not touch it.
    if (joined)
        p_set(kUrlLocPath, entries.join(kEntrySeparator));
    return joined;
}

// ---- Edit mode

void DBResourceForImport::enterEditMode()
{
    // Keeps a copy of the item as it is now, which contentsChanged compares against. Calling it
    // again makes the present state the new starting point.
    mCachedVersion = std::dynamic_pointer_cast<DBResourceForImport>(clone());
}

bool DBResourceForImport::contentsChanged() const
{
    // False as well when edit mode was never entered, since there is nothing to compare with.
    return mCachedVersion && !mCachedVersion->equal(this);
}

// ---- The first file

ZNTEBookLib::ZNTEBookRef DBResourceForImport::eBook()
{
    // A book once made is answered again without opening the file. A failure is not remembered, so
    // the next call tries anew; callers must expect null for an item without a local file or with
    // one that gives no book.
    if (mCachedBook)
        return mCachedBook;
    const FolderItem first = file();
    if (first.isNull())
        return nullptr;
    if (const AppBookRef book = AppBookKinds::bookForFile(first, true))
        mCachedBook = book->book();
    return mCachedBook;
}
