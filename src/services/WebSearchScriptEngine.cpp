/*
 * Keeps one QJSEngine reusable by recording the objects a script can reach and comparing them
 * again after a run. The constructor evaluates the set-up script once and keeps two of its
 * closures, so the run's values and the records live on the JavaScript side, and bind() and
 * reset() are calls into them. A run goes bind(), compile(), the owner's call of the compiled
 * function, then reset(). Only a true answer from reset() lets the engine take another run.
 */
#include "services/WebSearchScriptEngine.h"

namespace {

// Binds the context globals and records what a script can reach; gives the
// binder and the check. Everything the check calls is taken here, before
// any script runs, so a script that replaced a built-in changes nothing of
// it. Keys are compared first, for all objects: a descriptor read that
// falls through to Object.prototype then meets no getter a script added.
constexpr const char* kSetUp = R"JS(
(function (global, roots) {
    var getPrototypeOf = Object.getPrototypeOf, isExtensible = Object.isExtensible, ownKeys = Reflect.ownKeys,
        describe = Object.getOwnPropertyDescriptor, defineProperty = Object.defineProperty,
        exec = RegExp.prototype.exec, emptyPattern = /(?:)/;

    var current = null;
    ['query', 'language', 'queryComponentSeparator', 'print', 'input'].forEach(function (name) {
        defineProperty(global, name, {
            get: function () { return current === null ? undefined : current[name]; },
            enumerable: true, configurable: false
        });
    });

    var objects = [], records = [], seenKeys = [];
    function visit(value) {
        if (((typeof value === 'object' && value !== null) || typeof value === 'function') && objects.indexOf(value) < 0)
            objects.push(value);
    }
    function flags(d) { return (d.writable ? 1 : 0) | (d.enumerable ? 2 : 0) | (d.configurable ? 4 : 0); }
    visit(global);
    for (var r = 0; r < roots.length; ++r)
        visit(roots[r]);
    for (var i = 0; i < objects.length; ++i) {
        var o = objects[i], keys = ownKeys(o), record = [getPrototypeOf(o), isExtensible(o), keys.length];
        visit(record[0]);
        for (var k = 0; k < keys.length; ++k) {
            var d = describe(o, keys[k]);
            record.push(keys[k], d.value, d.get, d.set, flags(d));
            visit(d.value);
            visit(d.get);
            visit(d.set);
        }
        records.push(record);
        seenKeys.push(null);
    }

    function same(a, b) { return a === b ? (a !== 0 || 1 / a === 1 / b) : (a !== a && b !== b); }
    function unchanged() {
        var i, k, at, o, record, keys, d;
        for (i = 0; i < objects.length; ++i) {
            o = objects[i];
            record = records[i];
            if (getPrototypeOf(o) !== record[0] || isExtensible(o) !== record[1])
                return false;
            keys = ownKeys(o);
            if (keys.length !== record[2])
                return false;
            for (k = 0, at = 3; k < keys.length; ++k, at += 5) {
                if (keys[k] !== record[at])
                    return false;
            }
            seenKeys[i] = keys;
        }
        for (i = 0; i < objects.length; ++i) {
            o = objects[i];
            record = records[i];
            keys = seenKeys[i];
            seenKeys[i] = null;
            for (k = 0, at = 3; k < keys.length; ++k, at += 5) {
                d = describe(o, keys[k]);
                if (!same(d.value, record[at + 1]) || d.get !== record[at + 2] || d.set !== record[at + 3]
                    || flags(d) !== record[at + 4])
                    return false;
            }
        }
        return true;
    }

    return {
        bind: function (query, language, separator, print, input) {
            current = {query: query, language: language, queryComponentSeparator: separator, print: print, input: input};
        },
        unchanged: function () {
            var kept = unchanged();
            current = null;
            if (kept)
                exec.call(emptyPattern, '');   // RegExp.$1, lastMatch, input: nothing of the run
            return kept;
        }
    };
})
)JS";

// Built-in objects that no property of the global object leads to.
constexpr const char* kHiddenBuiltIns[] = {
    "Object.getPrototypeOf([][Symbol.iterator]())",
    "Object.getPrototypeOf(''[Symbol.iterator]())",
    "Object.getPrototypeOf(new Map()[Symbol.iterator]())",
    "Object.getPrototypeOf(new Set()[Symbol.iterator]())",
    "Object.getPrototypeOf(''.matchAll(/(?:)/g))",
    "Object.getPrototypeOf(function* () {})",
    "Object.getPrototypeOf(async function () {})",
    "Object.getPrototypeOf(async function* () {})",
    "(function () { 'use strict'; return Object.getOwnPropertyDescriptor(arguments, 'callee').get; })()",
};

} // namespace

// The order matters: the hidden built-ins are collected before kSetUp makes its records, because
// an object left out of the records is not compared later. The five context globals are covered
// too, since the script defines them before it visits the global object.
WebSearchScriptEngine::WebSearchScriptEngine()
{
    QJSValue global = mEngine.globalObject();
    // Held as a value, so that compile() does not depend on what the global name Function means
    // later.
    mFunction = global.property(QStringLiteral("Function"));
    // Syntax or methods this engine lacks give no object: nothing to keep.
    QJSValue roots = mEngine.newArray();
    quint32 count = 0;
    for (const char* expression : kHiddenBuiltIns) {
        const QJSValue builtIn = mEngine.evaluate(QString::fromLatin1(expression));
        // A pending error is taken off the engine here, so that it is not met by a later call.
        if (mEngine.hasError())
            mEngine.catchError();
        // An error is an object as well, hence the second test. The index advances only for what
        // is kept, so roots has no gaps and the script can loop over its length.
        if (builtIn.isObject() && !builtIn.isError())
            roots.setProperty(count++, builtIn);
    }
    // evaluate() gives the outer function and call() runs it, with global and roots as its two
    // parameters.
    const QJSValue made = mEngine.evaluate(QString::fromLatin1(kSetUp)).call({global, roots});
    mBind = made.property(QStringLiteral("bind"));
    mUnchanged = made.property(QStringLiteral("unchanged"));
    Q_ASSERT(mBind.isCallable() && mUnchanged.isCallable());
}

void WebSearchScriptEngine::bind(const QString& query, const QString& language, const QString& separator, const QJSValue& print,
                                 const QJSValue& input)
{
    // The arguments follow the parameter order of the script's bind function, which replaces all
    // five values together. Before the first call the globals read as undefined.
    mBind.call({query, language, separator, print, input});
}

QJSValue WebSearchScriptEngine::compile(const QString& source)
{
    // With a single argument the constructor takes it as the body and makes a function without
    // parameters, so the source gets its inputs from the bound globals: "return query" compiles to
    // a function that returns the current query.
    QJSValue compiled = mFunction.callAsConstructor({source});
    // catchError() both clears the pending exception and gives it back, so the caller tells
    // success from failure by the kind of value returned.
    if (mEngine.hasError())
        compiled = mEngine.catchError();
    return compiled;
}

bool WebSearchScriptEngine::reset()
{
    // An interrupted engine aborts any script at once, the check included, so nothing can be
    // compared and the answer is no.
    if (mEngine.isInterrupted())
        return false;
    const QJSValue kept = mUnchanged.call();
    if (mEngine.hasError()) {
        mEngine.catchError();
        return false;
    }
    // Only a real boolean true counts. An error object or undefined fails isBool() and is treated
    // like a changed engine.
    return kept.isBool() && kept.toBool();
}
