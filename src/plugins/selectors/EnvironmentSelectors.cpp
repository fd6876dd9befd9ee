// What a plug-in learns of its environment, and its utilities: the application's names (56),
// the product's name (403), the executable (335), the structure's folder (411), the special
// folders (427, 551), the plug-in list (64, 169, 176), the users and groups (112, 145), the
// machine's addresses (437), memory handles (434), block compression (441), a file's MD5
// digest (606), new UUIDs (656), stored value bags as XML (657), opening through the desktop
// (264) and the server's Resources files for a client (100, 101, 127). Paths are the system's
// full paths; texts longer than the block's fields are cut at 255 units.

#include "plugins/entry/InlineString.h"
#include "plugins/host/VApplicationPlugins.h"
#include "plugins/host/VQzPluginList.h"
#include "plugins/selectors/SelectorSupport.h"
#include "plugins/selectors/ServerSelection.h"

#include "backup/archive/ARCodec.h"
#include "backup/archive/LZ3ACodec.h"

#include "database/application/VQzDatabase.h"
#include "forms/actions/StandardActions.h"
#include "forms/actions/VQzActionManager.h"
#include "forms/actions/VQzUIState.h"
#include "forms/entry/StandardCommandStates.h"
#include "forms/entry/saisierec.h"
#include "language/context/VDBLanguageContext.h"
#include "language/interpreter/calcblock.h"
#include "language/interpreter/plugins/PluginHost.h"
#include "network/client/NetworkLayer.h"
#include "network/client/ServerConnectionDialog.h"
#include "platform/wire/net/VNetAddress.h"
#include "runtime/localization/VQzLocalizationManager.h"
#include "runtime/tasks/VQzTask.h"
#include "database/application/VQzDatabase_application.h"
#include "database/opening/RemoteStructureOpening.h"
#include "database/opening/XMLBagFile.h"
#include "resources/SpecialFolders.h"
#include "runtime/memory/MemHandles.h"
#include "runtime/text/MacText.h"
#include "security/VSecurityManager.h"
#include "values/LanguageArray.h"
#include "values/LanguageValue.h"

#include "platform/base/VChecksum.h"
#include "platform/base/VErrorCodes.h"
#include "platform/base/VProcess.h"
#include "platform/base/VUUID.h"
#include "platform/base/VValueBag.h"
#include "platform/engine/DBQzBagCoding.h"
#include "platform/link/VShellServices.h"
#include "platform/wire/net/UlmoWireTools.h"

#include <algorithm>
#include <climits>

#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <vector>

using namespace ulmo;

