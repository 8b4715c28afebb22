/*
 * Tests one property after another and stops at the first that differs.
 */
#include "core/StyleComparison.h"

namespace ZNTCoreLib {

bool zntEqualStyle(const StyleRun& run, const StyleRun& other)
{
    if (run.bold != other.bold)
        return false;
    if (run.italic != other.italic)
        return false;
    // As floats, doubles that differ only by rounding, such as 0.1 + 0.2 and 0.3, count as equal.
    if (float(run.size) != float(other.size))
        return false;
    if (run.font.compare(other.font, Qt::CaseInsensitive) != 0)
        return false;
    if (run.textColor != other.textColor)
        return false;
    return run.underline == other.underline;
}

} // namespace ZNTCoreLib
