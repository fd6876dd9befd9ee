// The administration monitor's readers over untrusted input: the first byte picks the update
// packet (into a remote monitor's data controller that has read a snapshot of this machine's
// monitor, or one that has read nothing), a value's history block, an object record or an
// array record. Every read either applies what it could resolve or stops with an error; none
// reads outside its lists, and what it holds afterwards writes out again.

#include "monitor/data/VConsoleControllers.h"
#include "monitor/data/VMachineValueControllers.h"
#include "monitor/data/VQzServerDataController.h"
#include "platform/base/VPtrStream.h"

#include <cstddef>
#include <cstdint>
#include <functional>

using namespace ulmo;

namespace {

// A snapshot of this machine's monitor, written once.
const VPtrStream& SnapshotPacket()
{
	static VPtrStream* sPacket = [] {
		VRefPtr<VQzServerDataController> server(new VQzServerDataController, false);
		(void)server->Init(false);
		server->GetConsoleArray()->AddMessage(1, VString("entry"));
		server->UpdateAt(100);
		auto* packet = new VPtrStream;
		(void)packet->OpenWriting();
		(void)server->WriteUpdate(packet, 0, 0);
		(void)packet->CloseWriting();
		return packet;
	}();
	return *sPacket;
}

VRefPtr<VQzServerDataController> MirroredController()
{
	VRefPtr<VQzServerDataController> client(new VQzServerDataController, false);
	(void)client->Init(true);
	VConstPtrStream in(SnapshotPacket().GetDataPtr(), SnapshotPacket().GetDataSize());
	(void)in.OpenReading();
	(void)client->ReadUpdate(&in);
	return client;
}

void WriteBack(const std::function<void(VStream&)>& inWrite)
{
	VPtrStream out;
	(void)out.OpenWriting();
	inWrite(out);
	(void)out.CloseWriting();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	if (size < 1 || size > (1 << 16))
		return 0;
	VConstPtrStream in(data + 1, size - 1);
	if (in.OpenReading() != VE_OK)
		return 0;
	in.SetNeedSwap((data[0] & 0x80) != 0);
	switch (data[0] & 0x7F) {
	case 0:
	case 1: {
		VRefPtr<VQzServerDataController> client = (data[0] & 0x7F) == 0 ? MirroredController() : VRefPtr<VQzServerDataController>(new VQzServerDataController, false);
		(void)client->Init(true);
		(void)client->ReadUpdate(&in);
		WriteBack([&](VStream& ioStream) { (void)client->WriteUpdate(&ioStream, 0, 0); });
		break;
	}
	case 2: {
		VRefPtr<VValueController> value(new VValueController_Memory(VString("_Moni_C_MemoryTable"), VValueController_Memory::kKindPhysical), false);
		(void)value->ReadHistory(&in);
		if (value->GetHistory().size() > VValueController::kMaxHistoryPoints || value->GetGroupHistory().size() > VValueController::kMaxHistoryPoints)
			__builtin_trap();
		WriteBack([&](VStream& ioStream) { (void)value->WriteHistory(&ioStream, 0); });
		break;
	}
	case 3: {
		VRefPtr<VObjectController> object(CreateObjectController(VObjectController::kKindConsole), false);
		(void)object->ReadFromStream(&in);
		WriteBack([&](VStream& ioStream) { (void)object->WriteToStream(&ioStream); });
		break;
	}
	default: {
		VRefPtr<VObjectsArrayController_Console> array(new VObjectsArrayController_Console, false);
		(void)array->ReadFromStream(&in);
		WriteBack([&](VStream& ioStream) { (void)array->WriteToStream(&ioStream); });
		break;
	}
	}
	(void)in.CloseReading();
	return 0;
}
