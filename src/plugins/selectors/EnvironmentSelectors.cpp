// What a plug-in learns of its environment, and its utilities: the application's names (56),
// the executable (335), the structure's folder (411), the special folders (427, 551), memory handles (434), a file's MD5 digest
// (606), new UUIDs (656) and stored value bags as XML (657). Paths are the system's full
// paths; texts longer than the block's fields are cut at 255 units.

#include "plugins/entry/InlineString.h"
#include "plugins/selectors/SelectorSupport.h"

#include "database/application/VQzDatabase.h"
#include "database/opening/XMLBagFile.h"
#include "resources/SpecialFolders.h"
#include "runtime/memory/MemHandles.h"
#include "runtime/text/MacText.h"

#include "platform/base/VChecksum.h"
#include "platform/base/VUUID.h"
#include "platform/base/VValueBag.h"
#include "platform/engine/DBQzBagCoding.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>

using namespace ulmo;

namespace {

constexpr int16_t kFileNotFound = -43;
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

// 100 and 101: files of the server's synchronised resources, for a client. The name is
// checked before anything is asked (-108 empty, -43 leaving the folder); the application
// never runs as a client of a server here, so a sound name gives -1.
void ServerFile(PluginCall& ioCall, bool inRead)
{
	UnicodeParamBlock& block = ioCall.Unicode();
	if (inRead)
		block.classic.handle = nullptr;
	const VString name = GetUniText(block.uniText1);
	if (name.IsEmpty())
		block.classic.error = -108;
	else if (!IsSafeServerFileName(name))
		block.classic.error = kFileNotFound;
	else
		block.classic.error = -1;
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

constexpr SelectorHandlerRow kEnvironmentSelectors[] = {
	{ 56, &GetEnvironment },
	{ 100, [](PluginCall& ioCall) { ServerFile(ioCall, true); } },
	{ 101, [](PluginCall& ioCall) { ServerFile(ioCall, false); } },
	{ 335, &GetExecutablePathForPlugin },
	{ 411, &GetDatabaseFolderPath },
	{ 427, &GetFolderPathForPlugin },
	{ 434, &HandleOperation },
	{ 551, &GetSpecialFolderPathForPlugin },
	{ 606, &DigestFile },
	{ 656, &NewUUIDText },
	{ 657, &ValueBagToXML },
};

const StSelectorFamily sEnvironmentFamily(kEnvironmentSelectors);

} // namespace
