// What a plug-in learns of its environment: the application's names (56), the executable
// (335), the special folders (551), a file's MD5 digest (606) and new UUIDs (656). Paths are
// the system's full paths; texts longer than the block's fields are cut at 255 units.

#include "plugins/entry/InlineString.h"
#include "plugins/selectors/SelectorSupport.h"

#include "database/application/VQzDatabase.h"
#include "resources/SpecialFolders.h"

#include "platform/base/VChecksum.h"
#include "platform/base/VUUID.h"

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

void StringToUniText(const VString& inText, uint16_t* outText)
{
	const int32_t length = std::min(inText.GetLength(), 255);
	std::memcpy(outText, inText.GetCPointer(), size_t(length) * sizeof(uint16_t));
	outText[length] = 0;
}

// uniString takes the text; its previous reference is the plug-in's to give back.
void SetUniString(QzUnicodeBlock& ioBlock, const VString& inText)
{
	if (!FillInlineString(ioBlock.uniString, inText))
		ioBlock.classic.error = -108;
}

void GetEnvironment(PluginCall& ioCall)
{
	QzUnicodeBlock& block = ioCall.Unicode();
	QzClassicBlock& c = block.classic;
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
	StringToUniText(name, block.uniText1);
	StringToUniText(structure, block.uniText2);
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
	QzUnicodeBlock& block = ioCall.Unicode();
	VString path;
	GetSpecialFolderPath(GetCurrentFolderDatabase(), path, block.classic.long1, block.classic.long2 != 0, FPS_SYSTEM);
	SetUniString(block, path);
}

// The digest of the file named by the zero-terminated UTF-8 path at textHandle, as 32
// lower-case digits and a zero into the text field.
void DigestFile(PluginCall& ioCall)
{
	QzClassicBlock& block = ioCall.Classic();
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

void NewUUIDText(PluginCall& ioCall)
{
	VString text;
	VUUID::Generate().GetString(text);
	StringToUniText(text, ioCall.Unicode().uniText1);
}

constexpr SelectorHandlerRow kEnvironmentSelectors[] = {
	{ 56, &GetEnvironment },
	{ 335, &GetExecutablePathForPlugin },
	{ 551, &GetSpecialFolderPathForPlugin },
	{ 606, &DigestFile },
	{ 656, &NewUUIDText },
};

const StSelectorFamily sEnvironmentFamily(kEnvironmentSelectors);

} // namespace
