#pragma once

// The report of the errors a method run from the top level (a database method, a menu item's
// method) ended with, as the error dialog shows them.

#include <cstdint>

class VDBLanguageContext;

// inCode: the method's end code; 0 and an abort (its errors were shown already) report nothing.
// The report names the method and line where the errors were raised and is counted, so that a
// headless run ends with a failure status.
void ReportMethodErrors(VDBLanguageContext* inContext, int16_t inCode);
