// The application's resources for plug-ins: a resource by type and number (313, 312 with the
// container's own code), the numbers and the types of a container (324, 326, 325), adding one
// from a handle (310) and removing one (311), its name, number and time (318, 319, 417), its
// handle written back, given back, locked and unlocked (314, 315, 316, 322). Container 0 is the head
// of the resource chain, which is searched toward the containers opened before it; another
// number designates that container alone. -4: no container, -5: no such resource. The count of
// a container's resources of a type and of its types (317, 320), the structure file's name and
// path (115), resource files opened into the application's chain and the chain's files (342,
// 347), a new resource file made a container (346). And the list of a plug-in's own resource files (667),
// and the cursor (669).

#include "plugins/entry/InlineString.h"
#include "plugins/host/PluginResourceFiles.h"
#include "plugins/host/VApplicationPlugins.h"
#include "plugins/selectors/SelectorSupport.h"

#include "database/application/VQzDatabase.h"
#include "database/application/VQzDatabase_application.h"
#include "resources/CPseudoResDBQz.h"
#include "resources/CPseudoResManager.h"
#include "resources/MacResourceFiles.h"
#include "resources/VMacResourceMgr.h"
#include "resources/VResourceChain.h"
#include "runtime/localization/VQzLocalizationManager.h"
#include "runtime/memory/MemHandles.h"
#include "runtime/text/MacText.h"
#include "runtime/windows/WindowLayer.h"

#include "platform/base/VFile.h"
#include "platform/base/VTime.h"
#include "platform/panes/VWindow.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <mutex>

using namespace ulmo;

