// What a logged-in peer sends to a special folder, served as the server serves it: the first
// byte picks the request (42, 43, 54 to 63), the rest is its body. The folder holds files, a
// sub-folder and a link to a folder outside; whatever the bodies say, that outside folder keeps
// its one file as it was, and every request is answered.
#include "network/client/VQzConnection.h"
#include "network/client/WireFrames.h"
#include "network/server/VQzRequestReply.h"
#include "network/server/VSpecialFolderRequests.h"
#include "platform/wire/net/VTCPEndPoint.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace ulmo;

namespace {

namespace fs = std::filesystem;

constexpr int16_t kCodes[] = { kRequestReadFile, kRequestWriteFile, kRequestListFolder, kRequestUploadFile, kRequestDeleteFile, kRequestDeleteFolder, kRequestDownloadFork, kRequestCreateFolder, kRequestRenameFolder, kRequestRenameFile, kRequestMoveFolder, kRequestMoveFile };

char sFolder[64];

void RemoveFolder()
{
	std::error_code ignored;
	fs::remove_all(sFolder, ignored);
}

std::string Contents(const fs::path& inPath)
{
	std::ifstream file(inPath, std::ios::binary);
	return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

struct VState {
	VState()
	{
		char pattern[] = "/tmp/qz-fuzz-folders-XXXXXX";
		if (!::mkdtemp(pattern))
			std::abort();
		std::strcpy(sFolder, pattern);
		std::atexit(RemoveFolder);
		fRoot = pattern;
		fs::create_directories(fRoot / "outside");
		std::ofstream(fRoot / "outside" / "victim") << "safe";
		fFolders.SetFolder(kFolderKindResources, (fRoot / "Resources").string());
		fFolders.SetFolder(kFolderKindResourcesCache, (fRoot / "Resources" / "Cache").string());
	}
	// The folder as each input finds it.
	void Reset()
	{
		std::error_code ignored;
		fs::remove_all(fRoot / "Resources", ignored);
		fs::create_directories(fRoot / "Resources" / "sub");
		std::ofstream(fRoot / "Resources" / "a.txt") << "alpha";
		std::ofstream(fRoot / "Resources" / "sub" / "b.txt") << "beta";
		fs::create_directory_symlink(fRoot / "outside", fRoot / "Resources" / "link");
	}
	fs::path fRoot;
	VSpecialFolders fFolders;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	if (size < 1 || size > (1 << 14))
		return 0;
	static VState sState;
	sState.Reset();
	int ends[2];
	if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
		std::abort();
	int buffer = 4 << 20;
	(void)::setsockopt(ends[0], SOL_SOCKET, SO_SNDBUF, &buffer, sizeof buffer);
	// An upload's frames never come: the peer has nothing more to say.
	(void)::shutdown(ends[1], SHUT_WR);
	{
		VRefPtr<VQzConnection> connection(new VQzConnection(*VTCPEndPoint::AdoptSocket(ends[0])), false);
		int16_t code = kCodes[data[0] % (sizeof kCodes / sizeof kCodes[0])];
		VQzRequestReply request(*connection, code, std::vector<uBYTE>(data + 1, data + size));
		if (code == kRequestListFolder) {
			sState.fFolders.HandleListFolder(request);
		} else if (code == kRequestDownloadFork) {
			sState.fFolders.HandleDownloadFork(request);
		} else {
			// A file request answers itself, whatever happened.
			sState.fFolders.HandleFileRequest(request);
			if (!request.WasReplied())
				std::abort();
		}
		// As the server's dispatcher ends every request.
		(void)request.SendReply();
		connection->Close();
	}
	std::vector<char> drained(65536);
	while (::read(ends[1], drained.data(), drained.size()) > 0) {
	}
	::close(ends[1]);
	if (Contents(sState.fRoot / "outside" / "victim") != "safe")
		std::abort();
	for (const auto& entry : fs::directory_iterator(sState.fRoot / "outside"))
		if (entry.path().filename() != "victim")
			std::abort();
	return 0;
}
