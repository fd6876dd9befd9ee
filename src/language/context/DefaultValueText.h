#pragma once

// The default value of an entry object, stored into its source when a record is new: the
// text converted to the source's kind, "#D" standing for today's date, "#H" for the time of
// day and "#N" for the table's next sequence number.

#include "platform/base/VString.h"

class VDataSource;
class VDBBaseContext;
class VDBQzTableProxy;

// A source of undefined kind receives the kind the code gives (text without one). Texts
// that do not parse store what the parsers give; kinds other than texts, numbers, dates,
// times and booleans receive nothing.
void ApplyDefaultValueText(const ulmo::VString& inText, VDataSource* ioSource, VDBQzTableProxy* inTable, VDBBaseContext* inDatabaseContext);
