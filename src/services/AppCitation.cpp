// AppCitation: references through the citation engine (see the header).
#include "services/AppCitation.h"

#include "base/ZNTBundledApp.h"
#include "core/Dictionary.h"
#include "core/RtfReader.h"
#include "core/RtfWriter.h"
#include "core/StyleRun.h"
#include "core/ThreadHandOver.h"
#include "core/ToolRunner.h"
#include "core/ZNTXmlPlistParser.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QElapsedTimer>
#include <QXmlStreamReader>

namespace {

// Turns the books into plain values that can be written as a property list; null books are left
// out, so the result may be shorter than the list.
QVariantList bookForms(const QList<AppBookRef>& books)
{
    QVariantList forms;
    forms.reserve(books.size());
    for (const AppBookRef& book : books) {
        if (book)
            forms.append(book->serialize().toVariant());
    }
    return forms;
}

// Puts a run that did not succeed into words for the error of a Result.
QString toolFailure(const ToolResult& result)
{
    switch (result.status) {
    case ToolStatus::Exited:
        // The tool's own text is inserted last, so a "%1" or "%2" in it is not taken for a place
        // to fill.
        return QStringLiteral("the citation engine ended with code %1: %2")
            .arg(result.exitCode)
            .arg(QString::fromUtf8(result.standardError).trimmed());
    case ToolStatus::TimedOut:
        return QStringLiteral("the citation engine did not answer in time and was stopped");
    default:
        return QStringLiteral("the citation engine could not run: %1").arg(result.errorText);
    }
}

} // namespace

QString AppCitation::enginePath()
{
    const QString named = qEnvironmentVariable("FOLVANE_CITATION_ENGINE");
    // A named engine is final: a relative path, or one that is not a file, gives an empty path,
    // and the places below are not tried.
    if (!named.isEmpty())
        return QFileInfo(named).isAbsolute() && QFileInfo(named).isFile() ? named : QString();
    // The application's folder is known only once an application object exists; without one the
    // search goes on with the bundled plugin.
    if (QCoreApplication::instance()) {
        const QFileInfo beside(QCoreApplication::applicationDirPath() + QLatin1Char('/') + kEngineName);
        if (beside.isFile())
            return beside.absoluteFilePath();
    }
    const FolderItem plugin =
        ZNTApplicationLib::ZNTBundledApp::shared().resource(kEngineName, QStringLiteral("plugin"), QString());
    // The plugin is a folder, and the program lies inside it under the same name.
    const FolderItem inside = plugin.child(kEngineName);
    return inside.isFile() ? inside.path() : QString();
}

AppCitation::AppCitation(const FolderItem& engine) : mEngine(engine) {}

QString AppCitation::pp_engine() const
{
    // The engine is searched for again at each run, so one installed meanwhile is found. An engine
    // given to the constructor is taken without a check here.
    return mEngine.isNull() ? enginePath() : mEngine.path();
}

AppCitation::Result AppCitation::bookCitation(const QList<AppBookRef>& books, const QString& style) const
{
    // Blocks its caller until the engine has answered or run out of time; bookCitationAsync is the
    // form for the event loop.
    return pp_run(bookForms(books), style);
}

// The event-loop form's state: the books' forms are taken in slices of a
// few milliseconds, one slice per turn of the event loop, so that a long
// list never holds the loop up; then the worker runs.
struct AppCitation::Pending : std::enable_shared_from_this<AppCitation::Pending> {
    static constexpr int kSliceMs = 4;

    AppCitation citation;
    QList<AppBookRef> books;
    QString style;
    QPointer<QObject> receiver;
    // Tells "no context was given" from "the context was destroyed", as receiver is null in both
    // cases.
    bool guarded = false;
    Ready ready;
    QVariantList forms;
    // The first book not yet taken; it carries the position from one slice to the next.
    qsizetype next = 0;

    bool gone() const { return guarded && !receiver; }

    void step()
    {
        if (gone())
            return;                                  // nobody waits for the answer
        QElapsedTimer slice;
        slice.start();
        // The clock is read between books only, so one slow book can overrun the slice. With books
        // of 1.5 ms each, the checks see 0, 1, 3 and 4 ms, so a turn takes three books and ten
        // books need four turns.
        for (; next < books.size() && slice.elapsed() < kSliceMs; ++next) {
            if (const AppBookRef& book = books.at(next))
                forms.append(book->serialize().toVariant());
        }
        if (next < books.size()) {
            // The captured reference is what keeps this state alive between turns; it requires
            // that a Pending is made with make_shared.
            QTimer::singleShot(0, QCoreApplication::instance(), [self = shared_from_this()] { self->step(); });
            return;
        }
        // The book references are let go here, on the event-loop thread; the worker sees only the
        // plain forms.
        books.clear();
        QThread* worker = QThread::create([self = shared_from_this()] {
            const Result result = self->citation.pp_run(self->forms, self->style);
            // The answer goes back to the event loop, since receiver may be destroyed there at any
            // moment and must be tested on the same thread that calls ready.
            ThreadHandOver::invoke(QCoreApplication::instance(), [self, result] {
                if (!self->gone() && self->ready)
                    self->ready(result);
            });
        });
        QObject::connect(worker, &QThread::finished, worker, &QObject::deleteLater);
        worker->start();
    }
};

