#pragma once

// The dialogs plug-ins hold: a plug-in gets a dialog as a number the host issued (in `long1`),
// never the record's address, so that no number it passes back can reach anything else. What
// the dialog selector families share: the numbers, the variable name of a block, and the
// handlers' frames over a dialog and a name.

#include "plugins/entry/PluginCall.h"
#include "plugins/selectors/SelectorSupport.h"

#include "platform/base/VString.h"

#include <string>

class DialQzRec;
namespace ulmo {
class VWindow;
}

// A number for the record (0 for null); the record stays the caller's.
int32_t KeepPluginDialog(DialQzRec* inRecord);
// Null when the number names no dialog.
DialQzRec* FindPluginDialog(int32_t inNumber);
// The record of the number, which names no dialog from now on; null when it named none.
DialQzRec* ForgetPluginDialog(int32_t inNumber);
// A word the plug-in keeps with a held dialog (0 until it sets one); false for a number that
// names no dialog. Forgetting the dialog forgets its word.
bool SetPluginDialogWord(int32_t inNumber, int32_t inWord);
int32_t GetPluginDialogWord(int32_t inNumber);
// The number of the held dialog whose window that is; 0 when none.
int32_t FindPluginDialogOfWindow(const ulmo::VWindow* inWindow);
// The windows dialogs left open when they were detached from them (by native handle): kept,
// and taken back once (whether it was kept).
void KeepDetachedDialogWindow(const ulmo::VWindow* inWindow);
bool TakeDetachedDialogWindow(const ulmo::VWindow* inWindow);

// The dialog of `long1`; null, with -1 in the block's error, when the number names none.
DialQzRec* GetBlockDialog(ClassicParamBlock& ioBlock);
// A NUL-terminated field of Mac characters as text (at most inSize bytes read).
ulmo::VString GetCStringField(const uint8_t* inField, size_t inSize);
// The variable or object name of `name` (NUL-terminated Mac characters) in UTF-8.
std::string GetBlockVariableName(const ClassicParamBlock& inBlock);

// A selector of the classic route: the dialog of `long1` and the name in `name`.
template <class Operation>
void OnDialogVariable(PluginCall& ioCall, Operation inOperation)
{
	ClassicParamBlock& block = ioCall.Classic();
	if (DialQzRec* record = GetBlockDialog(block))
		inOperation(record, GetBlockVariableName(block).c_str(), block);
}

// The same through the Unicode route: the name in uniText2 (from the classic entry, which
// leaves it empty: the NUL-terminated `name`).
template <class Operation>
void OnDialogUniVariable(PluginCall& ioCall, Operation inOperation)
{
	UnicodeParamBlock& block = ioCall.Unicode();
	DialQzRec* record = GetBlockDialog(block.classic);
	if (!record)
		return;
	const std::string name = ioCall.fFromClassic && block.uniText2[0] == 0 ? GetBlockVariableName(block.classic) : GetUniText(block.uniText2).ToUTF8();
	inOperation(record, name.c_str(), block);
}
