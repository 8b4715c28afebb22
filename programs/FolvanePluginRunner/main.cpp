// FolvanePluginRunner: runs one web-search plugin script in a process of
// its own, so that the program can end it whatever the script does (the
// time a built-in takes cannot be interrupted inside the program's own
// process, nor can the memory it grows be given back) and hold it to a
// memory limit. Started by AppScriptWebSearch through the tool runner
// ahead of its run, with a memory limit: it makes its script engine, then
// waits on its standard input for the run; the time-out counts from the
// moment the run is handed over. It talks through its standard streams
// (core/PluginRunChannel.h) and serves one run only. Exit codes: 0 the
// run ended (its errors were reported as records), 2 no start record.
#include "ScriptWebSearchBridge.h"
#include "WebSearchScriptEngine.h"

#include "core/PluginRunChannel.h"

#include <QCoreApplication>

#include <unistd.h>

using namespace PluginRunChannel;

namespace {

int runOnce(WebSearchScriptEngine& host, const Record& start)
{
    int forwarded = 0;
    ScriptWebSearchBridge bridge(
        [&forwarded](const QString& text) {
            if (forwarded >= kMaxPrints || !isWebAddress(text))
                return;
            ++forwarded;
            writeRecord(STDOUT_FILENO, Record{Kind::Print, text, {}, {}, {}, 0, 0});
        },
        [](const QString& prompt) {
            if (!writeRecord(STDOUT_FILENO, Record{Kind::Input, prompt, {}, {}, {}, 0, 0}))
                return QString();
            const std::optional<Record> answer = readRecord(STDIN_FILENO);
            return answer && answer->kind == Kind::Answer ? answer->text : QString();
        });
    QJSEngine::setObjectOwnership(&bridge, QJSEngine::CppOwnership);

    QJSEngine& engine = host.engine();
    const QJSValue functions = engine.newQObject(&bridge);
    host.bind(start.query, start.language, start.separator, functions.property(QStringLiteral("print")),
              functions.property(QStringLiteral("input")));

    const QJSValue compiled = host.compile(start.text);
    if (compiled.isError()) {
        const QJSValue line = compiled.property(QStringLiteral("lineNumber"));
        writeRecord(STDOUT_FILENO, Record{Kind::CompileError, compiled.toString(), {}, {}, {},
                                          line.isNumber() ? qint64(line.toNumber()) : 0, qint64(compiled.errorType())});
        return 0;
    }
    QJSValue result = compiled.call();
    if (engine.hasError())
        result = engine.catchError();
    if (result.isError())
        writeRecord(STDOUT_FILENO, Record{Kind::RuntimeError, result.toString(), {}, {}, {}, 0, 0});
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    WebSearchScriptEngine host;                          // made before the run comes
    const std::optional<Record> start = readRecord(STDIN_FILENO);
    if (!start || start->kind != Kind::Start)
        ::_exit(2);
    // Everything the run says is written already (unbuffered records): the
    // process ends without taking its engine apart, which only delays the
    // end of the run.
    ::_exit(runOnce(host, *start));
}
