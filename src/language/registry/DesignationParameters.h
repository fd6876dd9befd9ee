#pragma once

// Designations of tables and fields among a command's parameters: field reference cells
// (table 0 the default table, subtable steps followed), the optional leading table, and the
// star and order markers. Errors are raised only when the caller requires the designation.

#include "language/registry/CommandCallBlock.h"
#include "platform/base/VString.h"
#include "platform/base/VTypes.h"

struct LanguageValue;
class VDBQzTableProxy;
class VMethodInfo_resource;
class VSortLines;

namespace ulmo {
class VWindow;
} // namespace ulmo

// True when parameter N is a reference to a whole table (field 0).
bool IsParamTableRef(const CommandCallBlock& inBlock, int32_t inNumber);
// True when parameter N is a reference to a field of a table.
bool IsParamFieldRef(const CommandCallBlock& inBlock, int32_t inNumber);
// The operator codes of the star and the order signs, and the most sort lines a command takes.
constexpr uint8_t kMarkerStar = 3;
constexpr uint8_t kMarkerDescending = 4; // "<"
constexpr uint8_t kMarkerAscending = 5; // ">"
constexpr int32_t kMaxSortLines = 30;

// The operator code of a marker parameter (3 the star, 4 "<", 5 ">"); false for any other.
bool GetParamMarker(const CommandCallBlock& inBlock, int32_t inNumber, uint8_t* outCode);
// True when parameter N is the star marker.
bool IsParamStar(const CommandCallBlock& inBlock, int32_t inNumber);

// The calling process's default table (its language context's, else the frame's); null when
// there is none.
VDBQzTableProxy* GetDefaultTableOfCall(const CommandCallBlock& inBlock);

// Parameter N as a field reference: the table reached (a subtable's for subfields) and the
// field number, 0 for a table reference. False, both outputs null and 0, for any other
// parameter, a step through no subtable or a field that does not exist. Raises nothing.
bool GetParamFieldReference(CommandCallBlock& ioBlock, int32_t inNumber, VDBQzTableProxy** outTable, ulmo::sWORD* outField);
// GetParamFieldReference; a failure raises 5 when required.
bool GetParamTableRef(CommandCallBlock& ioBlock, int32_t inNumber, VDBQzTableProxy** outTable, ulmo::sWORD* outField, bool inRequired = true);
// A field of a table only: a failure or a table reference answers false (both outputs null
// and 0) and raises 2 when required.
bool GetParamFieldRef(CommandCallBlock& ioBlock, int32_t inNumber, VDBQzTableProxy** outTable, ulmo::sWORD* outField, bool inRequired = true);

// A table reference's table, or a subtable field's subtable. Another field: null, false and
// error 6 when required; no reference: false and error 5 when required.
bool GetParamTableOrSubtable(CommandCallBlock& ioBlock, int32_t inNumber, VDBQzTableProxy** outTable, bool inRequired);
// The subtable of a subtable field reference; error 6 and null for anything else.
VDBQzTableProxy* GetParamSubtableProxy(CommandCallBlock& ioBlock, int32_t inNumber);

// Parameter N as a table reference: its number (the frame's default table for 0), which must
// be positive. False for anything else, a field reference included, with outNumber 0; then
// error 17 when required.
bool GetParamTableNumber(CommandCallBlock& ioBlock, int32_t inNumber, int16_t& outNumber, bool inRequired);

// The optional leading table at parameter N: a table reference there is taken (its table 0
// meaning none given) and passed; otherwise, or for table 0, the default table. outNumber is
// the table's number, 0 when it is out of the structure's range or has no table; 0 raises 5
// when required. Answers the number of the next parameter to read.
int32_t GetTableParam(CommandCallBlock& ioBlock, int32_t inNumber, int16_t& outNumber, bool inRequired);
// GetTableParam at parameter 1.
int32_t GetLeadingTableParam(CommandCallBlock& ioBlock, int16_t& outNumber, bool inRequired);

// A field designated at parameter N by its table and field numbers (N and N + 1, each outside
// -32768..32767 raising 53 and counting as 0) or by a pointer: the table's proxy (null for a
// number of no table or a pointer designating nothing) and the field number (0 then). Answers
// the number of the parameter after the designation.
int32_t GetParamFieldByNumbersOrPointer(CommandCallBlock& ioBlock, int32_t inNumber, VDBQzTableProxy** outTable, ulmo::sWORD* outField);

// Sort lines from parameter N on: a field, for commands other than 49 an optional title
// text, then an optional order marker ("<" descending, ">" ascending, the default). A star
// as the last parameter sets *outTrailingStar when the caller asks (non-null). Raises 25 at
// a 31st line, 18 for a field the lines refuse and 48 for any other parameter; false then.
bool ReadSortCriteria(CommandCallBlock& ioBlock, int32_t inNumber, VSortLines& ioLines, bool* outTrailingStar);

// The form object designation at a 0-based running index: a marker cell (the star) and the
// name in the parameter after it (outCell null, the index moves past both), or that
// parameter's cell itself (outName untouched, the index moves past it). The command's next
// parameter is then number ioIndex + 1.
void GetParamObjectOrName(CommandCallBlock& ioBlock, int32_t& ioIndex, const LanguageValue*& outCell, ulmo::VString& outName);

// The front window of the calling process's window stack; null without one.
ulmo::VWindow* GetCommandFrontWindow(CommandCallBlock& ioBlock);
// The window of the reference number at parameter N: absent, the front window (outNumber
// 0); -1, no window (outNumber -1); any other number, the window registered under it (null
// when none is).
ulmo::VWindow* GetParamWindowOrFront(CommandCallBlock& ioBlock, int32_t inNumber, int32_t& outNumber);

// The project method named by parameter N when it is a text (the database's own methods,
// then its components'), with one reference for the caller. Anything else, or no such
// method, null and error -10728 unless inQuiet.
VMethodInfo_resource* GetParamProjectMethod(CommandCallBlock& ioBlock, int32_t inNumber, bool inQuiet);
