/*
 * Carries one command from the argument list to the exit code. exec() installs the error sink and
 * guards Event_Run(), which loads the styles, reads the books and picks the style in that order,
 * stopping at the first step that fails. Answers go to standard output and messages to standard
 * error, both flushed after each write. The reference list is built completely in memory before it
 * is written, so an error thrown while formatting leaves no half document on standard output.
 */
#include "citation/App.h"

#include "citation/EngineErrorSink.h"
#include "core/ZNTException.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <optional>

namespace {

// The index of the first element equal to option, or -1.
qsizetype optionIndex(const QStringList& args, const char* option)
{
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args.at(i).compare(QLatin1String(option), Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// The value after option: none when the option is missing or last.
std::optional<QString> optionValue(const QStringList& args, const char* option)
{
    const qsizetype at = optionIndex(args, option);
    if (at < 0 || at + 1 >= args.size())
        return std::nullopt;
    return args.at(at + 1);
}

// Base64 in lines of 76 characters, as MIME breaks it, after out.
void appendBase64Lines(QByteArray& out, const QByteArray& bytes)
{
    const QByteArray encoded = bytes.toBase64();
    // The break goes in front of each line except the first, so the text does not end in one: 75
    // bytes encode to 100 characters, written as 76, a line break and 24.
    for (qsizetype at = 0; at < encoded.size(); at += 76) {
        if (at > 0)
            out += '\n';
        out.append(encoded.constData() + at, std::min<qsizetype>(76, encoded.size() - at));
    }
}

} // namespace

App::App(const QString& versionText)
    : mVersionText(versionText)
{
}

void App::p_log(const QString& line) const
{
    const QByteArray text = line.toUtf8() + '\n';
    std::fwrite(text.constData(), 1, size_t(text.size()), stderr);
    std::fflush(stderr);
}

void App::p_print(const QString& text) const
{
    p_write(text.toUtf8());
}

void App::p_write(const QByteArray& bytes) const
{
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

int App::exec(const QStringList& args)
{
    // The sink that was active is kept and put back after the run; both handlers below end
    // normally, so a reported error reaches that step too.
    const std::shared_ptr<ErrorReportSink> previous = installErrorReportSink(std::make_shared<EngineErrorSink>());
    int code = 1;
    try {
        code = Event_Run(args);
    } catch (const ZNTCoreLib::ZNTException& e) {
        code = Event_UnhandledException(e.errorNumber(), e.message());
    } catch (const std::exception& e) {
        code = Event_UnhandledException(0, QString::fromLocal8Bit(e.what()));
    }
    installErrorReportSink(previous);
    return code;
}

int App::Event_Run(const QStringList& args)
{
    // Answered before the registry is read, so the version can be had even when no style can be
    // loaded.
    if (optionIndex(args, "-vers") >= 0) {
        p_print(mVersionText + QLatin1Char('\n'));
        return 0;
    }

    pp_initStylesInfos();
    // An empty list is the one sign of failure that pp_initStylesInfos() leaves. For a missing
    // file it has already logged the reason, so two messages appear.
    if (mmCitations.isEmpty()) {
        p_log(QStringLiteral("Failed to read initialization data..."));
        return 1;
    }

    if (optionIndex(args, "-l") >= 0) {
        QString lines;
        for (const ZNTCitationLib::ZNTCitationRef& citation : std::as_const(mmCitations)) {
            lines += QLatin1String("Name:") + citation->localizableName() + QLatin1String("\tIdentifier:")
                   + citation->name() + QLatin1String("\tVers:") + citation->version() + QLatin1Char('\n');
        }
        p_print(lines);
        return 0;
    }

    const std::optional<QString> path = optionValue(args, "-path");
    const std::optional<QString> style = optionValue(args, "-style");
    // Only a missing value is caught here. An empty -path value is present as an optional and gets
    // its own message below.
    if (!path || !style) {
        p_log(QStringLiteral("Invalid Passed Parameters..."));
        return 1;
    }
    if (path->isEmpty()) {
        p_log(QStringLiteral("Invalid path..."));
        return 1;
    }

    const QList<ZNTEBookLib::ZNTEBookRef> books = pp_loadListOfBooks(FolderItem(*path));
    if (books.isEmpty()) {
        p_log(QStringLiteral("No books data found !"));
        return 1;
    }

    // The first style whose identifier matches answers, so of two registry entries with the same
    // identifier the later one is not reached from here.
    for (const ZNTCitationLib::ZNTCitationRef& citation : std::as_const(mmCitations)) {
        if (citation->name().compare(*style, Qt::CaseInsensitive) == 0) {
            p_write(pp_createStyledReferencesList(*citation, books));
            return 0;
        }
    }
    p_log(QStringLiteral("Unknown citation style: ") + *style);
    return 1;
}

int App::Event_UnhandledException(qint64 code, const QString& message)
{
    p_log(QStringLiteral("A fatal error has occurred"));
    p_log(QStringLiteral("Code: ") + QString::number(code));
    p_log(QStringLiteral("Message: ") + message);
    return 1;
}

QByteArray App::pp_createStyledReferencesList(const ZNTCitationLib::ZNTCitation& citation,
                                              const QList<ZNTEBookLib::ZNTEBookRef>& books) const
{
    // No XML declaration: the reader takes the document's first node as the
    // list. Base64 needs no escaping, so the elements are written as they stand.
    QByteArray xml;
    // Only a starting capacity, to save reallocations; longer references make the array grow as
    // usual.
    xml.reserve(books.size() * 256);
    xml += "<list>";
    for (qsizetype i = 0; i < books.size(); ++i) {
        // The number passed on is the book's place counted from 1. A null book gives an empty
        // reference but still gets its "cit" element, so the third element belongs to the third
        // book whatever comes before it.
        const QString reference = books.at(i) ? citation.citationReferenceFromBook(*books.at(i), quint32(i + 1)) : QString();
        xml += "<cit>";
        appendBase64Lines(xml, reference.toUtf8());
        xml += "</cit>";
    }
    xml += "</list>";
    return xml;
}
