#include "ui/controls/SpellDictionary.h"

#include "ui/controls/SpellLibrary.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QStringDecoder>
#include <QStringEncoder>

namespace {

QMutex gLoadedLock;                                  // guards the two below
QHash<QString, std::shared_ptr<SpellDictionary>> gLoaded; // by base path; kept for the process
std::optional<QStringList> gTestFolders;

// hunspell takes at most this many bytes in a word (its MAXWORDUTF8LEN).
constexpr qsizetype kLongestWord = 100;

// "fr-CA", "fr_CA", "fr" -> ("fr", "CA"), ("fr", "").
std::pair<QString, QString> languageAndRegion(const QString& code)
{
    const QStringList parts = QString(code).replace(QLatin1Char('-'), QLatin1Char('_')).split(QLatin1Char('_'));
    const QString language = parts.value(0).toLower();
    // A script ("zh_Hans_CN") sits between the two; the region is the last part.
    const QString region = parts.size() > 1 ? parts.last().toUpper() : QString();
    return {language, region.size() == 2 ? region : QString()};
}

// The dictionary names present in folders (each name once, the first
// folder's), with the folder that holds each.
QHash<QString, QString> availableDictionaries(const QStringList& folders, QStringList& names)
{
    QHash<QString, QString> where;
    for (const QString& folder : folders) {
        const QDir dir(folder);
        const QStringList dics = dir.entryList({QStringLiteral("*.dic")}, QDir::Files | QDir::Readable, QDir::Name);
        for (const QString& dic : dics) {
            const QString name = dic.chopped(4);
            if (where.contains(name) || !QFileInfo(dir.filePath(name + QStringLiteral(".aff"))).isReadable())
                continue;
            where.insert(name, dir.filePath(name));
            names.append(name);
        }
    }
    return where;
}

QString chooseFor(const QString& code, const QHash<QString, QString>& where, const QStringList& names)
{
    const auto [language, region] = languageAndRegion(code);
    if (language.isEmpty())
        return QString();
    QStringList wanted;
    if (!region.isEmpty())
        wanted.append(language + QLatin1Char('_') + region);
    wanted.append(language + QLatin1Char('_') + language.toUpper());
    wanted.append(language);
    for (const QString& name : wanted)
        if (where.contains(name))
            return where.value(name);
    for (const QString& name : names)                // in name order within each folder
        if (name.startsWith(language + QLatin1Char('_')))
            return where.value(name);
    return QString();
}

} // namespace

struct SpellDictionary::Private {
    mutable QMutex lock;                             // hunspell is not reentrant
    std::unique_ptr<SpellLibrary::Speller> speller;  // guarded by lock
    bool utf8 = true;
    mutable QStringEncoder encoder;                  // for 8-bit dictionaries; guarded by lock
    mutable QStringDecoder decoder;

    std::string encoded(const QString& word) const
    {
        // ’ and ' are the same apostrophe to the checker.
        const QString plain = QString(word).replace(QChar(0x2019), QLatin1Char('\''));
        if (utf8)
            return plain.toStdString();
        const QByteArray bytes = encoder.encode(plain);
        return encoder.hasError() ? std::string() : bytes.toStdString();
    }
    QString decoded(const std::string& text) const
    {
        if (utf8)
            return QString::fromStdString(text);
        return decoder.decode(QByteArray::fromStdString(text));
    }
};

SpellDictionary::SpellDictionary(std::unique_ptr<Private> data)
    : d(std::move(data))
{
}

SpellDictionary::~SpellDictionary() = default;

QStringList SpellDictionary::systemFolders()
{
    if (gTestFolders)
        return *gTestFolders;
    return {QStringLiteral("/usr/share/hunspell"), QStringLiteral("/usr/share/myspell"),
            QStringLiteral("/usr/share/myspell/dicts")};
}

void SpellDictionary::testOnlySetFolders(const std::optional<QStringList>& folders)
{
    const QMutexLocker locked(&gLoadedLock);
    gTestFolders = folders;
}

QString SpellDictionary::find(const QStringList& languages, const QStringList& folders)
{
    QStringList names;
    const QHash<QString, QString> where = availableDictionaries(folders, names);
    if (where.isEmpty())
        return QString();
    if (const QString own = chooseFor(languages.value(0), where, names); !own.isEmpty())
        return own;
    return where.value(QStringLiteral("en_US"));
}

std::shared_ptr<SpellDictionary> SpellDictionary::forLanguages(const QStringList& languages)
{
    // One load at a time: two checkers opening together share the one load.
    const QMutexLocker locked(&gLoadedLock);
    const QString base = find(languages, gTestFolders ? *gTestFolders : systemFolders());
    if (base.isEmpty())
        return nullptr;
    if (const auto found = gLoaded.constFind(base); found != gLoaded.cend())
        return *found;

    // hunspell is a module (SpellLibrary.h): without it, no checking (its
    // loader reports that once).
    SpellLibrary::Module* library = SpellLibrary::Front::loaded();
    if (!library)
        return nullptr;
    auto data = std::make_unique<Private>();
    data->speller = library->open(QFile::encodeName(base + QStringLiteral(".aff")),
                                  QFile::encodeName(base + QStringLiteral(".dic")));
    const QString encoding = QString::fromStdString(data->speller->encoding()).trimmed();
    data->utf8 = encoding.isEmpty() || encoding.compare(QLatin1String("UTF-8"), Qt::CaseInsensitive) == 0;
    if (!data->utf8) {
        data->encoder = QStringEncoder(encoding.toLatin1().constData());
        data->decoder = QStringDecoder(encoding.toLatin1().constData());
        if (!data->encoder.isValid() || !data->decoder.isValid())
            return nullptr;                          // an encoding Qt cannot write: no checking
    }
    std::shared_ptr<SpellDictionary> dictionary(new SpellDictionary(std::move(data)));
    dictionary->mName = QFileInfo(base).fileName();
    gLoaded.insert(base, dictionary);
    return dictionary;
}

bool SpellDictionary::isCorrect(const QString& word) const
{
    if (word.isEmpty())
        return true;
    const QMutexLocker locked(&d->lock);
    const std::string bytes = d->encoded(word);
    if (bytes.empty())
        return false;                                // letters the dictionary cannot hold
    if (qsizetype(bytes.size()) > kLongestWord)
        return true;                                 // too long to judge: left alone
    return d->speller->spell(bytes);
}

QStringList SpellDictionary::suggestions(const QString& word, int max) const
{
    QStringList found;
    if (word.isEmpty() || max <= 0)
        return found;
    const QMutexLocker locked(&d->lock);
    const std::string bytes = d->encoded(word);
    if (bytes.empty() || qsizetype(bytes.size()) > kLongestWord)
        return found;
    for (const std::string& suggestion : d->speller->suggest(bytes)) {
        found.append(d->decoded(suggestion));
        if (found.size() == max)
            break;
    }
    return found;
}
