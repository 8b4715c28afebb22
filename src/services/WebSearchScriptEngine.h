#pragma once
// WebSearchScriptEngine: the script engine that web-search plugin runs
// share, one run after another, each of them seeing it as it was made.
//
// Making and dropping a QJSEngine costs several times a run, so runs reuse
// one; what keeps runs apart:
//  - the context (query, language, queryComponentSeparator, print and
//    input) is bound once as read-only, undeletable globals whose getters
//    read the current run's values; bind() sets them, reset() drops them;
//  - when made, the engine records every object the script can reach
//    without making it (the global object, the built-in objects, their
//    prototypes and the built-ins only syntax reaches) with each one's
//    prototype, extensibility and own properties (keys, values, getters,
//    setters, attributes); reset() compares them all and answers false on
//    any difference: a global set, a built-in changed, added or deleted.
//    It then clears the pattern-match results a run leaves on RegExp.
// A run's own objects are unreachable once it ends. The owner drops an
// engine whose reset() failed or which was interrupted, and makes another.
//
// Belongs to the thread that made it (the plugins' worker); reset() runs
// nothing of a script: it reads properties, calls no getter and only then
// calls its own functions, which it checked first.

#include <QJSEngine>
#include <QJSValue>
#include <QString>

class WebSearchScriptEngine {
public:
    WebSearchScriptEngine();

    QJSEngine& engine() { return mEngine; }

    // The values the globals give until reset().
    void bind(const QString& query, const QString& language, const QString& separator, const QJSValue& print,
              const QJSValue& input);
    // source as the body of a function, compiled and not run: the function,
    // or the error (a SyntaxError with its line number).
    QJSValue compile(const QString& source);
    // Drops the run's values; whether the engine is as it was made, and so
    // may serve another run.
    [[nodiscard]] bool reset();

private:
    QJSEngine mEngine;
    QJSValue mFunction;   // the Function constructor as made
    QJSValue mBind;       // (query, language, separator, print, input)
    QJSValue mUnchanged;  // () -> bool, then unbinds
};
