// A folder archive from anywhere, read as a client reads a downloaded one: the input is the
// archive's one part file, its header read and its entries extracted below a scratch folder.
// Nothing is ever written beside that folder, and no count or size of the archive makes a
// reader allocate for it.
#include "ScratchFolder.h"
#include "resources/VFolderArchive.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	if (size > (1 << 16))
		return 0;
	const std::filesystem::path& root = ScratchFolder("qz-fuzz-archive");
	std::error_code error;
	std::filesystem::remove_all(root / "dest", error);
	std::filesystem::create_directories(root / "dest" / "inside");
	std::string archive = (root / "in.qzarchive").string();
	{
		std::ofstream file(archive, std::ios::binary | std::ios::trunc);
		file.write(reinterpret_cast<const char*>(data), std::streamsize(size));
	}
	VFileFolderUnStream unstream;
	if (unstream.SetArchivePath(archive, true) != ulmo::VE_OK || unstream.SetDestinationFolder((root / "dest" / "inside").string()) != ulmo::VE_OK)
		std::abort();
	(void)unstream.Proceed(false);
	// Only the destination and what is below it.
	for (const auto& entry : std::filesystem::directory_iterator(root / "dest"))
		if (entry.path().filename() != "inside")
			std::abort();
	for (const auto& entry : std::filesystem::directory_iterator(root))
		if (entry.path().filename() != "dest" && entry.path().filename() != "in.qzarchive")
			std::abort();
	return 0;
}
