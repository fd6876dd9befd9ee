// A resource list ("AllResources.xml") of arbitrary bytes imported into a store, beside a
// folder of blobs that holds a link to a file outside it and a group folder that is a link.
// Never a crash; a linked blob is never read, so no resource ever holds the outside file's
// bytes; every resource imported reads back and can be removed again.
#include "ScratchFolder.h"
#include "platform/base/VFile.h"
#include "platform/base/VString.h"
#include "resources/CPseudoResDBQz.h"
#include "resources/CPseudoResManager.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

using namespace ulmo;
namespace fs = std::filesystem;

namespace {

constexpr char kOutside[] = "outside the list's folder";

void WriteFile(const fs::path& inPath, const std::string& inBytes)
{
	std::ofstream out(inPath, std::ios::binary | std::ios::trunc);
	out.write(inBytes.data(), std::streamsize(inBytes.size()));
	if (!out)
		std::abort();
}

struct VState {
	VState()
	{
		const fs::path& root = ScratchFolder("qz-fuzz-import");
		// TEST_0x54534554 holds 1.blob, 2.blob a link out, Group0/3.blob and Group1 a link.
		fList = root / "export" / "AllResources.xml";
		const fs::path typeFolder = root / "export" / "TEST_0x54534554";
		fs::create_directories(typeFolder / "Group0");
		WriteFile(root / "outside.bin", kOutside);
		fs::create_directories(root / "elsewhere");
		WriteFile(root / "elsewhere" / "4.blob", kOutside);
		WriteFile(typeFolder / "1.blob", "one");
		fs::create_symlink(root / "outside.bin", typeFolder / "2.blob");
		WriteFile(typeFolder / "Group0" / "3.blob", "three");
		fs::create_directory_symlink(root / "elsewhere", typeFolder / "Group1");
		VRefPtr<VFile> store(new VFile(VString((root / "Fuzz.QzB").c_str())), false);
		fStore = fManager.CreateDBContainer(store.Get(), 0, 0, false);
		if (!fStore)
			std::abort();
		fListFile = VRefPtr<VFile>(new VFile(VString(fList.c_str())), false);
		fOwnRecords = fStore->CountAllResources();
	}

	fs::path fList;
	VRefPtr<VFile> fListFile;
	CPseudoResManager fManager;
	CPseudoResDBQz* fStore = nullptr;
	sLONG fOwnRecords = 0;
};

bool HoldsOutsideBytes(MemHandle inHandle)
{
	const size_t length = sizeof(kOutside) - 1;
	return inHandle && size_t(GetMemHandleSize(inHandle)) == length && std::memcmp(*inHandle, kOutside, length) == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	if (size > (1 << 14))
		return 0;
	static VState sState;
	WriteFile(sState.fList, std::string(reinterpret_cast<const char*>(data), size));
	(void)sState.fStore->ImportResources(*sState.fListFile);
	// Every resource imported is read back, then taken out again for the next input (the
	// store's own records, (0, 0) and (1, 1), stay).
	std::unique_ptr<std::vector<ResType>> types(sState.fStore->NewResourceTypeList());
	if (!types)
		std::abort();
	for (const ResType type : *types) {
		std::unique_ptr<std::vector<sLONG>> ids(sState.fStore->NewResourceIDList(type));
		if (!ids)
			continue;
		for (const sLONG id : *ids) {
			if ((type == 0 && id == 0) || (type == 1 && id == 1))
				continue;
			int16_t error = 0;
			if (HoldsOutsideBytes(sState.fStore->GetResource(type, id, &error)))
				std::abort();
			if (sState.fStore->RemoveResource(type, id) != 0)
				std::abort();
		}
	}
	if (sState.fStore->CountAllResources() != sState.fOwnRecords)
		std::abort();
	return 0;
}
