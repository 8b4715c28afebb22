#pragma once
// ScriptWebSearchBridge: the two functions a web-search plugin script may
// call, print and input, as the script engine binds them (a QObject's
// invokable methods). The plugin runner makes one and hands the script
// the two functions, never the object.

#include <QJSValue>
#include <QObject>
#include <functional>

class ScriptWebSearchBridge : public QObject {
    Q_OBJECT
public:
    ScriptWebSearchBridge(std::function<void(const QString&)> printed, std::function<QString(const QString&)> asked);

    Q_INVOKABLE void print(const QJSValue& value);
    Q_INVOKABLE QString input(const QJSValue& prompt);  // no prompt: an empty one

private:
    std::function<void(const QString&)> mPrinted;
    std::function<QString(const QString&)> mAsked;
};
