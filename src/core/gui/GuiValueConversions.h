#pragma once
// Conversions of the GUI value kinds that the core layer meets without
// knowing them: a picture (QImage) in a property list is written as its PNG
// bytes. Call once at start-up of any program that uses Qt Gui; safe to call
// again.

void registerGuiValueConversions();
