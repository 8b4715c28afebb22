/*
 * Converts script values to text and forwards them synchronously to the constructor's callbacks.
 */
#include "ScriptWebSearchBridge.h"

ScriptWebSearchBridge::ScriptWebSearchBridge(std::function<void(const QString&)> printed,
                                             std::function<QString(const QString&)> asked)
    : mPrinted(std::move(printed))
    , mAsked(std::move(asked))
{
}

void ScriptWebSearchBridge::print(const QJSValue& value)
{
    mPrinted(value.toString());
}

QString ScriptWebSearchBridge::input(const QJSValue& prompt)
{
    // Without this test, a missing prompt would reach the callback as the text "undefined".
    return mAsked(prompt.isUndefined() ? QString() : prompt.toString());
}
