#pragma once

// What the selector families share: the caller's contexts, the running form of a window and
// the block's texts.

#include "plugins/entry/PluginCall.h"

#include "platform/base/VString.h"

namespace ulmo {
class VWindow;
}
class saisierec;
class VDBBaseContext;
class VDBLanguageContext;
class VDBTableContext;
class VDBQzTableProxy;
class VVirtualStructure;

// The language context of the call's frame; null without one.
VDBLanguageContext* GetCallLanguageContext(const PluginCall& inCall);
// The table context of table inTable in the call's database context (created when absent);
// null for a table number the host database does not have.
VDBTableContext* GetCallTableContext(const PluginCall& inCall, int16_t inTable);
// The running form of a window: an entry form's, or a dialog's; null for none.
saisierec* FormEntryOfWindow(ulmo::VWindow* inWindow);
// 248 through the Unicode entry (the classic entry's 248 is an alert).
void EditFormula(PluginCall& ioCall);
// uniText1 or uniText2 as a string.
ulmo::VString GetUniText(const uint16_t* inText);
// The text (its first 255 units) into uniText1 or uniText2, NUL-terminated.
void SetUniText(const ulmo::VString& inText, uint16_t* outText);

// --- Numbers in the structure users see (911)
constexpr int16_t kStructureNoSuchTable = 4001;
constexpr int16_t kStructureNoSuchField = 4003;
// The virtual structure users see when it is in force; null otherwise.
const VVirtualStructure* GetStructureInForce();
// The real table at a 1-based position of the tables the structure shows; null past them.
VDBQzTableProxy* TableAtPosition(const VVirtualStructure* inStructure, int16_t inPosition);
// Real numbers of a table and field at their positions in the structure; 0 and nothing changed
// when no structure is in force, 4001 or 4003 with both cleared when a position is not there.
int16_t VirtualToRealNumbers(const VVirtualStructure* inStructure, int16_t& ioTable, int16_t& ioField);
// Positions of a real table and (with a field slot) field in the structure; 0 and nothing
// changed when no structure is in force, 4001 or 4003 with the positions 0 when not there.
int16_t RealToVirtualNumbers(const VVirtualStructure* inStructure, int16_t& ioTable, int16_t* ioField);
