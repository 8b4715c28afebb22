/*
 * Keeps one script engine whose context globals read a closure variable that the binder sets. The
 * constructor installs the getters, bind() fills them, and compile() returns a function for the
 * caller to run; before bind() the globals read undefined.
 */
#include "WebSearchScriptEngine.h"

namespace {

// Defines the context globals and gives their binder; taken before any
// script runs, so a script can change nothing of it.
constexpr const char* kSetUp = R"JS(
(function (global) {
    var current = null;
    ['query', 'language', 'queryComponentSeparator', 'print', 'input'].forEach(function (name) {
        Object.defineProperty(global, name, {
            get: function () { return current === null ? undefined : current[name]; },
            enumerable: true, configurable: false
        });
    });
    return function (query, language, separator, print, input) {
        current = {query: query, language: language, queryComponentSeparator: separator, print: print, input: input};
    };
})
)JS";

} // namespace

WebSearchScriptEngine::WebSearchScriptEngine()
{
    QJSValue global = mEngine.globalObject();
    mFunction = global.property(QStringLiteral("Function"));
    mBind = mEngine.evaluate(QString::fromLatin1(kSetUp)).call({global});
    Q_ASSERT(mBind.isCallable());
}

void WebSearchScriptEngine::bind(const QString& query, const QString& language, const QString& separator, const QJSValue& print,
                                 const QJSValue& input)
{
    mBind.call({query, language, separator, print, input});
}

QJSValue WebSearchScriptEngine::compile(const QString& source)
{
    // A single constructor argument is the function body, so the source may use a top-level return
    // and its var declarations stay local.
    QJSValue compiled = mFunction.callAsConstructor({source});
    // catchError() also clears the pending error, so hasError() after the caller's run does not
    // report this one.
    if (mEngine.hasError())
        compiled = mEngine.catchError();
    return compiled;
}
