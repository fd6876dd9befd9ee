// What a client/server peer sends about resources, read as each side reads it. The first byte
// chooses the reader: 0 a pushed resource action (read back the same once written again),
// 1 a synchronisation reply and 2 a fetch reply taken by a client's container, 3 a request
// body served by the server's handler (the next byte picks the request). No reader allocates
// for a count or a size its bytes do not hold, and the server answers every body.
#include "ServerReplies.h"

#include "network/client/VQzConnection.h"
#include "network/client/WireFrames.h"
#include "network/server/VQzRequestReply.h"
#include "network/server/VResourceRequestHandler.h"
#include "platform/base/VFile.h"
#include "platform/base/VPtrStream.h"
#include "platform/base/VString.h"
#include "platform/wire/net/VTCPEndPoint.h"
#include "resources/CPseudoResClientServer.h"
#include "resources/CPseudoResDBQz.h"
#include "resources/CPseudoResManager.h"
#include "resources/VResourceAction.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

using namespace ulmo;

namespace {

// The scratch folder, removed when the run ends.
char sFolder[64];

void RemoveFolder()
{
	std::error_code ignored;
	std::filesystem::remove_all(sFolder, ignored);
}

constexpr ResType kTest = MakeOsType("TEST");
constexpr int16_t kCodes[] = { kResRequestFetch, kResRequestAdd, kResRequestWriteData, kResRequestRemove, kResRequestRemoveType, kResRequestSynchronize, kResRequestUniqueID, kResRequestSetName, kResRequestServerContainer, kResRequestUniqueID1 };

// Answers every request with the input's bytes (status 0), and a synchronisation of an empty
// valid store before any input.
class VInputServer final : public IResourceServer {
	class VRequest final : public IResourceRequest {
	public:
		explicit VRequest(const std::string& inReply)
			: fReply(inReply.data(), inReply.size())
		{
			(void)fOut.OpenWriting();
			(void)fReply.OpenReading();
		}
		VStream& GetOutputStream() override { return fOut; }
		int16_t Send() override { return 0; }
		VStream& GetReplyStream() override { return fReply; }
		bool CarriesServerMarker() const override { return true; }

	private:
		VPtrStream fOut;
		VConstPtrStream fReply;
	};

public:
	std::unique_ptr<IResourceRequest> MakeResourceRequest(int16_t) override { return std::make_unique<VRequest>(fReply); }
	std::string fReply;
};

std::string EmptySynchronisation()
{
	VPtrStream stream;
	(void)stream.OpenWriting();
	(void)stream.PutLong(1);
	(void)stream.PutLong8(1);
	(void)stream.PutByte(0);
	(void)stream.PutLong(0);
	(void)stream.PutLong(1);
	(void)stream.PutLong(sLONG(kTest));
	(void)stream.PutLong(1);
	(void)stream.PutLong(1);
	(void)stream.PutValue(VString("one"), false);
	(void)stream.PutValue(VTime(), false);
	(void)stream.CloseWriting();
	return std::string(static_cast<const char*>(stream.GetDataPtr()), stream.GetDataSize());
}

struct VState {
	VState()
	{
		char pattern[] = "/tmp/qz-fuzz-resources-XXXXXX";
		if (!::mkdtemp(pattern))
			std::abort();
		fFolder = pattern;
		std::strcpy(sFolder, pattern);
		std::atexit(RemoveFolder);
		VRefPtr<VFile> store(new VFile(VString((fFolder + "/Server.QzB").c_str())), false);
		fStore = fServerManager.CreateDBContainer(store.Get(), 0, 0, false);
		if (!fStore)
			std::abort();
		VResourceInfo info(VString("one"), VTime());
		(void)fStore->AddResourceData("one", 3, kTest, 1, &info, nullptr, false);
		fHandler = std::make_unique<VResourceRequestHandler>(*fStore, 1);
		fServer.fReply = EmptySynchronisation();
		VRefPtr<VFile> cache(new VFile(VString((fFolder + "/Cache.QzB").c_str())), false);
		fContainer = new CPseudoResClientServer(cache.Get(), VUUID::Generate(), &fClientManager, fServer);
		if (fContainer->Open(1, 0) != 0)
			std::abort();
		int ends[2];
		if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
			std::abort();
		fPeer = ends[1];
		fConnection = new VQzConnection(*VTCPEndPoint::AdoptSocket(ends[0]));
	}

	std::string fFolder;
	CPseudoResManager fServerManager;
	CPseudoResManager fClientManager;
	CPseudoResDBQz* fStore = nullptr;
	std::unique_ptr<VResourceRequestHandler> fHandler;
	VInputServer fServer;
	CPseudoResClientServer* fContainer = nullptr;
	VQzConnection* fConnection = nullptr;
	int fPeer = -1;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	if (size < 2 || size > (1 << 14))
		return 0;
	static VState sState;
	const uint8_t* bytes = data + 1;
	size_t count = size - 1;
	switch (data[0] % 4) {
		case 0: {
			VConstPtrStream in(bytes, count);
			(void)in.OpenReading();
			VResourceAction action;
			if (action.ReadFromStream(in) != VE_OK)
				break;
			VPtrStream out;
			(void)out.OpenWriting();
			if (action.WriteToStream(out) != VE_OK)
				std::abort();
			(void)out.CloseWriting();
			VConstPtrStream again(out.GetDataPtr(), out.GetDataSize());
			(void)again.OpenReading();
			VResourceAction read;
			if (read.ReadFromStream(again) != VE_OK || read.GetKind() != action.GetKind() || read.GetType() != action.GetType() || read.GetID() != action.GetID() || read.GetStamp() != action.GetStamp() || !read.GetName().EqualToString(action.GetName(), true))
				std::abort();
			if (read.GetContainerNumber() == sState.fContainer->GetContainerNumber())
				sState.fContainer->ApplyResourceAction(read);
			break;
		}
		case 1:
			sState.fServer.fReply.assign(reinterpret_cast<const char*>(bytes), count);
			(void)sState.fContainer->Synchronize();
			break;
		case 2: {
			sState.fServer.fReply.assign(reinterpret_cast<const char*>(bytes), count);
			VResourceAction stale(EResourceAction::kAdd, 1, kTest, 7, sState.fContainer->GetCurrentStamp() + 1);
			// A copy whose stamp (an earlier reply's) is already past the change's holds it and
			// is kept; otherwise the change leaves a stub, and the read gives the reply's bytes.
			sLONG held = 0;
			const bool holds = sState.fContainer->GetResourceStamp(kTest, 7, &held) == kPseudoResOK && held >= stale.GetStamp();
			sState.fContainer->ApplyResourceAction(stale);
			int16_t error = 0;
			MemHandle handle = sState.fContainer->GetResource(kTest, 7, &error);
			if (!holds && handle && size_t(GetMemHandleSize(handle)) > count)
				std::abort();
			break;
		}
		default: {
			int16_t code = kCodes[bytes[0] % (sizeof kCodes / sizeof kCodes[0])];
			std::vector<uBYTE> body(bytes + 1, bytes + count);
			VQzRequestReply request(*sState.fConnection, code, body);
			VRefPtr<VResourceAction> action;
			sState.fHandler->Handle(request, kDesignerUserNumber, action);
			CheckReply(request, sState.fPeer);
			break;
		}
	}
	return 0;
}
