#pragma once
// The system's small font ("SmallSystem" of the designs): the given font at
// 85 per cent of its point size. Any thread that may make fonts.

#include <QFont>

QFont smallSystemFont(const QFont& base = QFont());
