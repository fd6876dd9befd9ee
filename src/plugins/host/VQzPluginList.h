#pragma once

// The plug-ins of an application: the built-ins and the bundles of its plug-in folders, the
// table of all their commands, and the calls into them.

#include "plugins/entry/QzPluginAPI.h"
#include "plugins/host/PluginCrashGuard.h"
#include "plugins/host/VQzPluginManifest.h"

#include "platform/base/VRefCountable.h"
#include "platform/base/VString.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class calcblock;
class VDBLanguageContext;

// Failure codes of a plug-in (texts under the keys "ERR_PLUG_%d").
enum : int16_t {
	kPluginFailureNone = 0,
	kPluginFailureNoLibrary = 1, // the library or its entry is missing
	kPluginFailureOtherPlatform = 6, // a placeholder of another platform
	kPluginFailureCrashed = 7, // it faulted while it ran
	kPluginFailureUnsafeFolder = 8 // others than the program's user may change its code
};

// Capability flags from the version a plug-in reports at initialisation.
enum : uint8_t {
	kPluginFlagA = 1 << 0,
	kPluginFlagB = 1 << 1, // receives process start and end
	kPluginFlagC = 1 << 2,
	kPluginFlagD = 1 << 3,
	kPluginFlagE = 1 << 4,
	kPluginFlagF = 1 << 5
};

constexpr int16_t kOlePluginId = 14950;
constexpr int16_t kQuickReportPluginId = 14900;
constexpr int16_t kMakerIdLimit = 15000;
constexpr int32_t kPluginUnavailableError = -9949;
constexpr int32_t kPluginDuplicateError = -9983;

// Scan kinds of the plug-in folders.
enum : int16_t { kPluginFolderStructure = 0, kPluginFolderExecutable = 3 };

class VResourceChain;
class VQzLocalizationManager;

class VQzPlugin {
public:
	int16_t fId = 0;
	int16_t fNumber = 0; // 1-based in its list
	ulmo::VString fName;
	std::string fPath; // bundle folder, or the executable for a built-in
	bool fBuiltIn = false; // OLE areas, quick report, test: no files of its own
	int16_t fFolderKind = 0;
	void* fLibrary = nullptr;
	QzPluginEntryProc fEntry = nullptr;
	bool fUnicode = false;
	int16_t fKind = 0; // 0 placeholder, 1 quick report, 2 library or built-in with code
	intptr_t fData = 0;
	bool fEnabled = true;
	bool fCalledOnce = false;
	int16_t fFailure = kPluginFailureNone;
	uint8_t fFlags = 0;
	int32_t fAccessGroup = 0; // the group allowed to call it; 0: everybody
	int32_t fFirstCommand = 0; // the table size before its first command
	std::unique_ptr<VQzPluginManifest> fManifest;
	std::string fLibraryPath;
	PluginCodeRange fCode; // the library's loaded segments, where a fault is the plug-in's
	// Its resource files opened at load (empty for the built-ins, whose resources are the
	// application's) and the one found last, its own (-1 when none).
	ulmo::VRefPtr<VResourceChain> fResources;
	int16_t fResourceFile = -1;
	ulmo::VRefPtr<VQzLocalizationManager> fLocalization; // made by GetLocalization

	// Both out of line: the members' types are complete only there.
	VQzPlugin();
	~VQzPlugin();
	VQzPlugin(const VQzPlugin&) = delete;
	VQzPlugin& operator=(const VQzPlugin&) = delete;

	// The failure's text for a disabled plug-in; empty else.
	ulmo::VString GetErrorText() const;
	// Disables the plug-in with the code (its commands then report it unavailable).
	void Disable(int16_t inFailure);
	// Sets flags A to F from the version the plug-in reported.
	void SetCapabilities(int32_t inVersion);
	bool HasFlag(uint8_t inFlag) const { return (fFlags & inFlag) != 0; }
	// The localization of its own texts, over its resource files and its bundle's
	// "Contents/Resources" folder, made on first use; the application's for a plug-in without
	// files of its own. Not retained; null when there is none.
	VQzLocalizationManager* GetLocalization();
};

// What loading stopped on.
struct PluginLoadError {
	int32_t fCode = 0; // -9983 for a duplicate
	ulmo::VString fText;
};

class VQzPluginList {
public:
	VQzPluginList() = default;
	~VQzPluginList();
	VQzPluginList(const VQzPluginList&) = delete;
	VQzPluginList& operator=(const VQzPluginList&) = delete;

	// The folders one application's loading reads.
	struct Folders {
		std::string fExecutable; // the executable's folder ("Plugins" in it)
		std::string fStructure; // the structure file's folder ("LinQzX" and the others in it)
	};
	// Built-ins, then "Plugins" beside the executable, then "LinQzX" beside the structure,
	// then the other platforms' placeholders. False, with GetLoadError, when a duplicate
	// stopped the load.
	bool LoadPlugins(const Folders& inFolders);
	const PluginLoadError& GetLoadError() const { return fLoadError; }
	bool IsReady() const { return fReady; }

	int32_t CountPlugins() const { return int32_t(fPlugins.size()); }
	VQzPlugin* GetPlugin(int32_t inNumber) const;
	VQzPlugin* FindPluginById(int32_t inId) const;
	VQzPlugin* FindPluginByName(const ulmo::VString& inName) const;
	int32_t FindPluginNumberById(int32_t inId) const;

