#include "plugins/selectors/PluginDialogs.h"

#include "forms/dialogs/DialQzRec.h"
#include "runtime/text/MacText.h"

#include "platform/panes/VWindow.h"

#include <algorithm>

#include <cstring>
#include <map>
#include <mutex>
#include <vector>

using namespace ulmo;

namespace {

struct PluginDialogs {
	std::mutex fMutex;
	std::map<int32_t, DialQzRec*> fByNumber;
	std::map<int32_t, int32_t> fWords; // of the dialogs that were given one
	int32_t fLast = 0;
	std::vector<uintptr_t> fDetached;
};

PluginDialogs& Dialogs()
{
	static PluginDialogs sDialogs;
	return sDialogs;
}

} // namespace

int32_t KeepPluginDialog(DialQzRec* inRecord)
{
	if (!inRecord)
		return 0;
	std::lock_guard lock(Dialogs().fMutex);
	const int32_t number = ++Dialogs().fLast;
	Dialogs().fByNumber[number] = inRecord;
	return number;
}

DialQzRec* FindPluginDialog(int32_t inNumber)
{
	std::lock_guard lock(Dialogs().fMutex);
	const auto found = Dialogs().fByNumber.find(inNumber);
	return found == Dialogs().fByNumber.end() ? nullptr : found->second;
}

DialQzRec* ForgetPluginDialog(int32_t inNumber)
{
	std::lock_guard lock(Dialogs().fMutex);
	const auto found = Dialogs().fByNumber.find(inNumber);
	if (found == Dialogs().fByNumber.end())
		return nullptr;
	DialQzRec* record = found->second;
	Dialogs().fByNumber.erase(found);
	Dialogs().fWords.erase(inNumber);
	return record;
}

bool SetPluginDialogWord(int32_t inNumber, int32_t inWord)
{
	std::lock_guard lock(Dialogs().fMutex);
	if (Dialogs().fByNumber.count(inNumber) == 0)
		return false;
	Dialogs().fWords[inNumber] = inWord;
	return true;
}

int32_t GetPluginDialogWord(int32_t inNumber)
{
	std::lock_guard lock(Dialogs().fMutex);
	const auto found = Dialogs().fWords.find(inNumber);
	return found == Dialogs().fWords.end() ? 0 : found->second;
}

int32_t FindPluginDialogOfWindow(const VWindow* inWindow)
{
	if (!inWindow)
		return 0;
	std::lock_guard lock(Dialogs().fMutex);
	for (const auto& [number, record] : Dialogs().fByNumber)
		if (record->GetWindow() == inWindow)
			return number;
	return 0;
}

void KeepDetachedDialogWindow(const VWindow* inWindow)
{
	if (!inWindow || !inWindow->HasNativeHandle())
		return;
	std::lock_guard lock(Dialogs().fMutex);
	Dialogs().fDetached.push_back(inWindow->GetNativeHandle());
}

bool TakeDetachedDialogWindow(const VWindow* inWindow)
{
	if (!inWindow || !inWindow->HasNativeHandle())
		return false;
	std::lock_guard lock(Dialogs().fMutex);
	std::vector<uintptr_t>& detached = Dialogs().fDetached;
	const auto found = std::find(detached.begin(), detached.end(), inWindow->GetNativeHandle());
	if (found == detached.end())
		return false;
	detached.erase(found);
	return true;
}

DialQzRec* GetBlockDialog(ClassicParamBlock& ioBlock)
{
	DialQzRec* record = FindPluginDialog(ioBlock.long1);
	if (!record)
		ioBlock.error = -1;
	return record;
}

VString GetCStringField(const uint8_t* inField, size_t inSize)
{
	VString text;
	(void)CopyMacTextToString(inField, int32_t(strnlen(reinterpret_cast<const char*>(inField), inSize)), text);
	return text;
}

std::string GetBlockVariableName(const ClassicParamBlock& inBlock)
{
	return GetCStringField(inBlock.name, sizeof inBlock.name).ToUTF8();
}
