#pragma once

// The plug-in list of the open application: loaded when it opens, initialised, handed to the
// language as its plug-in host, told of the close and unloaded.

#include "plugins/host/VQzPluginList.h"

#include "language/interpreter/plugins/PluginHost.h"

#include <memory>
#include <vector>

// The language's view of a plug-in list: commands by global number, plug-ins by id.
class VQzPluginListHost final : public IPluginHost {
public:
	// The list's commands do not change once it is loaded: their declarations are made once.
	explicit VQzPluginListHost(VQzPluginList& inList);
	int32_t CountPluginCommands() override;
	int32_t FindPluginCommandByName(const ulmo::VString& inName) override;
	int32_t GetFirstCommandOfPlugin(int32_t inPluginId) override;
	bool GetPluginName(int32_t inPluginId, ulmo::VString& outName) override;
	bool GetPluginCommand(int32_t inCommand, ulmo::VString& outName, PluginCommandDeclaration& outDeclaration) override;
	// Each argument's place passed in its declared form, the result's after them.
	void CallPluginCommandEntry(int32_t inCommand, QzPluginPlace** ioArguments, int32_t inCount, QzPluginPlace* ioResult, const QzPluginHostCalls* inHostCalls) override;
	// Its resources and, as the id of its window resources, the plug-in's id.
	bool GetPluginOfCommand(int32_t inCommand, PluginOfCommand& outPlugin) override;

private:
	VQzPluginList& fList;
	std::vector<PluginCommandDeclaration> fDeclarations; // by global number - 1
};

// The open application's list; null while none is loaded.
VQzPluginList* GetApplicationPluginList();
