// The server's side of the monitor request over untrusted input, as an administrator's client
// sends it to a running monitor of this program: the services, the actions with their bags
// and the log answers. Whatever the bytes, the request is answered or refused without reading
// past them, and the monitor keeps serving.

#include "database/application/VQzDatabase.h"
#include "monitor/model/MonitorRequests.h"
#include "monitor/model/VQzMonitor.h"
#include "platform/base/VPtrStream.h"
#include "platform/base/VUUID.h"

#include <cstddef>
#include <cstdint>

using namespace ulmo;

namespace {

VQzMonitor& RunningMonitor()
{
	static VQzMonitor* sMonitor = [] {
		static VQzDatabase sDatabase(nullptr);
		StartMonitorForDatabase(&sDatabase);
		RunMonitorStep();
		return GetMonitor();
	}();
	return *sMonitor;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	if (size < 1 || size > (1 << 16))
		return 0;
	VQzMonitor& monitor = RunningMonitor();
	static const VUUID sAdministrator(true);
	VConstPtrStream in(data + 1, size - 1);
	if (in.OpenReading() != VE_OK)
		return 0;
	in.SetNeedSwap((data[0] & 1) != 0);
	VPtrStream out;
	(void)out.OpenWriting();
	HandleMonitorRequest(in, out, VMonitorRequester{ &sAdministrator, true });
	(void)out.CloseWriting();
	(void)in.CloseReading();
	// Actions posted from here run in the monitor task at its next step.
	RunMonitorStep();
	// A registration or a watch list the input made is undone, so inputs stay independent.
	monitor.RemoveClient(sAdministrator);
	return 0;
}
