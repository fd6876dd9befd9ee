#pragma once

// The application's plug-in list as the language calls it: commands numbered from 1 across
// all plug-ins, their names and declared kinds, and the call of one. The plug-in host fills
// the slot when it starts; without it no plug-in command exists.

#include "language/interpreter/plugins/QzPluginInterface.h"
#include "runtime/ServiceSlot.h"

#include <cstdint>
#include <vector>

namespace ulmo {
class VString;
}
class IResourceChain;

struct PluginCommandDeclaration {
	int32_t fPluginNumber = 0;
	int32_t fIndex = 0; // within its plug-in, from 1
	bool fUnicode = false;
	int32_t fResultKind = 0; // 0: none
	std::vector<int32_t> fParamKinds;
};

// The plug-in a command belongs to, as its windows read it: its resource chain (null when the
// plug-in has none), its own resource file (-1 when none) and the id of its window resources.
struct PluginOfCommand {
	int32_t fPluginNumber = 0;
	int16_t fResourceFile = -1;
	int16_t fWindowResourceId = 0;
	const IResourceChain* fResources = nullptr;
};

class IPluginHost {
public:
	virtual int32_t CountPluginCommands() = 0;
	// The number of the command of that name (compared without regard to case); 0 for none.
	virtual int32_t FindPluginCommandByName(const ulmo::VString& inName) = 0;
	// The number of a plug-in's first command; 0 when no plug-in has that number.
	virtual int32_t GetFirstCommandOfPlugin(int32_t inPluginNumber) = 0;
	// The name of a loaded plug-in; false when none has that number.
	virtual bool GetPluginName(int32_t inPluginNumber, ulmo::VString& outName) = 0;
	// Name, plug-in and kinds of command n; false out of range.
	virtual bool GetPluginCommand(int32_t inCommand, ulmo::VString& outName, PluginCommandDeclaration& outDeclaration) = 0;
	// Runs command n on the calling task with its declared count of argument places and its
	// result's place; nothing for another count.
	virtual void CallPluginCommandEntry(int32_t inCommand, QzPluginPlace** ioArguments, int32_t inCount, QzPluginPlace* ioResult, const QzPluginHostCalls* inHostCalls) = 0;
	// The plug-in of command n; false when none has it (a host whose plug-ins keep no
	// resources answers so for every command).
	virtual bool GetPluginOfCommand(int32_t inCommand, PluginOfCommand& outPlugin) { return false; }

protected:
	~IPluginHost() = default;
};

ulmo::VServiceSlot<IPluginHost>& PluginHostSlot();