void AppCitation::bookCitationAsync(const QList<AppBookRef>& books, const QString& style, QObject* context,
                                    Ready ready) const
{
    auto pending = std::make_shared<Pending>();
    pending->citation = *this;
    pending->books = books;
    pending->style = style;
    pending->receiver = context;
    pending->guarded = context != nullptr;
    pending->ready = std::move(ready);
    // The first slice runs within this call, so a short list goes to the worker at once.
    pending->step();
}

AppCitation::Result AppCitation::pp_run(const QVariantList& forms, const QString& style) const
{
    if (style.isEmpty())
        return {{}, QStringLiteral("no citation style"), 0};
    const QString engine = pp_engine();
    if (engine.isEmpty())
        return {{}, QStringLiteral("the citation engine is not installed"), 0};

    // Holds the book list while the engine runs and is removed on every return below, so the
    // engine must have ended before this method does.
    QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/folvane-citation-XXXXXX"));
    if (!folder.isValid())
        return {{}, QStringLiteral("no temporary folder for the book list: %1").arg(folder.errorString()), 0};
    QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const FolderItem list(folder.filePath(kBookListName));
    Dictionary root = Dictionary::create();
    root.setValue(QStringLiteral("books"), forms);
    ZNTCoreLib::ZNTXmlPlistParser writer;
    writer.setData(root.toVariant());
    if (!writer.write(list))
        return {{}, QStringLiteral("the book list could not be written to %1").arg(list.path()), 0};

    ToolRequest request;
    request.tool = engine;
    request.arguments = {QStringLiteral("-path"), list.path(), QStringLiteral("-style"), style};
    request.timeoutMs = mTimeoutMs;
    request.outputCap = kOutputCap;
    const ToolResult result = ToolRunner().run(request);
    if (!result.succeeded())
        return {{}, toolFailure(result), 0};
    // A cut answer would be broken XML; it is refused here with its real cause instead of a parse
    // error.
    if (result.outputCut)
        return {{}, QStringLiteral("the citation engine's answer is larger than %1 bytes").arg(kOutputCap), 0};
    return referencesFromAnswer(result.standardOutput);
}

AppCitation::Result AppCitation::referencesFromAnswer(const QByteArray& answer)
{
    if (answer.trimmed().isEmpty())
        return {{}, QStringLiteral("the citation engine gave no answer (an unknown style?)"), 0};
    QXmlStreamReader xml(answer);
    StyledText joined;
    int references = 0;
    // Depth 1 is the root element (whatever its name); its "cit" children
    // are the references.
    int depth = 0;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
            // Only direct children of the root count; a "cit" nested deeper is passed over, while
            // "CIT" is accepted.
            if (depth != 2 || xml.name().compare(QLatin1String("cit"), Qt::CaseInsensitive) != 0)
                continue;
            // This reads past the element's end tag, so the EndElement branch never sees it and
            // depth is lowered by hand. For two "cit" in a row depth goes 1, 2, 1, 2; without the
            // step the second would count as 3 and be missed.
            const QString text = xml.readElementText(QXmlStreamReader::SkipChildElements);
            --depth;                                 // the reader is at the element's end
            if (text.trimmed().isEmpty())
                continue;                            // a "cit" without text
            const std::optional<StyledText> runs = RtfReader::read(QByteArray::fromBase64(text.toLatin1()));
            // A reference that is not readable RTF is left out and not counted; the others still
            // join.
            if (!runs)
                continue;
            for (const StyleRun& run : *runs)
                appendStyleRun(joined, run);
            // A run of its own with default style, so the line end does not take on the style of
            // the reference before it. The last reference gets one too.
            StyleRun lineEnd;
            lineEnd.text = QStringLiteral("\n");
            appendStyleRun(joined, lineEnd);
            ++references;
        } else if (token == QXmlStreamReader::EndElement) {
            --depth;
        }
    }
    // An error anywhere discards the references already joined, so a partial list is never
    // returned.
    if (xml.hasError())
        return {{}, QStringLiteral("the citation engine's answer does not parse: %1 (line %2)")
                        .arg(xml.errorString())
                        .arg(xml.lineNumber()),
                0};
    // A well-formed answer without usable references ends here too, with no error and a count of
    // 0, so the count is what tells it apart.
    return {RtfWriter::write(joined), {}, references};
}
