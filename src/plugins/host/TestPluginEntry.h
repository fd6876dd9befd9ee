#pragma once

// The built-in test plug-in: commands that answer a value derived from their parameter in a
// fixed, checkable way, for tests of the plug-in interface. It is registered only when the
// structure's "Plugins" folder holds a file named "QzTestPlugin".

#include "plugins/entry/QzPluginAPI.h"

// 1 and 3: a long plus 1; 2: a boolean's negation (999 for a value that is neither 0 nor 1);
// 4: a date's day, month and year each plus 1; 5: a double plus 1; 6: the text with "42"
// before it. Any other selector sets no result and answers selector - 1 in *ioResult.
extern "C" void TestPluginEntry(int32_t inSelector, void* ioParameters, intptr_t* ioData, int32_t* ioResult);
