// Requests 47 to 50: the clients' way to the served database's backup module. The handlers run
// on the connection's thread while the module lives in the application's processes: they read
// and set its atomic state and hold the settings' lock over the record.

#include "network/server/VQzServer.h"

#include "backup/run/VBackupModule.h"
#include "backup/run/VBackupPeriodicCheck.h"
#include "backup/run/VBackupPref.h"
#include "backup/run/VBackupScheduler.h"
#include "backup/run/VRestoreInfo.h"
#include "network/server/VQzRequestReply.h"
#include "platform/base/VStream.h"
#include "platform/base/VString.h"

#include <chrono>
#include <mutex>
#include <thread>

using namespace ulmo;

namespace {

// The answer to a backup asked while the server stops.
constexpr sWORD kBackupRefusedWhileStopping = -9962;
// How long the periodic check may take to start the backup asked for.
constexpr auto kBackupStartLimit = std::chrono::seconds(120);
constexpr auto kBackupPollInterval = std::chrono::milliseconds(100);

} // namespace

bool VQzServer::IsRefusingBackups() const
{
	if (fStopping.load())
		return true;
	std::lock_guard<std::recursive_mutex> lock(fShutdownMutex);
	return fShutdownAgent != nullptr;
}

void VQzServer::AnswerBackup(VQzRequestReply& ioRequest, VQzClientSession& ioSession)
{
	VStream& in = ioRequest.GetRequestStream();
	VStream& out = ioRequest.GetReplyStream();
	VBackupPref* pref = GetBackupPref();
	switch (ioRequest.GetCode()) {
		case kRequestBackupNow: {
			VBackupScheduler* scheduler = GetBackupScheduler();
			if (IsRefusingBackups() || !scheduler || !pref) {
				(void)out.PutWord(IsRefusingBackups() ? kBackupRefusedWhileStopping : kBackupStatusUnknown);
				return;
			}
			// As a method's backup asked during another: no second one, and no success.
			if (IsBackupRunning() || GetBackupProcessNumber() != 0) {
				(void)out.PutWord(kBackupStatusUnknown);
				return;
			}
			// Unknown until the run sets it: a backup that never starts is not a success.
			SetBackupStatus(kBackupStatusUnknown);
			scheduler->SetBackupPending(true);
			// The periodic check takes the flag once it has started the backup process, whose
			// number stays until the process ends.
			const auto limit = std::chrono::steady_clock::now() + kBackupStartLimit;
			while (scheduler->IsBackupPending() && !fStopping.load() && std::chrono::steady_clock::now() < limit)
				std::this_thread::sleep_for(kBackupPollInterval);
			if (scheduler->IsBackupPending()) {
				scheduler->SetBackupPending(false);
			} else {
				while ((GetBackupProcessNumber() != 0 || IsBackupRunning()) && !fStopping.load())
					std::this_thread::sleep_for(kBackupPollInterval);
			}
			(void)out.PutWord(GetBackupStatus());
			return;
		}
		case kRequestBackupSettings: {
			uBYTE asText = 0;
			(void)in.GetByte(asText);
			if (in.GetLastError() != VE_OK || !pref) {
				ioRequest.SetReplyStatus(-1);
				return;
			}
			std::lock_guard<std::recursive_mutex> lock(GetBackupSettingsLock());
			if (asText != 0) {
				VString text;
				if (pref->GetSettingsText(text) != VE_OK)
					text.Clear();
				(void)text.WriteToStream(&out);
			} else {
				(void)pref->GetSettings().WriteToStream(&out, GetBackupStatus());
			}
			return;
		}
		case kRequestStoreBackupSettings: {
			// The settings choose what the server reads and where it writes.
			if (RefuseUnlessAdministrator(ioRequest, ioSession, "backup settings"))
				return;
			uBYTE asText = 0;
			(void)in.GetByte(asText);
			if (in.GetLastError() != VE_OK || !pref) {
				ioRequest.SetReplyStatus(-1);
				return;
			}
			std::lock_guard<std::recursive_mutex> lock(GetBackupSettingsLock());
			if (asText != 0) {
				VString text;
				VError result = text.ReadFromStream(&in);
				if (result == VE_OK)
					result = pref->WriteSettingsText(text);
				(void)out.PutLong8(sLONG8(result));
				return;
			}
			// The client's copy carries a status code: the server keeps its own.
			VBackupSettings settings = pref->GetSettings();
			sWORD ignored = 0;
			if (settings.ReadFromStream(&in, &ignored) != VE_OK) {
				ioRequest.SetReplyStatus(-1);
				return;
			}
			pref->GetSettings() = settings;
			(void)pref->Save(nullptr, false);
			return;
		}
		case kRequestLastRestore:
			(void)GetRestoreInfo().WriteToStream(&out);
			return;
		default:
			ioRequest.SetReplyStatus(kReplyUnknownRequest);
			return;
	}
}
