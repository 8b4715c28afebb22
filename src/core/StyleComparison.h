#pragma once
// Whether two style runs look the same, as the article reader uses it to
// find neighbouring runs of one style. A pure function: any thread.

#include "core/StyleRun.h"

namespace ZNTCoreLib {

// Same bold, italic, size (as 32-bit floats), font name (letter case
// ignored), text colour and underline, compared in that order. The texts of
// the runs play no part, and neither does strike-through (a style that the
// comparison has never looked at).
bool zntEqualStyle(const StyleRun& run, const StyleRun& other);

} // namespace ZNTCoreLib
