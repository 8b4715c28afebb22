/*
 * Sends what poppler reports through its Qt and glib interfaces to one log category, with a limit
 * on the lines kept. A Scope sets the current Document of its thread, and handle() gives a message
 * to that document or, with none set, to a budget shared by the process. A Document counts what it
 * leaves out and writes that number when it ends.
 */
#include "ebook/pdf/libraries/PdfMessages.h"

#include <QLoggingCategory>
#include <QMutex>
#include <QVariant>
#include <poppler-qt6.h>
#include <glib.h>

#include <mutex>

namespace ZNTPDFLib::PdfMessages {

namespace {

Q_LOGGING_CATEGORY(lcPdf, "folvane.pdf")

constexpr qsizetype kMostCharacters = 300;          // of one line kept

// Per thread, so documents read on different threads do not receive each other's messages.
thread_local Document* tCurrent = nullptr;

// Messages outside every document's scope: one budget for the process.
struct Strays {
    QMutex mutex;
    int kept = 0;                                    // guarded by mutex
};

Strays& strays()
{
    static Strays* budget = new Strays;              // for the process's life: poppler may report late
    return *budget;
}

void write(const QString& name, const QString& message)
{
    const QString line = message.size() > kMostCharacters ? message.left(kMostCharacters) + QStringLiteral("...") : message;
    qCInfo(lcPdf).noquote() << (name.isEmpty() ? line : name + QStringLiteral(": ") + line);
}

void handle(const QString& message)
{
    if (tCurrent) {
        tCurrent->take(message);
        return;
    }
    Strays& budget = strays();
    QMutexLocker lock(&budget.mutex);
    // Strays beyond the limit are dropped without being counted.
    if (budget.kept >= kMostLines)
        return;
    ++budget.kept;
    write(QString(), message);
}

void fromQt(const QString& message, const QVariant&)
{
    handle(message);
}

void fromGlib(const gchar*, GLogLevelFlags, const gchar* message, gpointer)
{
    handle(QString::fromUtf8(message ? message : ""));
}

} // namespace

void install()
{
    static std::once_flag once;
    std::call_once(once, [] {
        Poppler::setDebugErrorFunction(fromQt, QVariant());
        // The two flags are added to the level mask so that fatal and recursive messages reach the
        // handler too.
        g_log_set_handler("Poppler", GLogLevelFlags(G_LOG_LEVEL_MASK | G_LOG_FLAG_FATAL | G_LOG_FLAG_RECURSION), fromGlib,
                          nullptr);
    });
}

Document::~Document()
{
    if (mLeftOut > 0)
        write(mName, QStringLiteral("%1 more messages of the PDF library left out").arg(mLeftOut));
}

void Document::take(const QString& message)
{
    if (mKept >= kMostLines) {
        ++mLeftOut;
        return;
    }
    ++mKept;
    write(mName, message);
}

// Remembering the outer document lets scopes nest; they must end in reverse order, on the thread
// that opened them.
Scope::Scope(Document& document) : mOuter(tCurrent)
{
    tCurrent = &document;
}

Scope::~Scope()
{
    tCurrent = mOuter;
}

} // namespace ZNTPDFLib::PdfMessages