	int32_t CountPluginCommands() const { return int32_t(fCommands.size()); }
	const PluginCommandEntry* GetCommand(int32_t inNumber) const;
	// The global number of the command of that name (case not counted); 0 when none or while
	// the list is not ready.
	int32_t FindCommandByName(const ulmo::VString& inName) const;
	// Pass kinds of command n's parameter k (from 1) and of its result: 20, 21, 22 as 14, 15, 1.
	// By global command number; 0 for a number there is not.
	int32_t GetPluginCommandParamCount(int32_t inNumber) const;
	int32_t GetPluginIndexOfCommand(int32_t inNumber) const;
	int32_t GetPluginCommandNumberInPlugin(int32_t inNumber) const;
	int32_t GetPluginCommandParamKind(int32_t inNumber, int32_t inParameter) const;
	int32_t GetPluginCommandResultKind(int32_t inNumber) const;
	// Menu commands of enabled plug-ins other than the OLE one.
	std::vector<const PluginCommandEntry*> CollectMenuCommands() const;
	// The plug-ins menu's item names, each menu command without its "_", put into the Tools
	// menu (LoadPlugins does it when it succeeds; UnloadPlugins takes them out).
	std::vector<ulmo::VString> FillPluginMenu() const;

	// --- Calls into plug-ins
	// A host selector to one plug-in; -1 when the call rule skips it.
	int32_t CallPluginEntry(int32_t inSelector, int32_t inPluginNumber, void* inParameters);
	// To one plug-in, or to all with 0 (-2 from the last to the first); the last result that
	// was not -1.
	int32_t BroadcastToPlugins(int32_t inSelector, int32_t inPluginNumber, void* inParameters);
	// Command c of plug-in n with its parameters' places (the result's after them). False when
	// nothing ran: the plug-in is unavailable (errors raised unless quiet) or it faulted
	// (disabled, error raised).
	bool CallPluginCommand(calcblock* inFrame, int32_t inPluginNumber, int32_t inCommandNumber, void** ioParameters, bool inQuiet);
	bool CallPluginCommandByNumber(calcblock* inFrame, int32_t inGlobalNumber, void** ioParameters, bool inQuiet);
	// A function of plug-in n's own code called through the thunk (the thunk's parameters
	// name it), in the plug-in's context over the language context (the current one without),
	// its faults contained; false when the function is not the plug-in's, the plug-in is
	// disabled, or it faulted (then disabled).
	bool CallPluginFunction(int32_t inPluginNumber, VDBLanguageContext* inContext, const void* inFunction, QzPluginEntryProc inThunk, void* ioParameters);
	// -2 to every plug-in, last first.
	void UnloadPlugins();

	// Whether the user of the current process may call the plug-in (group check).
	static bool IsAccessGranted(const VQzPlugin& inPlugin);

private:
	VQzPlugin& AddPlugin(std::unique_ptr<VQzPlugin> inPlugin);
	void RegisterCommands(VQzPlugin& ioPlugin, const std::vector<ulmo::VString>& inSyntaxes, const std::vector<bool>& inThreadSafe);
	// The built-ins: the OLE areas' placeholder (no OLE here), the test plug-in when asked for
	// and the quick report entry.
	void RegisterOlePlugin(const Folders& inFolders);
	bool RegisterTestPlugin(const Folders& inFolders);
	void RegisterQuickReportPlugin(const Folders& inFolders);
	bool ScanPluginFolder(const std::string& inFolder, int16_t inKind);
	// The bundles of another platform's folder, registered disabled.
	void ScanOtherPlatformPluginFolder(const std::string& inFolder);
	// Loads the bundle, or registers it disabled; false when a duplicate stops the scan.
	bool LoadOrRegisterPlugin(const std::string& inPath, const std::string& inPluginFolder, int16_t inKind);
	// True when the bundle became a plug-in of the list (disabled when its library does not
	// load, is another platform's or lies in an unsafe folder); false for a folder that is no
	// plug-in, or for a duplicate (outDuplicate when it stops the scan, not for one silently
	// dropped).
	bool LoadPlugin(const std::string& inPath, const std::string& inPluginFolder, int16_t inKind, bool& outDuplicate);
	bool IsDuplicate(const VQzPluginManifest& inManifest, int16_t inKind, bool& outSilent) const;
	// A plug-in that is not loaded: registered disabled with the failure code.
	void RegisterUnloadedPlugin(const std::string& inPath, const VQzPluginManifest& inManifest, int16_t inKind, int16_t inFailure);

	std::vector<std::unique_ptr<VQzPlugin>> fPlugins;
	std::vector<PluginCommandEntry> fCommands;
	std::vector<int32_t> fNameIndex; // positions in fCommands by name, made when loading ends
	bool fReady = false;
	PluginLoadError fLoadError;
};

// Whether others than the program's user could change the code at inPath: the file, or a
// folder between it and inRoot, writable by group or others or owned by another user than the
// program's or root; or a link that leaves inRoot. The reason goes to outReason.
bool IsPluginPathUnsafe(const std::string& inPath, const std::string& inRoot, std::string& outReason);
