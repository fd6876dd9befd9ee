#pragma once

// The plug-in host at its least: plug-ins are shared libraries in the "Plugins" folder beside
// the structure file or beside the program, each answering the one entry point
// QZ_PLUGIN_ENTRY_NAME with its table of commands. Their commands are numbered from 1 in the
// order the plug-ins load (file names in order, the structure's folder first) and run on the
// calling task. A library whose table does not hold (a kind the host cannot pass, a name
// too long, a plug-in number already taken) is closed again and adds nothing.

#include "language/interpreter/plugins/PluginHost.h"

#include "platform/base/VString.h"

#include <mutex>
#include <string>
#include <vector>

class VPluginHost : public IPluginHost {
public:
	VPluginHost() = default;
	~VPluginHost();
	VPluginHost(const VPluginHost&) = delete;
	VPluginHost& operator=(const VPluginHost&) = delete;

	// Closes every plug-in and loads those of the folders; answers the number loaded.
	int32_t LoadFolders(const std::vector<std::string>& inFolders);

	int32_t CountPluginCommands() override;
	int32_t FindPluginCommandByName(const ulmo::VString& inName) override;
	int32_t GetFirstCommandOfPlugin(int32_t inPluginNumber) override;
	// The name of the plug-in's library file without its extension.
	bool GetPluginName(int32_t inPluginNumber, ulmo::VString& outName) override;
	bool GetPluginCommand(int32_t inCommand, ulmo::VString& outName, PluginCommandDeclaration& outDeclaration) override;
	void CallPluginCommandEntry(int32_t inCommand, QzPluginPlace** ioArguments, int32_t inCount, QzPluginPlace* ioResult, const QzPluginHostCalls* inHostCalls) override;

private:
	struct Plugin {
		void* fLibrary = nullptr;
		const QzPluginTable* fTable = nullptr;
		int32_t fFirstCommand = 0;
		ulmo::VString fName;
	};
	struct Command {
		ulmo::VString fName;
		size_t fPlugin = 0;
		PluginCommandDeclaration fDeclaration;
	};

	// Loads the plug-ins of the folders of the host database and of the program when the host
	// database is not the one they were loaded for.
	void LoadForHostDatabase();
	const Plugin* FindPlugin(int32_t inPluginNumber) const;
	void CloseAll();
	bool LoadLibrary(const std::string& inPath);
	bool TakeTable(void* inLibrary, const QzPluginTable* inTable);

	std::recursive_mutex fMutex;
	std::vector<Plugin> fPlugins;
	std::vector<Command> fCommands;
	bool fExplicit = false; // loaded through LoadFolders: the host database is not followed
	bool fLoaded = false;
	ulmo::VString fLoadedFor; // the host database's structure file they were loaded for
};

// The host the language calls (installed in the plug-in host slot at start-up).
VPluginHost& GetPluginHost();
