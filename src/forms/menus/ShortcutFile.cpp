/*
 * Turns shortcut XML into shortcuts on the design menus. ApplyShortcutFile picks one readable
 * file, the user's before the default, and hands its text to ApplyShortcutText, which parses it
 * into a bag, looks each entry's name up in the design command table and sets the item through
 * SetDesignShortcut.
 */
#include "forms/menus/ShortcutFile.h"

#include "forms/menus/DesignMenuShell.h"
#include "forms/menus/DesignMenus.h"
#include "forms/menus/ProcessMenuBars.h"
#include "platform/base/VFile.h"
#include "platform/base/VValueBag.h"

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

using namespace ulmo;

namespace {

// A missing flag and a text other than the three accepted ones both read as false.
bool ReadFlag(const VValueBag& inEntry, const char* inName)
{
	VString value;
	if (!inEntry.GetString(VString(inName), value))
		return false;
	return value.EqualToString(VString("true")) || value.EqualToString(VString("1")) || value.EqualToString(VString("yes"));
}

// The design command of each name of the table.
std::map<std::string, sLONG> NamedCommands()
{
	std::map<std::string, sLONG> commands;
	// emplace keeps the first command when a name comes twice.
	ForEachNamedDesignCommand([&](sLONG inCommand, const char* inName) { commands.emplace(inName, inCommand); });
	return commands;
}

// A command without an item in the menus is passed over silently, so the caller's count is of
// accepted entries, not of items found.
void SetDesignShortcut(sLONG inCommand, bool inShift, bool inOption, bool inCommandKey, const VString& inKey)
{
	sLONG item = 0;
	if (MenuHandle menu = FindDesignMenuItem(inCommand, item))
		SetMenuItemShortcut(menu, item, inShift, inOption, inCommandKey, inKey);
}

bool ReadFileText(const VFile& inFile, VString& outText)
{
	std::ifstream stream(inFile.GetPath().GetPath().ToUTF8(), std::ios::binary);
	if (!stream)
		return false;
	std::ostringstream bytes;
	bytes << stream.rdbuf();
	outText = VString(bytes.str());
	return true;
}

} // namespace

sLONG ApplyShortcutText(const VString& inXML, bool inClearFirst)
{
	VRefPtr<VValueBag> list(new VValueBag, false);
	VString message;
	if (list->LoadFromXML(inXML, VString("shortcut_list"), &message) != VE_OK) {
		std::fprintf(stderr, "qz: the shortcut file is not read: %s\n", message.ToUTF8().c_str());
		return -1;
	}
	// Checked before the clearing below, so a list without entries leaves the present shortcuts
	// alone.
	const VIndex count = list->GetElementsCount(VString("shortcut"));
	if (count == 0)
		return -1;
	const std::map<std::string, sLONG> commands = NamedCommands();
	if (inClearFirst)
		for (const auto& [name, command] : commands)
			SetDesignShortcut(command, false, false, false, VString());
	sLONG applied = 0;
	// The bag numbers its elements from 1.
	for (VIndex n = 1; n <= count; ++n) {
		const VValueBag* entry = list->GetNthElement(VString("shortcut"), n);
		VString name, letter;
		(void)entry->GetString(VString("name"), name);
		(void)entry->GetString(VString("letter"), letter);
		auto command = commands.find(name.ToUTF8());
		// A single character passes without a lookup; a longer text must have a key code.
		if (command == commands.end() || letter.IsEmpty() || (letter.GetLength() > 1 && GetKeyCodeOfKeyName(letter) == 0)) {
			std::fprintf(stderr, "qz: shortcut %d of the shortcut file skipped (command \"%s\", key \"%s\")\n", int(n), name.ToUTF8().c_str(), letter.ToUTF8().c_str());
			continue;
		}
		// The control flag is read and has no menu modifier to go to.
		SetDesignShortcut(command->second, ReadFlag(*entry, "shift"), ReadFlag(*entry, "alt"), ReadFlag(*entry, "command"), letter);
		++applied;
	}
	return applied;
}

bool ApplyShortcutFile(bool inClearFirst)
{
	// The first file that can be read decides: when the user's file is read but refused, the
	// default one is not tried.
	for (bool user : { true, false }) {
		VRefPtr<VFile> file(DesignMenuShellSlot().Get().RetainShortcutsFile(user), false);
		VString text;
		if (file && file->Exists() && ReadFileText(*file, text))
			return ApplyShortcutText(text, inClearFirst) >= 0;
	}
	return false;
}
