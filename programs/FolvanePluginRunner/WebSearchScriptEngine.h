#pragma once
// WebSearchScriptEngine: the script engine of one web-search plugin run,
// made in the plugin runner's process before its run comes (the process
// serves one run and ends, so nothing of a run can reach another).
//
// The context (query, language, queryComponentSeparator, print and input)
// is bound as read-only, undeletable globals whose getters read the
// values bind() gives. Belongs to the thread that made it.

#include <QJSEngine>
#include <QJSValue>
#include <QString>

class WebSearchScriptEngine {
public:
    WebSearchScriptEngine();

    QJSEngine& engine() { return mEngine; }

    // The values the globals give.
    void bind(const QString& query, const QString& language, const QString& separator, const QJSValue& print,
              const QJSValue& input);
    // source as the body of a function, compiled and not run: the function,
    // or the error (a SyntaxError with its line number).
    QJSValue compile(const QString& source);

private:
    QJSEngine mEngine;
    QJSValue mFunction;   // the Function constructor as made
    QJSValue mBind;       // (query, language, separator, print, input)
};
