/*
 * Turns a plugin file and the search words into the values one script run is bound to. The
 * constructor and the setters fill the fields first; load(engine) then reads the file, checks its
 * first line and hands over text and fields together, so a failed load leaves the engine as it
 * was.
 */
#include "services/AppSearchURLPluginContext.h"

#include "services/AppScriptWebSearch.h"

#include <QFile>
#include <QUrl>

AppSearchURLPluginContext::AppSearchURLPluginContext(const FolderItem& file)
{
    if (!file.isNull() && file.extension().compare(kExtension, Qt::CaseInsensitive) == 0)
        mSource = file;
}

void AppSearchURLPluginContext::setQueryWords(const QStringList& words)
{
    QStringList encoded;
    encoded.reserve(words.size());
    for (const QString& word : words)
        encoded.append(pp_encodeComponent(word));
    // The separator goes in after the encoding because it is itself an encoded "+": encoded again,
    // "%2B" would become "%252B". Changing the separator later does not rejoin the query.
    query = encoded.join(queryComponentSeparator);
}

void AppSearchURLPluginContext::setLanguageCode(const QString& code)
{
    // Two letters only: plugins put the code into a host name.
    const bool letters = code.size() == 2 && std::all_of(code.begin(), code.end(), [](QChar c) {
                             return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
                         });
    language = letters ? code : QString();
}

QString AppSearchURLPluginContext::load() const
{
    if (mSource.isNull())
        return QString();
    QFile file(mSource.path());
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    const QString text = QString::fromUtf8(file.readAll());
    return hasMarker(text) ? text : QString();
}

bool AppSearchURLPluginContext::load(AppScriptWebSearch* engine) const
{
    if (!engine)
        return false;
    const QString text = load();
    if (text.isEmpty())
        return false;
    engine->setContext(query, language, queryComponentSeparator);
    engine->setSource(text);
    return true;
}

QString AppSearchURLPluginContext::pp_encodeComponent(const QString& text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

bool AppSearchURLPluginContext::hasMarker(const QString& source)
{
    qsizetype end = source.size();
    for (const QChar stop : {QLatin1Char('\r'), QLatin1Char('\n')}) {
        const qsizetype at = source.indexOf(stop);
        // The nearer break ends the line: with CR at 40 and LF at 41 it is 40 characters long.
        // Without a break the whole text counts.
        if (at >= 0 && at < end)
            end = at;
    }
    return QStringView(source).left(end).contains(kMarker, Qt::CaseInsensitive);
}
