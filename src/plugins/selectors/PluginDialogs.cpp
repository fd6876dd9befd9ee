#include "plugins/selectors/PluginDialogs.h"

#include "runtime/text/MacText.h"

#include <cstring>
#include <map>
#include <mutex>

using namespace ulmo;

namespace {

struct PluginDialogs {
	std::mutex fMutex;
	std::map<int32_t, DialQzRec*> fByNumber;
	int32_t fLast = 0;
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
	return record;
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