namespace {

constexpr int16_t kNoContainer = -4;
constexpr int16_t kNoResource = -5;

CPseudoResManager* GetHostResourceManager()
{
	VQzDatabase* database = VQzDatabase::GetHostDatabase();
	CPseudoResContainer* container = database ? database->GetResourceContainer() : nullptr;
	return container ? container->GetManager() : nullptr;
}

// The container C+0 names; the chain's head for 0.
CPseudoResContainer* BlockContainer(const ClassicParamBlock& inBlock)
{
	if (inBlock.tableNumber != 0)
		return GetResourceContainer(inBlock.tableNumber);
	CPseudoResManager* manager = GetHostResourceManager();
	return manager ? manager->GetCurrentContainer() : nullptr;
}

void GetResourceForPlugin(PluginCall& ioCall)
{
	ClassicParamBlock& block = ioCall.Classic();
	block.handle = nullptr;
	const auto type = ResType(uint32_t(block.long1));
	int16_t error = 0;
	MemHandle handle = nullptr;
	if (block.tableNumber == 0) {
		CPseudoResManager* manager = GetHostResourceManager();
		if (!manager) {
			block.error = kNoContainer;
			return;
		}
		handle = manager->GetPseudoResource(type, block.long2, &error);
	} else if (CPseudoResContainer* container = BlockContainer(block)) {
		handle = container->GetResource(type, block.long2, &error);
	} else {
		block.error = kNoContainer;
		return;
	}
	block.handle = handle;
	block.error = handle ? 0 : kNoResource;
}

// The numbers in a new handle, each a Number; those it cannot hold left out.
template <class Number>
MemHandle NewNumbersHandle(const std::vector<sLONG>& inNumbers)
{
	std::vector<Number> kept;
	for (const sLONG number : inNumbers)
		if (number >= std::numeric_limits<Number>::min() && number <= std::numeric_limits<Number>::max())
			kept.push_back(Number(number));
	MemHandle handle = kept.size() <= size_t(INT32_MAX) / sizeof(Number) ? NewMemHandle(int32_t(kept.size() * sizeof(Number))) : nullptr;
	if (handle && !kept.empty())
		std::memcpy(*handle, kept.data(), kept.size() * sizeof(Number));
	return handle;
}

// 324: the numbers of type `long1` in container `tableNumber` (0: the chain's current one),
// ascending, in a new handle: 32-bit values; through the classic route 16-bit ones, the numbers
// outside their range left out.
void GetResourceNumbers(PluginCall& ioCall)
{
	ClassicParamBlock& block = ioCall.fFromClassic ? ioCall.Classic() : ioCall.Unicode().classic;
	block.handle = nullptr;
	CPseudoResContainer* container = BlockContainer(block);
	if (!container) {
		block.error = kNoContainer;
		return;
	}
	std::vector<sLONG> numbers;
	(void)container->GetResourceIDList(ResType(uint32_t(block.long1)), numbers);
	std::sort(numbers.begin(), numbers.end());
	block.error = 0;
	block.handle = ioCall.fFromClassic ? NewNumbersHandle<int16_t>(numbers) : NewNumbersHandle<int32_t>(numbers);
}

void AddResourceToContainer(PluginCall& ioCall)
{
	UnicodeParamBlock& unicode = ioCall.Unicode();
	ClassicParamBlock& block = unicode.classic;
	CPseudoResContainer* container = BlockContainer(block);
	auto handle = static_cast<MemHandle>(block.handle);
	if (!container || !handle) {
		block.error = kNoContainer;
		return;
	}
	const auto type = ResType(uint32_t(block.long1));
	if (block.byte1 != 0) {
		int16_t error = 0;
		block.long2 = container->GetUniqueID(type, &error);
		if (error != 0) {
			block.error = error;
			return;
		}
	}
	block.error = container->AddResourceData(*handle, GetMemHandleSize(handle), type, block.long2, nullptr, nullptr, true);
	const VString name = GetUniText(unicode.uniText1);
	if (block.error == 0 && !name.IsEmpty())
		block.error = container->SetResourceName(type, block.long2, name);
}

void RemoveResourceFromContainer(PluginCall& ioCall)
{
	UnicodeParamBlock& unicode = ioCall.Unicode();
	ClassicParamBlock& block = unicode.classic;
	CPseudoResManager* manager = GetHostResourceManager();
	if (!manager) {
		block.error = kNoResource;
		return;
	}
	auto type = ResType(uint32_t(block.long1));
	sLONG number = block.long2;
	if (auto handle = static_cast<MemHandle>(block.handle)) {
		if (!manager->GetResourceInfo(handle, &number, &type)) {
			block.error = kNoResource;
			return;
		}
	} else if (number == 0) {
		number = manager->GetResourceIDByName(type, GetUniText(unicode.uniText1));
	}
	block.error = manager->RemoveResource(type, number) == 0 ? 0 : kNoResource;
}

// 317: the number of container C+0's resources of type `long1` into `long3`.
void CountResourcesOfType(PluginCall& ioCall)
{
	ClassicParamBlock& block = ioCall.Classic();
	CPseudoResContainer* container = BlockContainer(block);
	block.long3 = container ? container->CountResources(ResType(uint32_t(block.long1))) : 0;
	block.error = container ? 0 : kNoContainer;
}

// 320: the number of container C+0's resource types into `long3`.
void CountResourceTypes(PluginCall& ioCall)
{
	ClassicParamBlock& block = ioCall.Classic();
	CPseudoResContainer* container = BlockContainer(block);
	block.long3 = container ? container->CountTypes() : 0;
	block.error = container ? 0 : kNoContainer;
}

// 115: through the Unicode entry the structure file's full path into uniString. Through the
// classic one `long1` 0 and the file's name into `text`; with `long2` 'PATH' the text "a" and
// the folder's path, zero-terminated UTF-8, into the buffer at `textHandle` of `long4` bytes,
// its length into `long4`. Empty without a structure file.
void GetStructureFileName(PluginCall& ioCall)
{
	VQzDatabase* database = VQzDatabase::GetHostDatabase();
	const std::string path = database ? database->GetStructureFilePath().ToUTF8() : std::string();
	if (!ioCall.fFromClassic) {
		VString text;
		text.FromUTF8(path);
		if (!FillInlineString(ioCall.Unicode().uniString, text))
			ioCall.Unicode().classic.error = -108;
		return;
	}
	ClassicParamBlock& block = ioCall.Classic();
	block.long1 = 0;
	block.text[0] = 0;
	if (block.long2 == int32_t(0x50415448)) { // 'PATH'
		block.text[0] = 1;
		block.text[1] = 'a';
		const std::string folder = path.empty() ? std::string() : std::filesystem::path(path).parent_path().string();
		auto* buffer = static_cast<char*>(block.textHandle);
		if (!buffer || block.long4 < 1)
			return;
		const size_t length = std::min(folder.size(), size_t(block.long4 - 1));
		std::memcpy(buffer, folder.data(), length);
		buffer[length] = 0;
		block.long4 = int32_t(length);
		return;
	}
	if (!path.empty()) {
		VString name;
		name.FromUTF8(std::filesystem::path(path).filename().string());
		CopyStringToPascal(name, block.text, 256);
	}
}

// 667: a block of retained string records (the last file found first), one a resource file of
// plug-in `long1`, into `pointer1`; their count into `long2`, the block's size into `long3`.
// The plug-in frees each record (614) and the block (666). -1, all 0, when the plug-in is
// unknown or has no file.
void ListPluginResourceFiles(PluginCall& ioCall)
{
	UnicodeParamBlock& block = ioCall.Unicode();
	block.classic.error = -1;
	block.classic.long2 = 0;
	block.classic.long3 = 0;
	block.pointer1 = nullptr;
	const VQzPluginList* list = GetApplicationPluginList();
	const VQzPlugin* plugin = list ? list->GetPlugin(block.classic.long1) : nullptr;
	if (!plugin || plugin->fBuiltIn)
		return; // the built-ins' resources are the application's
	const std::vector<std::filesystem::path> files = CollectPluginResourceFiles(plugin->fPath, GetPluginResourceDialect());
	if (files.empty())
		return;
	auto* records = static_cast<QzInlineString*>(std::calloc(files.size(), sizeof(QzInlineString)));
	if (!records) {
		block.classic.error = -108;
		return;
	}
	for (size_t i = 0; i < files.size(); ++i) {
		VString path;
		path.FromUTF8(files[files.size() - 1 - i].string());
		if (!FillInlineString(records[i], path)) {
			for (size_t k = 0; k < i; ++k)
				ReleaseInlineString(records[k]);
			std::free(records);
			block.classic.error = -108;
			return;
		}
	}
	block.classic.long2 = int32_t(files.size());
	block.classic.long3 = int32_t(files.size() * sizeof(QzInlineString));
	block.pointer1 = records;
	block.classic.error = 0;
}

// --- Containers and handles

constexpr uint16_t kProtectedAttribute = 0x08;

// The container of a resource handle; null when no container holds it.
CPseudoResContainer* HandleContainer(void* inHandle)
{
	CPseudoResManager* manager = GetHostResourceManager();
	return manager && inHandle ? manager->GetHandleContainer(static_cast<MemHandle>(inHandle)) : nullptr;
}

// 326: the types of container C+0, 4 bytes each, in a new handle (null when it has none).
void GetResourceTypes(PluginCall& ioCall)
{
	ClassicParamBlock& block = ioCall.Classic();
	block.handle = nullptr;
	CPseudoResContainer* container = BlockContainer(block);
	if (!container) {
		block.error = kNoContainer;
		return;
	}
	std::unique_ptr<std::vector<ResType>> types(container->NewResourceTypeList());
	if (!types || types->empty())
		return;
	MemHandle handle = NewMemHandle(int32_t(types->size() * sizeof(uint32_t)));
	if (!handle) {
		block.error = -108;
		return;
	}
	for (size_t i = 0; i < types->size(); ++i) {
		const auto type = uint32_t((*types)[i]);
		std::memcpy(*handle + i * sizeof type, &type, sizeof type);
	}
	block.handle = handle;
}

// 312: as 313, the container's own code in the result (-6 for a resource that holds nothing)
// and `byte1` 0.
void GetResourceWithStatus(PluginCall& ioCall)
{
	ClassicParamBlock& block = ioCall.Classic();
	block.handle = nullptr;
	block.byte1 = 0;
	const auto type = ResType(uint32_t(block.long1));
	int16_t error = 0;
	MemHandle handle = nullptr;
	if (block.tableNumber == 0) {
		CPseudoResManager* manager = GetHostResourceManager();
		if (!manager) {
			block.error = kNoContainer;
			return;
		}
		handle = manager->GetPseudoResource(type, block.long2, &error);
	} else if (CPseudoResContainer* container = BlockContainer(block)) {
		handle = container->GetResource(type, block.long2, &error);
	} else {
		block.error = kNoContainer;
		return;
	}
	block.handle = handle;
	block.error = handle || error != 0 ? error : kNoResource;
}

// 318: of the resource handle in `handle`: its number into `long2` and `long5`, its type into
// `long1`, its name into uniText1 (the result the name's read). Without a handle: the name of
// resource `long1` `long2` of the chain into uniText1 when `long2` is not 0 or no name is
// given, else the number of the one named uniText1 into `long2`. Its attributes into `long3`.
void GetResourceInfo(PluginCall& ioCall)
{
	UnicodeParamBlock& unicode = ioCall.Unicode();
	ClassicParamBlock& block = unicode.classic;
	CPseudoResManager* manager = GetHostResourceManager();
	if (!manager) {
		block.error = kNoContainer;
		return;
	}
	VString name;
	auto type = ResType(uint32_t(block.long1));
	sLONG number = block.long2;
	CPseudoResContainer* container = nullptr;
	if (block.handle) {
		container = HandleContainer(block.handle);
		if (!container || !container->GetResourceInfo(static_cast<MemHandle>(block.handle), &number, &type)) {
			block.error = kNoContainer;
			return;
		}
		block.long1 = int32_t(type);
		block.long2 = number;
		block.long5 = number;
		block.error = container->GetResourceName(type, number, name);
		SetUniText(name, unicode.uniText1);
	} else if (number != 0 || unicode.uniText1[0] == 0) {
		block.error = manager->GetResourceName(type, number, name);
		SetUniText(name, unicode.uniText1);
		container = manager->FindContainerOfResource(type, number);
	} else {
		number = manager->GetResourceIDByName(type, GetUniText(unicode.uniText1));
		block.long2 = number;
		block.error = 0;
		container = manager->FindContainerOfResource(type, number);
	}
	MemHandle loaded = container ? container->GetLoadedResource(type, number) : nullptr;
	block.long3 = loaded && container->IsResourceProtected(loaded) ? kProtectedAttribute : 0;
}

// 319: the resource of the handle in `handle`, or resource `long1` `long2` of container C+0,
// is named uniText1.
void SetResourceNameForPlugin(PluginCall& ioCall)
{
	UnicodeParamBlock& unicode = ioCall.Unicode();
	ClassicParamBlock& block = unicode.classic;
	auto type = ResType(uint32_t(block.long1));
	sLONG number = block.long2;
	CPseudoResContainer* container = block.handle ? HandleContainer(block.handle) : BlockContainer(block);
	if (!container || (block.handle && !container->GetResourceInfo(static_cast<MemHandle>(block.handle), &number, &type))) {
		block.error = kNoContainer;
		return;
	}
	block.error = container->SetResourceName(type, number, GetUniText(unicode.uniText1));
}

// 417: when resource `long1` `long2` (the classic entry: `long5` and `short1`) of the handle's
// container, or of container C+0, was last changed, in seconds since 1970 (UTC), into `long3`
// (the classic entry: `long1`); 0 with -5 when there is none.
void GetResourceTime(PluginCall& ioCall)
{
	ClassicParamBlock& block = ioCall.fFromClassic ? ioCall.Classic() : ioCall.Unicode().classic;
	auto type = ResType(uint32_t(ioCall.fFromClassic ? block.long5 : block.long1));
	sLONG number = ioCall.fFromClassic ? block.short1 : block.long2;
	// The block is packed: its slots are written by value, never bound.
	const auto setTime = [&](int32_t inTime) {
		if (ioCall.fFromClassic)
			block.long1 = inTime;
		else
			block.long3 = inTime;
	};
	setTime(0);
	CPseudoResContainer* container = nullptr;
	if (block.handle) {
		container = HandleContainer(block.handle);
		if (container && !container->GetResourceInfo(static_cast<MemHandle>(block.handle), &number, &type))
			container = nullptr;
	} else if (block.tableNumber != 0) {
		container = BlockContainer(block);
	}
	VTime changed;
	if (!container || !container->GetResourceDate(type, number, changed) || changed.IsNull()) {
		block.error = kNoResource;
		return;
	}
	setTime(int32_t(changed.GetMillisecondsSince1970() / 1000));
}

// 314: the resource handle in `handle` written back by its container; without one, resource
// `long1` `long2` of container C+0 loaded into `handle` and written back. The result is the
// write's (the load's when it found nothing).
void WriteResourceForPlugin(PluginCall& ioCall)
{
	ClassicParamBlock& block = ioCall.Classic();
	if (block.handle) {
		CPseudoResContainer* container = HandleContainer(block.handle);
		block.error = container ? container->WriteResource(static_cast<MemHandle>(block.handle)) : kNoContainer;
		return;
	}
	CPseudoResContainer* container = BlockContainer(block);
	if (!container) {
		block.error = kNoContainer;
		return;
	}
	int16_t error = 0;
	MemHandle handle = container->GetResource(ResType(uint32_t(block.long1)), block.long2, &error);
	block.handle = handle;
	block.error = handle ? container->WriteResource(handle) : (error != 0 ? error : kNoResource);
}

// 316: the resource handle in `handle` is given back to its container, which may purge it;
// -4 when no container holds it.
void ReleaseResourceHandle(PluginCall& ioCall)
{
	ClassicParamBlock& block = ioCall.Classic();
	CPseudoResContainer* container = HandleContainer(block.handle);
	block.error = container && container->MakeResourcePurgeable(static_cast<MemHandle>(block.handle)) ? 0 : kNoContainer;
}

// 322: the resource handle in `handle` locked (`byte1` not 0) or unlocked by its container.
void SetResourceHandleState(PluginCall& ioCall)
{
	ClassicParamBlock& block = ioCall.Classic();
	CPseudoResContainer* container = HandleContainer(block.handle);
	const auto handle = static_cast<MemHandle>(block.handle);
	const bool done = container && (block.byte1 != 0 ? container->LockResource(handle) : container->UnlockResource(handle));
	block.error = done ? 0 : kNoContainer;
}

// 325: the type of index `long1` (from 1) of container C+0 into `handle`, as a number; -5 past
// the last.
void GetResourceTypeEntry(PluginCall& ioCall)
{
	ClassicParamBlock& block = ioCall.Classic();
	CPseudoResContainer* container = BlockContainer(block);
	block.handle = nullptr;
	if (!container) {
		block.error = kNoContainer;
		return;
	}
	const ResType found = block.long1 > 0 ? container->GetIndType(block.long1) : kResTypeUnknown;
	const auto type = found != kResTypeUnknown ? uint32_t(found) : 0u;
	block.handle = reinterpret_cast<void*>(uintptr_t(type));
	block.error = type != 0 ? 0 : kNoResource;
}

// 347: the current resource file into C+0 (-1 for none); the last file of the application's
// resource chain into C+2 (-1 when it has none, 0 without an application or for a remote one).
void GetResourceFileRefs(PluginCall& ioCall)
{
	ClassicParamBlock& block = ioCall.Classic();
	block.tableNumber = int16_t(VMacResourceMgr::Get()->CurResFile());
	block.fieldNumber = 0;
	VQzDatabase* database = VQzDatabase::GetHostDatabase();
	auto* application = database ? dynamic_cast<VQzDatabase_application_impl*>(database->GetApplication()) : nullptr;
	if (!application || database->IsApplicationRemote())
		return;
	const VResourceChain* chain = application->GetResourceChain();
	block.fieldNumber = chain ? int16_t(chain->GetLastFile()) : int16_t(-1);
}

// 342: the resource file of the path in uniString (the classic entry: zero-terminated Mac
// characters at `handle`) opened, or found open, and put in the application's resource chain:
// its reference into C+0 (-1 when it cannot be opened), C+2 -1.
void OpenResourceFileForPlugin(PluginCall& ioCall)
{
	ClassicParamBlock& block = ioCall.Unicode().classic;
	block.tableNumber = -1;
	block.fieldNumber = -1;
	VString path;
	if (!ioCall.fFromClassic)
		path = InlineStringToString(ioCall.Unicode().uniString);
	else if (const auto* text = static_cast<const char*>(block.handle))
		(void)CopyMacTextToString(text, int32_t(strnlen(text, 32767)), path);
	VQzDatabase* database = VQzDatabase::GetHostDatabase();
	auto* application = database ? dynamic_cast<VQzDatabase_application_impl*>(database->GetApplication()) : nullptr;
	VResourceChain* chain = application ? application->GetResourceChain() : nullptr;
	if (path.IsEmpty() || !chain) {
		block.error = -1;
		return;
	}
	VRefPtr<VFile> file(new VFile(path), false);
	sWORD reference = -1;
	bool alreadyOpen = false;
	const VMacResourceMgr* resources = VMacResourceMgr::Get();
	const ResFileRefNum current = resources->CurResFile();
	const sWORD error = file->Exists() ? OpenMacResourceFile(file.Get(), fsRdWrPerm, &reference, &alreadyOpen) : sWORD(-43);
	resources->UseResFile(current);
	if (error != 0 || reference == -1) {
		block.error = error != 0 ? error : int16_t(-1);
		return;
	}
	chain->AddResFile(reference, !alreadyOpen);
	block.tableNumber = reference;
}

// 346: a new resource file at the path in uniString (the classic entry: zero-terminated Mac
// characters at `handle`), made a database-stored container on top of the chain: its
// reference into C+0; -1 there when the file exists or cannot be made. C+2 is always -1.
void CreateResourceFileForPlugin(PluginCall& ioCall)
{
	ClassicParamBlock& block = ioCall.Unicode().classic;
	block.tableNumber = -1;
	block.fieldNumber = -1;
	VString path;
	if (!ioCall.fFromClassic)
		path = InlineStringToString(ioCall.Unicode().uniString);
	else if (const auto* text = static_cast<const char*>(block.handle))
		(void)CopyMacTextToString(text, int32_t(strnlen(text, 32767)), path);
	CPseudoResManager* manager = GetHostResourceManager();
	if (path.IsEmpty() || !manager)
		return;
	VRefPtr<VFile> file(new VFile(path), false);
	if (file->Exists())
		return;
	if (CPseudoResDBQz* container = manager->CreateDBContainer(file.Get(), 0, 0, false))
		block.tableNumber = container->GetRefNum();
}

// --- The cursor

// The cursor handles 669 gives, one a cursor number, each holding the server's cursor; kept
// for the program's run, as resources are.
std::mutex& CursorHandlesMutex()
{
	static std::mutex sMutex;
	return sMutex;
}

// Each number's handle lives as long as the program: plug-ins keep them.
struct CursorHandleTable {
	std::map<int16_t, MemHandle> fHandles;
	~CursorHandleTable()
	{
		for (auto& [number, handle] : fHandles)
			DisposeMemHandle(handle);
	}
};

std::map<int16_t, MemHandle>& CursorHandles()
{
	static CursorHandleTable sTable;
	return sTable.fHandles;
}

// The server's cursor of a handle 669 gave; -1 for any other.
sLONG CursorOfHandle(const void* inHandle)
{
	std::lock_guard lock(CursorHandlesMutex());
	for (const auto& [number, handle] : CursorHandles())
		if (handle == inHandle) {
			sLONG cursor = 0;
			std::memcpy(&cursor, *handle, sizeof cursor);
			return cursor;
		}
	return -1;
}

// 669 by `long1`: 1 the cursor of number `long2` (its low 16 bits: the language's cursor
// numbers) into `handle`; 2 the cursor of such a handle (any other handle, or none: the arrow)
// shown over the window under the mouse; 3 the cursor shown (`long3` not 0) or hidden; 4 hidden
// until the mouse moves; -1 for another operation.
void ControlCursor(PluginCall& ioCall)
{
	UnicodeParamBlock& block = ioCall.Unicode();
	VWindowMgr& server = VWindowMgr::Get();
	switch (block.classic.long1) {
		case 1: {
			const int16_t number = int16_t(block.classic.long2 & 0xFFFF);
			std::lock_guard lock(CursorHandlesMutex());
			MemHandle& handle = CursorHandles()[number];
			if (!handle) {
				const sLONG cursor = CursorOfNumber(number);
				handle = NewMemHandle(sizeof cursor);
				if (handle)
					std::memcpy(*handle, &cursor, sizeof cursor);
			}
			block.classic.handle = handle;
			if (!handle) {
				CursorHandles().erase(number);
				block.classic.error = -108;
			}
			break;
		}
		case 2: {
			const sLONG cursor = CursorOfHandle(block.classic.handle);
			SetCursorOverWindow(cursor < 0 ? 0 : cursor, server.FindWindowByHit(server.GetMouseLocation()));
			break;
		}
		case 3: server.ShowCursor(block.classic.long3 != 0); break;
		case 4: server.ObscureCursor(); break;
		default: block.classic.error = -1; break;
	}
}

constexpr SelectorHandlerRow kResourceSelectors[] = {
	{ 115, &GetStructureFileName },
	{ 310, &AddResourceToContainer },
	{ 311, &RemoveResourceFromContainer },
	{ 313, &GetResourceForPlugin },
	{ 317, &CountResourcesOfType },
	{ 320, &CountResourceTypes },
	{ 324, &GetResourceNumbers },
	{ 312, &GetResourceWithStatus },
	{ 314, &WriteResourceForPlugin },
	{ 315, &ReleaseResourceHandle },
	{ 316, &ReleaseResourceHandle },
	{ 318, &GetResourceInfo },
	{ 319, &SetResourceNameForPlugin },
	{ 322, &SetResourceHandleState },
	{ 325, &GetResourceTypeEntry },
	{ 326, &GetResourceTypes },
	{ 342, &OpenResourceFileForPlugin },
	{ 346, &CreateResourceFileForPlugin },
	{ 347, &GetResourceFileRefs },
	{ 417, &GetResourceTime },
	{ 669, &ControlCursor },
	{ 667, &ListPluginResourceFiles },
};

const StSelectorFamily sResourceFamily(kResourceSelectors);

} // namespace
