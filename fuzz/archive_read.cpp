// The backup archive's readers over untrusted bytes: the catalogue and data records read from
// memory and extracted into a scratch folder, and the reading wrapper over a segment file
// with whatever layers its header names. Nothing may crash, read out of bounds, allocate from
// a count or size it was given, or write outside the scratch folder.
#include "backup/archive/VArchiveStreamWrapper.h"
#include "backup/archive/VArchiveUnStream.h"
#include "platform/base/VErrorContext.h"
#include "platform/base/VPtrStream.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

const fs::path& Scratch()
{
	static const fs::path path = fs::temp_directory_path() / ("qz-fuzz-archive-" + std::to_string(getpid()));
	return path;
}

ulmo::VFilePath FolderPath(const fs::path& inPath)
{
	return ulmo::VFilePath(ulmo::VString((inPath.string() + "/").c_str()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	if (size < 1 || size > (1 << 20))
		return 0;
	std::error_code ec;
	fs::remove_all(Scratch(), ec);
	fs::create_directories(Scratch() / "out", ec);
	ulmo::StErrorContextInstaller errors(false);
	if (data[0] & 1) {
		// The bytes after the first are the first segment file of an archive.
		const fs::path archive = Scratch() / "a.QZBK";
		std::ofstream(archive, std::ios::binary).write(reinterpret_cast<const char*>(data + 1), std::streamsize(size - 1));
		ulmo::VArchiveUnStreamWrapper reader;
		ulmo::VRefPtr<ulmo::VFile> file(new ulmo::VFile(ulmo::VString(archive.string().c_str())), false);
		reader.SetArchiveFile(file.Get());
		reader.SetDestinationPath(FolderPath(Scratch() / "out"));
		if (reader.ReadCatalog() == ulmo::VE_OK)
			(void)reader.ExtractFiles();
	} else {
		ulmo::VConstPtrStream stream(data + 1, size - 1);
		ulmo::VArchiveUnStream reader;
		reader.SetSourceStream(&stream);
		reader.SetDestinationPath(FolderPath(Scratch() / "out"));
		(void)reader.Proceed();
	}
	fs::remove_all(Scratch(), ec);
	return 0;
}