namespace {

constexpr int16_t kFileNotFound = -43;
// The server's answer for a file it does not have.
constexpr int32_t kServerFileMissing = NATIVE_ERRCODE_FROM_VERROR(VE_FILE_NOT_FOUND);
constexpr int16_t kCannotOpen = -38;
constexpr int16_t kReadFailed = -39;
constexpr size_t kDigestChunk = 32768;

// uniString takes the text; its previous reference is the plug-in's to give back.
void SetUniString(UnicodeParamBlock& ioBlock, const VString& inText)
{
	if (!FillInlineString(ioBlock.uniString, inText))
		ioBlock.classic.error = -108;
}

void GetEnvironment(PluginCall& ioCall)
{
	UnicodeParamBlock& block = ioCall.Unicode();
	ClassicParamBlock& c = block.classic;
	VQzDatabase* database = VQzDatabase::GetHostDatabase();
	c.handle = reinterpret_cast<void*>(intptr_t(database ? 0 : 1)); // no database open
	c.fieldNumber = 0;
	c.long1 = 0x2; // the environment word: bit 1 always
	c.byte2 = 1;
	if (c.long3 == int32_t(0x46415354)) // "FAST": the flags only
		return;
	VString name, structure;
	if (database) {
		database->GetName(name);
		structure.FromUTF8(std::filesystem::path(database->GetStructureFilePath().ToUTF8()).filename().string());
	}
	SetUniText(name, block.uniText1);
	SetUniText(structure, block.uniText2);
	c.long3 = c.long4 = 0;
}

void GetExecutablePathForPlugin(PluginCall& ioCall)
{
	VString path;
	GetExecutablePath(path);
	SetUniString(ioCall.Unicode(), path);
}

void GetSpecialFolderPathForPlugin(PluginCall& ioCall)
{
	UnicodeParamBlock& block = ioCall.Unicode();
	VString path;
	GetSpecialFolderPath(GetCurrentFolderDatabase(), path, block.classic.long1, block.classic.long2 != 0, FPS_SYSTEM);
	SetUniString(block, path);
}

// A path for the caller: uniString, or from the classic entry the Pascal `text` (cut at 255
// bytes).
void GivePath(PluginCall& ioCall, const VString& inPath)
{
	UnicodeParamBlock& block = ioCall.Unicode();
	if (ioCall.fFromClassic)
		CopyStringToPascal(inPath, block.classic.text, 256);
	else
		SetUniString(block, inPath);
}

// 403: the product name the program's process reports into uniText1 (the classic entry: the
// Pascal `text`).
void GetApplicationText(PluginCall& ioCall)
{
	VProcess* process = VProcess::Get();
	SetUniText(process ? process->GetProductName() : VString(), ioCall.Unicode().uniText1);
}

// 411: the folder of the structure file, with its trailing separator; empty without one.
void GetDatabaseFolderPath(PluginCall& ioCall)
{
	VQzDatabase* database = VQzDatabase::GetHostDatabase();
	VString folder;
	if (database && !database->GetStructureFilePath().IsEmpty()) {
		std::string path = std::filesystem::path(database->GetStructureFilePath().ToUTF8()).parent_path().string();
		if (!path.empty() && path.back() != '/')
			path += '/';
		folder.FromUTF8(path);
	}
	GivePath(ioCall, folder);
}

// 427: with `long3` 'GQzF' the special folder of kind `long1` (`long2` 1 makes it), else the
// application's folder (kind 4).
void GetFolderPathForPlugin(PluginCall& ioCall)
{
	const ClassicParamBlock& block = ioCall.Unicode().classic;
	const bool chosen = block.long3 == int32_t(0x47517A46); // 'GQzF'
	VString path;
	GetSpecialFolderPath(GetCurrentFolderDatabase(), path, chosen ? block.long1 : 4, chosen && block.long2 == 1, FPS_SYSTEM);
	GivePath(ioCall, path);
}

// The digest of the file named by the zero-terminated UTF-8 path at textHandle, as 32
// lower-case digits and a zero into the text field.
void DigestFile(PluginCall& ioCall)
{
	ClassicParamBlock& block = ioCall.Classic();
	const auto* path = static_cast<const char*>(block.textHandle);
	struct stat status {};
	if (!path || ::stat(path, &status) != 0 || !S_ISREG(status.st_mode)) {
		block.error = kFileNotFound;
		return;
	}
	std::ifstream file(path, std::ios::binary);
	if (!file) {
		block.error = kCannotOpen;
		return;
	}
	std::vector<char> bytes;
	std::vector<char> chunk(kDigestChunk);
	while (file.read(chunk.data(), std::streamsize(chunk.size())) || file.gcount() > 0)
		bytes.insert(bytes.end(), chunk.data(), chunk.data() + file.gcount());
	if (file.bad()) {
		block.error = kReadFailed;
		return;
	}
	const std::string digest = GetChecksumHexa(eChecksumMD5, bytes.data(), bytes.size());
	if (digest.size() != 32) {
		block.error = -1;
		return;
	}
	std::memcpy(block.text, digest.c_str(), digest.size() + 1);
}

// Memory handles (434, by `long1`): 1 new of `long2` bytes into `handle`, 2 dispose, 3 resize
// to `long2`, 4 its size into `long2`, 5 lock (the data's address into `textHandle`), 6 unlock.
// Sizes are 0 to 2 GiB - 1; a negative one is refused.
void HandleOperation(PluginCall& ioCall)
{
	ClassicParamBlock& block = ioCall.Classic();
	auto handle = static_cast<MemHandle>(block.handle);
	const int32_t size = block.long2;
	block.error = 0;
	switch (block.long1) {
		case 1:
			block.handle = size >= 0 ? NewMemHandle(size) : nullptr;
			block.error = block.handle ? 0 : -108;
			break;
		case 2:
			if (handle)
				(void)DisposeMemHandle(handle);
			break;
		case 3: block.error = handle && size >= 0 ? SetMemHandleSize(handle, size) : int16_t(-108); break;
		case 4: block.long2 = GetMemHandleSize(handle); break;
		case 5:
			if (handle)
				(void)LockMemHandle(handle);
			block.textHandle = handle ? *handle : nullptr;
			break;
		case 6:
			if (handle)
				(void)UnlockMemHandle(handle);
			break;
		default: block.error = -1; break;
	}
}

// Whether a file name of the server's synchronised resources stays in their folder: relative,
// without a ".." step.
bool IsSafeServerFileName(const VString& inName)
{
	const std::string name = inName.ToUTF8();
	if (name.empty() || name.front() == '/' || name.front() == '\\')
		return false;
	size_t start = 0;
	while (start <= name.size()) {
		const size_t end = std::min(name.find_first_of("/\\", start), name.size());
		if (name.compare(start, end - start, "..") == 0)
			return false;
		start = end + 1;
	}
	return true;
}

// The session of a remote application with its server; null for a local one.
IRemoteStructureSession* GetRemoteApplicationSession()
{
	VQzDatabase* database = VQzDatabase::GetHostDatabase();
	auto* application = database ? dynamic_cast<VQzDatabase_application_impl*>(database->GetApplication()) : nullptr;
	return application ? application->GetRemoteSession() : nullptr;
}

// 100 and 101: a file of the server's Resources folder, for a client: the name in uniText1 is
// checked before anything is asked (-108 empty, -43 leaving the folder); a local application
// has no server (-1). 100 reads it into a new handle in `handle` (null for an empty file), 101
// writes the first `long2` bytes of the handle in `handle` (-50 for a length the handle does
// not hold). The server's answer is the result.
void ServerFile(PluginCall& ioCall, bool inRead)
{
	UnicodeParamBlock& block = ioCall.Unicode();
	ClassicParamBlock& c = block.classic;
	if (inRead) {
		c.handle = nullptr;
		c.long3 = c.long4 = 0;
	}
	const VString name = GetUniText(block.uniText1);
	if (name.IsEmpty()) {
		c.error = -108;
		return;
	}
	if (!IsSafeServerFileName(name)) {
		c.error = kFileNotFound;
		return;
	}
	IRemoteStructureSession* session = GetRemoteApplicationSession();
	if (!session) {
		c.error = -1;
		return;
	}
	if (!inRead) {
		auto handle = static_cast<MemHandle>(c.handle);
		if (!handle || c.long2 < 0 || c.long2 > GetMemHandleSize(handle)) {
			c.error = -50;
			return;
		}
		c.error = session->WriteResourcesFile(name.ToUTF8(), std::string(*handle, size_t(c.long2)));
		return;
	}
	std::string bytes;
	c.error = session->ReadResourcesFile(name.ToUTF8(), bytes);
	if (c.error != 0 || bytes.empty())
		return;
	MemHandle handle = bytes.size() <= size_t(INT32_MAX) ? NewMemHandle(int32_t(bytes.size())) : nullptr;
	if (!handle) {
		c.error = -108;
		return;
	}
	std::memcpy(*handle, bytes.data(), bytes.size());
	c.handle = handle;
}

// 127: whether a file of the server's Resources folder named by uniText1 exists, for a client:
// `long1` 1 when the server reads it, 0 when it has none (its answer 600), the names checked as
// for 100; any other answer of the server is the result. The server has no request of its own
// for the question: the file is read and dropped.
void ServerFileExists(PluginCall& ioCall)
{
	UnicodeParamBlock& block = ioCall.Unicode();
	ClassicParamBlock& c = block.classic;
	c.long1 = 0;
	const VString name = GetUniText(block.uniText1);
	if (name.IsEmpty() || !IsSafeServerFileName(name)) {
		c.error = name.IsEmpty() ? -108 : kFileNotFound;
		return;
	}
	IRemoteStructureSession* session = GetRemoteApplicationSession();
	if (!session) {
		c.error = -1;
		return;
	}
	std::string bytes;
	const int32_t answer = session->ReadResourcesFile(name.ToUTF8(), bytes);
	c.long1 = answer == 0 ? 1 : 0;
	c.error = int16_t(answer == kServerFileMissing ? 0 : answer);
}

// 657: the stored value bag of `long2` bytes at `textHandle` as XML (root "bag"), UTF-16 with
// its terminating zero, in a new handle in `handle`; 0 when the bytes are no stored bag.
void ValueBagToXML(PluginCall& ioCall)
{
	ClassicParamBlock& block = ioCall.Classic();
	block.handle = nullptr;
	const auto* bytes = static_cast<const uBYTE*>(block.textHandle);
	if (!bytes || block.long2 <= 0)
		return;
	VRefPtr<VValueBag> bag(DecodePropertyBag(std::vector<uBYTE>(bytes, bytes + block.long2)), false);
	if (!bag)
		return;
	VString root;
	root.FromUTF8("bag");
	VString text;
	text.FromUTF8(MakeXMLBagText(*bag, root));
	const size_t size = (size_t(text.GetLength()) + 1) * sizeof(UniChar);
	MemHandle handle = size <= size_t(INT32_MAX) ? NewMemHandle(int32_t(size)) : nullptr;
	if (!handle)
		return;
	std::memcpy(*handle, text.GetCPointer(), size - sizeof(UniChar));
	std::memset(*handle + size - sizeof(UniChar), 0, sizeof(UniChar));
	block.handle = handle;
}

void NewUUIDText(PluginCall& ioCall)
{
	VString text;
	VUUID::Generate().GetString(text);
	SetUniText(text, ioCall.Unicode().uniText1);
}

// --- The plug-in list

// 169: plug-in `long1` (its number, from 1): its id into `long1`, its kind into `long2`, its
// data (what its entry keeps) into `handle`, its flags into `long4`, 3 into `long3`, its name
// into uniText1; all 0 and empty for a number the list does not have.
void GetPluginInfo(PluginCall& ioCall)
{
	UnicodeParamBlock& block = ioCall.Unicode();
	ClassicParamBlock& c = block.classic;
	const VQzPluginList* list = GetApplicationPluginList();
	const VQzPlugin* plugin = list && c.long1 > 0 ? list->GetPlugin(c.long1) : nullptr;
	c.long1 = plugin ? plugin->fId : 0;
	c.long2 = plugin ? plugin->fKind : 0;
	c.long3 = 3;
	c.long4 = plugin ? plugin->fFlags : 0;
	c.handle = plugin ? reinterpret_cast<void*>(plugin->fData) : nullptr;
	SetUniText(plugin ? plugin->fName : VString(), block.uniText1);
}

// 64: the number of the plug-in whose id is the low 16 bits of `long1` into `long2` (0 when
// none), its data into `handle` (null when none).
void FindPluginByKey(PluginCall& ioCall)
{
	ClassicParamBlock& block = ioCall.Classic();
	const VQzPluginList* list = GetApplicationPluginList();
	const VQzPlugin* plugin = list ? list->FindPluginById(int16_t(block.long1)) : nullptr;
	block.long2 = plugin ? plugin->fNumber : 0;
	block.handle = plugin ? reinterpret_cast<void*>(plugin->fData) : nullptr;
}

void ClearPluginInfo(PluginCall& ioCall)
{
	UnicodeParamBlock& block = ioCall.Unicode();
	block.classic.long1 = 0;
	block.classic.long2 = 0;
	block.uniText1[0] = 0;
}

// --- Users and groups

constexpr int32_t kListedNameSize = 32;

// 145 and 112: the names of the users then of the groups of the structure's first (145) or
// second (112) provider: their counts into `long1` and `long2`; the names into the text array
// cell at `handle`, or for the classic entry a new handle of 32-byte Pascal names (Mac
// characters, cut at 31) into `handle`.
void ListUsersAndGroups(PluginCall& ioCall, sLONG inKind)
{
	ClassicParamBlock& block = ioCall.Unicode().classic;
	VQzDatabase* database = VQzDatabase::GetHostDatabase();
	VSecurityManager* manager = database ? database->GetSecurityManager() : nullptr;
	block.long1 = block.long2 = 0;
	if (!manager) {
		if (ioCall.fFromClassic)
			block.handle = nullptr;
		block.error = -1;
		return;
	}
	manager->ReloadChangedParts();
	std::vector<VSecurityID> users;
	std::vector<VSecurityID> groups;
	(void)manager->GetUserList(inKind, users);
	(void)manager->GetItemList(inKind, groups);
	block.long1 = int32_t(users.size());
	block.long2 = int32_t(groups.size());
	std::vector<VString> names;
	for (const auto* items : { &users, &groups })
		for (const VSecurityID& item : *items)
			names.push_back(item.fName);
	if (ioCall.fFromClassic) {
		MemHandle handle = NewMemHandle(int32_t(names.size()) * kListedNameSize);
		block.handle = handle;
		if (!handle) {
			block.error = -108;
			return;
		}
		std::memset(*handle, 0, names.size() * kListedNameSize);
		for (size_t i = 0; i < names.size(); ++i)
			CopyStringToPascal(names[i], reinterpret_cast<uint8_t*>(*handle + i * kListedNameSize), kListedNameSize);
		return;
	}
	auto* cell = static_cast<LanguageValue*>(block.handle);
	if (!cell) {
		block.error = -1;
		return;
	}
	ClearLanguageValue(*cell);
	block.error = int16_t(MakeLanguageArrayValue(*cell, lkUnicodeTextArray, 0, int32_t(names.size())));
	for (size_t i = 0; block.error == 0 && i < names.size(); ++i)
		block.error = int16_t(SetTextArrayElement(*cell, int32_t(i + 1), names[i]));
}

// --- The machine's addresses

// 437: the machine's network addresses (IPv4 and IPv6, the loopback ones last) as
// zero-terminated texts one after another in a new handle in `handle`, their count into
// `long3`; -1 when the system cannot list them.
void GetHostAddressList(PluginCall& ioCall)
{
	ClassicParamBlock& block = ioCall.Classic();
	block.handle = nullptr;
	block.long3 = 0;
	std::vector<std::string> addresses;
	if (GetHostIPs(addresses, kFamilyAny) != 0) {
		block.error = -1;
		return;
	}
	std::string joined;
	for (const std::string& address : addresses)
		joined.append(address).push_back('\0');
	MemHandle handle = NewMemHandle(int32_t(joined.size()));
	if (!handle) {
		block.error = -108;
		return;
	}
	std::memcpy(*handle, joined.data(), joined.size());
	block.handle = handle;
	block.long3 = int32_t(addresses.size());
}

// --- Choosing a server

constexpr sLONG kServerProbeTimeoutMs = 5000;
constexpr size_t kServerAddressSize = 256;

} // namespace

