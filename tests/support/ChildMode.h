#pragma once
// Tests that kill a process at work (SIGKILL) start their own test program
// again as the child. registerChildMode has a program started with variable
// set do work before any test, then leave; runAsChild starts this program
// with those environment entries added, running only quickTest (a test of
// the program that passes at once: a child whose work ends without its kill
// runs no other), and waits for its end.

#include "core/ToolRunner.h"

#include <QHash>
#include <QString>
#include <functional>

bool registerChildMode(const char* variable, std::function<void()> work);
ToolResult runAsChild(const QHash<QString, QString>& environment, const QString& quickTest);
