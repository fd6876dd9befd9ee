#pragma once

// What the text command files share: texts read and written in the database's mode, and the
// registration of each file's rows.

#include "language/commands/CommandBodies.h"
#include "platform/base/VString.h"

namespace ulmo {
class VCollator;
class VIntlMgr;
}

// The text of parameter N by the units commands count: UTF-16 units in Unicode mode; in Mac
// mode one unit a byte of its Mac-charset text (values 0 to 255), so that positions and
// lengths count bytes there. False when the getter raised an error.
bool GetParamTextUnits(CommandCallBlock& ioBlock, int32_t inNumber, ulmo::VString& outUnits);
// Writes units read that way as the result: in Mac mode each unit is its byte again.
void SetResultTextUnits(CommandCallBlock& ioBlock, const ulmo::VString& inUnits);
// Writes a text as the result in the mode's kind: Unicode text, or Mac-charset text.
void SetResultTextOfMode(CommandCallBlock& ioBlock, const ulmo::VString& inText);
// True when parameter N is the star marker.
bool IsStarParam(const CommandCallBlock& inBlock, int32_t inNumber);
// The calling process's international settings and collator; the program's without a process.
ulmo::VIntlMgr* GetCommandIntlManager(const CommandCallBlock& inBlock);
ulmo::VCollator* GetCommandCollator(const CommandCallBlock& inBlock);

void RegisterTextMatchCommands(VLegacyLanguage& ioCatalog);
void RegisterTextBlobCommands(VLegacyLanguage& ioCatalog);