bool IsServerReachable(const VString& inAddress)
{
	VNetAddress* address = nullptr;
	if (inAddress.IsEmpty() || ResolveServerAddress(inAddress.ToUTF8(), &address) != 0 || !address)
		return false;
	VQzConnection* connection = nullptr;
	const bool reached = CreateClientConnection(address, &connection, kServerProbeTimeoutMs) == 0 && connection;
	CloseConnection(connection);
	delete address;
	return reached;
}

bool SelectReachableServer(const std::function<bool(VString&, VString&)>& inChoose, VString& outName, VString& outAddress)
{
	outAddress.Clear();
	for (;;) {
		VString name, address;
		if (!inChoose(name, address))
			return false;
		if (name.IsEmpty() && address.IsEmpty())
			continue;
		outName = name;
		if (IsServerReachable(address)) {
			outAddress = address;
			return true;
		}
	}
}

namespace {

// 552: the server connection dialog, titled "Qz Server", until the user cancels or a server
// chosen answers (the test connection closed at once). The last name chosen into the Pascal
// `text`; the address of the server that answered, zero-terminated in a new 256-byte handle,
// into `handle` (null when none did).
void SelectServer(PluginCall& ioCall)
{
	ClassicParamBlock& block = ioCall.Classic();
	block.handle = nullptr;
	VString name, address;
	const bool chosen = SelectReachableServer([](VString& outName, VString& outAddress) { return ShowServerConnectionDialog(false, outName, outAddress, VString(), nullptr, VString("Qz Server")); }, name, address);
	CopyStringToPascal(name, block.text, sizeof block.text - 1);
	block.text[1 + block.text[0]] = 0;
	if (!chosen)
		return;
	MemHandle handle = NewMemHandle(int32_t(kServerAddressSize));
	if (!handle) {
		block.error = -108;
		return;
	}
	std::memset(*handle, 0, kServerAddressSize);
	const std::string text = address.ToUTF8();
	std::memcpy(*handle, text.data(), std::min(text.size(), kServerAddressSize - 1));
	block.handle = handle;
}

// --- Block compression

constexpr int32_t kLargestExpansion = 256 * 1024 * 1024;

// 441: `byte1` not 0 compresses, 0 expands, the `long2` bytes at `pointer1` into the area at
// `pointer2` of `long4` bytes, by the first method (AR) or, with `handle` 1, the second (LZ3A).
// The result into `long5` (0, or the codec's error: -1 the area is too small, -3 damaged data,
// -108 no memory) and the length written into `long4`. An expansion writes at most `long4`
// bytes and never more than 256 MiB. The classic block has no room for the addresses: the
// classic entry answers -1.
void CompressBlock(PluginCall& ioCall)
{
	UnicodeParamBlock& block = ioCall.Unicode();
	ClassicParamBlock& c = block.classic;
	const auto* source = static_cast<const uint8_t*>(block.pointer1);
	auto* destination = static_cast<uint8_t*>(block.pointer2);
	const bool second = reinterpret_cast<intptr_t>(c.handle) == 1;
	const int32_t length = c.long2;
	const int32_t capacity = std::min(c.long4, kLargestExpansion);
	if (!source || !destination || length < 0 || capacity < 0) {
		c.long5 = -1;
		c.error = -1;
		return;
	}
	int32_t result = 0;
	if (c.byte1 != 0) {
		if (second) {
			// The codec writes up to the input and its margin: through a buffer of that size.
			std::vector<uint8_t> out(size_t(length) + kLZ3AOutputMargin);
			result = CompressLZ3A(source, out.data(), length);
			if (result > capacity)
				result = kAROverflow;
			else if (result >= 0)
				std::memcpy(destination, out.data(), size_t(result));
		} else {
			result = CompressAR(source, destination, length, capacity);
		}
	} else {
		result = second ? ExpandLZ3A(source, destination, capacity, length) : ExpandAR(source, destination, capacity, length);
	}
	c.long5 = result < 0 ? result : 0;
	if (result >= 0)
		c.long4 = result;
}

// --- Opening through the desktop

// 264: the text of uniString (the classic entry: of the Mac text handle in `handle`) opened as
// the desktop opens it: with `long1` "URL " as a URL, percent-encoded when `long2` is not 0;
// else as it stands (a URL or a file's path). An empty text opens nothing.
void OpenURLForPlugin(PluginCall& ioCall)
{
	UnicodeParamBlock& block = ioCall.Unicode();
	const std::string text = InlineStringToString(block.uniString).ToUTF8();
	if (text.empty())
		return;
	const int16_t error = block.classic.long1 == int32_t(0x55524C20) ? OpenURLWithShell(text, block.classic.long2 != 0) : ShellOpen(text);
	block.classic.error = error;
}

// --- Standard action states and stored texts

// The actions 307 refreshes: the editing actions of the Edit menu.
const VString* const kPluginEditingActions[] = { &StandardActions::kActionUndo, &StandardActions::kActionRedo, &StandardActions::kActionCut, &StandardActions::kActionCopy, &StandardActions::kActionPaste, &StandardActions::kActionClear, &StandardActions::kActionSelectAll, &StandardActions::kActionShowClipboard };

// 307: the states of the eight editing actions for a command of the plug-in list (its global
// number in `long1`, -1 for one the list does not have), answered by the caller's running form
// (without one, by the front window's process), handed to that form, then to the menus: the
// menu bar, the process's visible forms and the application's commands.
void UpdatePluginActionStates(PluginCall& ioCall)
{
	ClassicParamBlock& block = ioCall.Classic();
	if (block.long1 < 1 || block.long1 > PluginHostSlot().Get().CountPluginCommands()) {
		block.error = -1;
		return;
	}
	VQzActionManager* manager = VQzActionManager::Get();
	if (!manager)
		return;
	VDBLanguageContext* context = GetCallLanguageContext(ioCall);
	saisierec* entry = context ? FrameEntryContextsSlot().Get().GetEntryContext(context) : nullptr;
	VQzActionUIStateCollection states;
	for (const VString* action : kPluginEditingActions)
		(void)states.AddAction(*action);
	manager->RefreshActionUIStates(states, entry);
	if (entry)
		(void)entry->ApplyActionStates(states);
	(void)manager->ApplyActionUIStates(states);
	SyncStandardCommandStates(states);
}

// The list of the application's short texts 505 gives (46 items).
constexpr sLONG kStoredTextsList = 8310;
constexpr int32_t kStoredTextCount = 46;

// 505: stored text `long1` into the Pascal `text` (Mac characters): 1 to 46 the items of the
// application's list of short texts, 47 the calling process's name (empty outside a process);
// -1, the text left, for any other number.
void GetStoredText(PluginCall& ioCall)
{
	ClassicParamBlock& block = ioCall.Classic();
	const int32_t number = block.long1;
	VString text;
	if (number == kStoredTextCount + 1) {
		if (VQzTask* process = GetCurrentProcessContext())
			process->GetName(text);
	} else {
		std::vector<VString> texts;
		const VQzLocalizationManager* localization = GetApplicationLocalizationManager();
		if (number < 1 || number > kStoredTextCount || !localization || !localization->GetListStrings(kStoredTextsList, texts) || size_t(number) > texts.size()) {
			block.error = -1;
			return;
		}
		text = texts[size_t(number - 1)];
	}
	CopyStringToPascal(text, block.text, int32_t(sizeof block.text));
}

constexpr SelectorHandlerRow kEnvironmentSelectors[] = {
	{ 56, &GetEnvironment },
	{ 64, &FindPluginByKey },
	{ 112, [](PluginCall& ioCall) { ListUsersAndGroups(ioCall, 1); } },
	{ 145, [](PluginCall& ioCall) { ListUsersAndGroups(ioCall, 0); } },
	{ 169, &GetPluginInfo },
	{ 176, &ClearPluginInfo },
	{ 264, &OpenURLForPlugin },
	{ 437, &GetHostAddressList },
	{ 552, &SelectServer },
	{ 441, &CompressBlock },
	{ 100, [](PluginCall& ioCall) { ServerFile(ioCall, true); } },
	{ 101, [](PluginCall& ioCall) { ServerFile(ioCall, false); } },
	{ 127, &ServerFileExists },
	{ 335, &GetExecutablePathForPlugin },
	{ 411, &GetDatabaseFolderPath },
	{ 427, &GetFolderPathForPlugin },
	{ 403, &GetApplicationText },
	{ 434, &HandleOperation },
	{ 551, &GetSpecialFolderPathForPlugin },
	{ 606, &DigestFile },
	{ 656, &NewUUIDText },
	{ 657, &ValueBagToXML },
	{ 307, &UpdatePluginActionStates },
	{ 505, &GetStoredText },
};

const StSelectorFamily sEnvironmentFamily(kEnvironmentSelectors);

} // namespace
