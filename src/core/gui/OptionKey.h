#pragma once
// The Option key of the original keyboard is Alt here. optionKeyDown() reads
// the keyboard's state at the moment it is called (not the state of an
// earlier event), as the commands that look at it require. Event-loop thread.
// Tests fix the answer with testOnlySetOptionKeyDown (none: the keyboard).
// The Command key is Ctrl here: commandKeyDown()
// reads it the same way, with testOnlySetCommandKeyDown as its seam.

#include <optional>

namespace ZNTPlatform {

bool optionKeyDown();
void testOnlySetOptionKeyDown(std::optional<bool> down);
bool commandKeyDown();
void testOnlySetCommandKeyDown(std::optional<bool> down);

} // namespace ZNTPlatform
