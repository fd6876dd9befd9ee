// The engine selectors (625 to 629), answered before every other step of the Unicode entry: a
// plug-in's own engine context on the current database, its transaction levels, its end, and
// the files the database's engine holds open.

#include "plugins/entry/PluginCall.h"
#include "plugins/selectors/SelectorSupport.h"

#include "database/application/VQzDatabase.h"
#include "language/context/VDBLanguageContext.h"
#include "platform/engine/CDBQzBaseContext.h"
#include "platform/engine/CDBQzContext.h"
#include "platform/engine/CDBQzDatabase.h"
#include "runtime/memory/MemHandles.h"

#include "platform/base/VRefCountable.h"
#include "platform/base/VString.h"

#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

using namespace ulmo;

namespace {

// The engine objects handed to plug-ins, with the references they hold; a handle that is not
// one of them is never used.
std::mutex sObjectsLock;
std::map<const void*, std::pair<VRefPtr<CDBQzBaseContext>, int32_t>> sObjects;

VRefPtr<CDBQzBaseContext> FindObject(const void* inHandle)
{
	std::lock_guard lock(sObjectsLock);
	const auto found = sObjects.find(inHandle);
	return found != sObjects.end() ? found->second.first : VRefPtr<CDBQzBaseContext>();
}

CDBQzDatabase* CurrentEngineDatabase()
{
	VQzDatabase* database = VQzDatabase::GetHostDatabase();
	return database ? database->GetEngineDatabase() : nullptr;
}

// 625: for a caller with a language context on the database, a new engine context of the
// database's engine (a connection of its own) into `handle`; 626 gives it back.
void GetEngineObject(PluginCall& ioCall)
{
	ClassicParamBlock& block = ioCall.Unicode().classic;
	block.handle = nullptr;
	block.error = -1;
	CDBQzDatabase* engine = CurrentEngineDatabase();
	VDBLanguageContext* context = GetCallLanguageContext(ioCall);
	if (!engine || !context || context->GetDatabase() != VQzDatabase::GetHostDatabase())
		return;
	VRefPtr<CDBQzContext> owner(engine->NewContext(), false);
	VRefPtr<CDBQzBaseContext> object(owner ? owner->OpenBaseContext() : nullptr, false);
	if (!object)
		return;
	std::lock_guard lock(sObjectsLock);
	sObjects[object.Get()] = { object, 1 };
	block.handle = object.Get();
	block.error = 0;
}

// 626: one reference of the object given back; the last ends it.
void ReleaseEngineObject(PluginCall& ioCall)
{
	ClassicParamBlock& block = ioCall.Unicode().classic;
	VRefPtr<CDBQzBaseContext> ended;
	{
		std::lock_guard lock(sObjectsLock);
		const void* const handle = block.handle; // the block is packed
		const auto found = sObjects.find(handle);
		if (!CurrentEngineDatabase() || found == sObjects.end()) {
			block.error = -1;
			return;
		}
		if (--found->second.second == 0) {
			ended = found->second.first;
			sObjects.erase(found);
		}
	}
	if (ended)
		ended->Close();
	block.error = 0;
}

// 627: `long2` 1 opens `long3` transaction levels on the object (`long1` 1: also inside a
// transaction already open, 0: only from none), `long2` 0 ends `long3` levels (`long1` 1
// validates them, 0 cancels them). 0 when every level went, 1 when the engine refused one.
void CallEngineObjectOperation(PluginCall& ioCall)
{
	ClassicParamBlock& block = ioCall.Unicode().classic;
	if (!CurrentEngineDatabase()) {
		block.error = -1;
		return;
	}
	if (!block.handle) {
		block.error = -2;
		return;
	}
	if (block.long1 != 0 && block.long1 != 1) {
		block.error = -3;
		return;
	}
	if (block.long2 != 0 && block.long2 != 1) {
		block.error = -4;
		return;
	}
	if (block.long3 < 0) {
		block.error = -5;
		return;
	}
	VRefPtr<CDBQzBaseContext> object = FindObject(block.handle);
	if (!object) {
		block.error = -2;
		return;
	}
	const bool flag = block.long1 == 1;
	bool done = true;
	if (block.long2 == 1) {
		done = flag || object->GetTransactionLevel() == 0 || block.long3 == 0;
		for (int32_t level = 0; done && level < block.long3; ++level)
			done = object->StartTransaction() == VE_OK;
	} else {
		done = block.long3 <= object->GetTransactionLevel();
		for (int32_t level = 0; done && level < block.long3; ++level)
			done = (flag ? object->ValidateTransaction() : object->CancelTransaction()) == VE_OK;
	}
	block.error = done ? 0 : 1;
}

// 628: the object's use ends: its record locks given back, an open transaction dropped, its
// connection closed (the next use opens it again).
void CloseEngineObject(PluginCall& ioCall)
{
	ClassicParamBlock& block = ioCall.Unicode().classic;
	if (!CurrentEngineDatabase()) {
		block.error = -1;
		return;
	}
	VRefPtr<CDBQzBaseContext> object = block.handle ? FindObject(block.handle) : VRefPtr<CDBQzBaseContext>();
	if (!object) {
		block.error = -2;
		return;
	}
	object->Close();
	block.error = 0;
}

// The descriptor this process holds the file open with; -1 for none.
int32_t OpenDescriptorOf(const std::filesystem::path& inPath)
{
	std::error_code error;
	const std::filesystem::path wanted = std::filesystem::weakly_canonical(inPath, error);
	for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
		std::error_code linkError;
		const std::filesystem::path target = std::filesystem::read_symlink(entry.path(), linkError);
		if (!linkError && target == wanted)
			return std::stoi(entry.path().filename().string());
	}
	return -1;
}

// 629: the engine's open files in a new handle into `handle`: a 32-bit count n, n 32-bit
// descriptors (-1 for a file no descriptor of this process holds), then n full paths as
// NUL-terminated UTF-16 texts. `long2` 0: the data file; 1: also the journal. `long1` 1 adds
// the write-ahead log and shared-memory files the engine keeps beside the data file.
void ListEngineFiles(PluginCall& ioCall)
{
	ClassicParamBlock& block = ioCall.Unicode().classic;
	block.handle = nullptr;
	CDBQzDatabase* engine = CurrentEngineDatabase();
	if (!engine) {
		block.error = -1;
		return;
	}
	if (block.long1 != 0 && block.long1 != 1) {
		block.error = -2;
		return;
	}
	if (block.long2 != 0 && block.long2 != 1) {
		block.error = -3;
		return;
	}
	std::vector<std::string> files;
	if (!engine->GetDataPath().empty()) {
		files.push_back(engine->GetDataPath());
		if (block.long1 == 1)
			for (const char* suffix : { "-wal", "-shm" })
				if (std::error_code error; std::filesystem::exists(engine->GetDataPath() + suffix, error))
					files.push_back(engine->GetDataPath() + suffix);
	}
	if (block.long2 == 1 && !engine->GetJournalPath().empty())
		files.push_back(engine->GetJournalPath());
	std::vector<int32_t> descriptors;
	std::vector<uint16_t> paths;
	for (const std::string& file : files) {
		std::error_code error;
		const std::filesystem::path full = std::filesystem::absolute(file, error);
		descriptors.push_back(OpenDescriptorOf(full));
		const VString text(full.string().c_str());
		paths.insert(paths.end(), text.GetCPointer(), text.GetCPointer() + text.GetLength());
		paths.push_back(0);
	}
	const size_t size = sizeof(int32_t) * (1 + descriptors.size()) + sizeof(uint16_t) * paths.size();
	MemHandle handle = NewMemHandle(int32_t(size));
	if (!handle) {
		block.error = -108;
		return;
	}
	auto* out = reinterpret_cast<uint8_t*>(*handle);
	const auto count = int32_t(descriptors.size());
	std::memcpy(out, &count, sizeof count);
	if (!descriptors.empty())
		std::memcpy(out + sizeof count, descriptors.data(), descriptors.size() * sizeof(int32_t));
	if (!paths.empty())
		std::memcpy(out + sizeof(int32_t) * (1 + descriptors.size()), paths.data(), paths.size() * sizeof(uint16_t));
	block.handle = handle;
	block.error = 0;
}

constexpr SelectorHandlerRow kEngineSelectors[] = {
	{ 625, &GetEngineObject },
	{ 626, &ReleaseEngineObject },
	{ 627, &CallEngineObjectOperation },
	{ 628, &CloseEngineObject },
	{ 629, &ListEngineFiles },
};

const StSelectorFamily sEngineFamily(kEngineSelectors);

} // namespace
