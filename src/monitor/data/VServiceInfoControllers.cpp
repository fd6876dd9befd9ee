#include "monitor/data/VServiceInfoControllers.h"

#include "backup/run/VBackupModule.h"
#include "backup/run/VBackupPref.h"
#include "backup/run/VBackupScheduler.h"
#include "database/application/VQzDatabase.h"
#include "database/application/VQzDatabase_application.h"
#include "monitor/data/VQzServerDataController.h"
#include "monitor/delegates/MonitorServer.h"
#include "monitor/delegates/VQzMonitorLocalDelegate.h"
#include "monitor/model/VQzMonitor.h"
#include "network/requestlog/VRequestLogger.h"
#include "platform/base/VErrorCodes.h"
#include "platform/base/VStream.h"

#include <filesystem>

#include <sys/statvfs.h>

using namespace ulmo;

// --- The database server

bool VValueController_DatabaseInfoProxy::ServesKind(sLONG inKind)
{
	switch (inKind) {
	case kKindStructure:
	case kKindData:
	case kKindPort:
	case kKindSecure:
	case kKindState:
	case kKindPublishing:
		return true;
	default:
		return false;
	}
}

VValueController_DatabaseInfoProxy::VValueController_DatabaseInfoProxy(sLONG inKind)
	: fKind(inKind)
{
	InitValue();
}

VValueController_DatabaseInfoProxy::VValueController_DatabaseInfoProxy(const VString& inName, sLONG inKind)
	: VValueController(inName)
	, fKind(inKind)
{
	InitValue();
}

void VValueController_DatabaseInfoProxy::InitValue()
{
	fText = VString("-");
	// Publishing until the first sample says otherwise.
	fFigure = fKind == kKindPublishing ? 1 : 0;
	SetSamplePeriod(fKind == kKindPublishing ? 1000 : -1);
}

sLONG VValueController_DatabaseInfoProxy::GetValueType() const
{
	if (fKind == kKindStructure || fKind == kKindData)
		return kTypeString;
	return ServesKind(fKind) ? kTypeLong : kTypeUnknown;
}

VString& VValueController_DatabaseInfoProxy::GetString(VString& outString) const
{
	outString.Clear();
	if (GetValueType() == kTypeString)
		outString = fText;
	return outString;
}

sLONG VValueController_DatabaseInfoProxy::GetLong() const
{
	return GetValueType() == kTypeLong ? fFigure : 0;
}

bool VValueController_DatabaseInfoProxy::Sample(uLONG)
{
	VQzMonitor* monitor = GetMonitor();
	IMonitorServer* server = monitor ? monitor->GetServer() : nullptr;
	switch (fKind) {
	case kKindStructure:
	case kKindData: {
		std::string structure;
		std::string data;
		if (monitor)
			monitor->GetDatabaseFiles(structure, data);
		const std::string& path = fKind == kKindStructure ? structure : data;
		if (path.empty())
			return false;
		fText = VString(std::filesystem::path(path).filename().string().c_str());
		return true;
	}
	case kKindPort:
		if (!server)
			return false;
		fFigure = server->GetPort();
		return true;
	case kKindSecure:
		// Every connection to this server is over TLS.
		fFigure = 1;
		return true;
	case kKindState:
		fFigure = 1;
		return true;
	case kKindPublishing: {
		if (!server)
			return false;
		const sLONG publishing = server->IsPublishing() ? 1 : 0;
		const bool changed = publishing != fFigure;
		fFigure = publishing;
		return changed;
	}
	default:
		return false;
	}
}

VError VValueController_DatabaseInfoProxy::ReadData(VStream* inStream)
{
	if (!inStream)
		return VE_STREAM_NOT_OPENED;
	if (GetValueType() == kTypeString)
		inStream->GetValue(fText);
	else if (fKind == kKindPort)
		fFigure = inStream->GetLong();
	else if (ServesKind(fKind))
		fFigure = inStream->GetByte() > 0 ? 1 : 0;
	return inStream->GetLastError();
}

VError VValueController_DatabaseInfoProxy::WriteData(VStream* inStream) const
{
	if (!inStream)
		return VE_STREAM_BAD_DATA;
	if (GetValueType() == kTypeString)
		inStream->PutValue(fText, false);
	else if (fKind == kKindPort)
		inStream->PutLong(fFigure);
	else if (ServesKind(fKind))
		inStream->PutByte(fFigure ? 1 : 0);
	return inStream->GetLastError();
}

// --- Maintenance

bool VValueController_MaintenanceInfoProxy::ServesKind(sLONG inKind)
{
	switch (inKind) {
	case kKindLastVerification:
	case kKindLastVerificationStatus:
	case kKindLastCompaction:
	case kKindLastCompactionStatus:
	case kKindUptime:
	case kKindLastBackup:
	case kKindLastBackupStatus:
	case kKindNextBackup:
	case kKindBackupNeededSpace:
	case kKindBackupAvailableSpace:
	case kKindRequestLog:
	case kKindRequestLogStatus:
		return true;
	default:
		return false;
	}
}

VValueController_MaintenanceInfoProxy::VValueController_MaintenanceInfoProxy(sLONG inKind)
	: fKind(inKind)
{
	InitValue();
}

VValueController_MaintenanceInfoProxy::VValueController_MaintenanceInfoProxy(const VString& inName, sLONG inKind)
	: VValueController(inName)
	, fKind(inKind)
{
	InitValue();
}

void VValueController_MaintenanceInfoProxy::InitValue()
{
	fTime.Clear();
	fFigure = fKind == kKindRequestLogStatus || fKind == kKindLastVerificationStatus || fKind == kKindLastCompactionStatus || fKind == kKindLastBackupStatus ? -1 : 0;
	fReal = 0.0;
	fMilliseconds = 0;
	fKnown = false;
	switch (fKind) {
	case kKindLastVerification:
	case kKindLastVerificationStatus:
	case kKindUptime:
	case kKindRequestLog:
		SetSamplePeriod(1000);
		break;
	case kKindLastBackup:
	case kKindNextBackup:
		SetSamplePeriod(10000);
		break;
	case kKindRequestLogStatus:
		SetSamplePeriod(3000);
		break;
	default:
		SetSamplePeriod(-1);
		break;
	}
}

sLONG VValueController_MaintenanceInfoProxy::GetValueType() const
{
	switch (fKind) {
	case kKindLastVerification:
	case kKindLastCompaction:
	case kKindLastBackup:
	case kKindNextBackup:
		return kTypeDateTime;
	case kKindBackupNeededSpace:
	case kKindBackupAvailableSpace:
		return kTypeReal;
	default:
		return ServesKind(fKind) ? kTypeLong : kTypeUnknown;
	}
}

sLONG VValueController_MaintenanceInfoProxy::GetLong() const
{
	if (fKind == kKindUptime)
		return sLONG(fMilliseconds / 1000);
	return GetValueType() == kTypeLong ? fFigure : 0;
}

Real VValueController_MaintenanceInfoProxy::GetReal() const
{
	return GetValueType() == kTypeReal ? fReal : 0.0;
}

void VValueController_MaintenanceInfoProxy::GetTime(VTime& outTime) const
{
	if (GetValueType() == kTypeDateTime)
		outTime = fTime;
}

bool VValueController_MaintenanceInfoProxy::SampleTime(const VTime& inTime)
{
	const bool changed = inTime.IsNull() != fTime.IsNull() || inTime.GetStamp() != fTime.GetStamp();
	fTime = inTime;
	return changed;
}

bool VValueController_MaintenanceInfoProxy::SampleLong(sLONG inFigure)
{
	const bool changed = !fKnown || inFigure != fFigure;
	fFigure = inFigure;
	fKnown = true;
	return changed;
}

bool VValueController_MaintenanceInfoProxy::SampleReal(Real inFigure)
{
	const bool changed = !fKnown || inFigure != fReal;
	fReal = inFigure;
	fKnown = true;
	return changed;
}

namespace {

bool AreBackupsScheduled()
{
	VBackupPref* pref = GetBackupPref();
	return pref && pref->GetSettings().GetFrequency() != eBackupNever;
}

sLONG8 FileSize(const std::string& inPath)
{
	std::error_code ec;
	const auto size = inPath.empty() ? 0 : std::filesystem::file_size(inPath, ec);
	return ec ? 0 : sLONG8(size);
}

} // namespace

bool VValueController_MaintenanceInfoProxy::Sample(uLONG)
{
	VQzMonitor* monitor = GetMonitor();
	VQzDatabase* database = monitor ? monitor->GetDatabase() : nullptr;
	IMonitorServer* server = monitor ? monitor->GetServer() : nullptr;
	VQzServerDataController* controller = monitor ? monitor->GetDataController() : nullptr;
	switch (fKind) {
	case kKindLastVerification:
	case kKindLastVerificationStatus: {
		// Read again only when the database tells of a verification.
		SetSamplePeriod(-1);
		if (!database)
			return false;
		sLONG status = -1;
		VTime time;
		(void)database->GetLastVerification(status, time);
		return fKind == kKindLastVerification ? SampleTime(time) : SampleLong(status);
	}
	case kKindLastCompaction:
	case kKindLastCompactionStatus: {
		std::string structure;
		std::string data;
		if (monitor)
			monitor->GetDatabaseFiles(structure, data);
		sLONG status = -1;
		VTime time;
		(void)GetLastCompaction(data, status, time);
		return fKind == kKindLastCompaction ? SampleTime(time) : SampleLong(status);
	}
	case kKindUptime: {
		auto* application = dynamic_cast<VQzDatabase_application_impl*>(database);
		VTime opened;
		VDuration since;
		if (!application || !application->GetOpeningTime(opened, since)) {
			if (GetSamplePeriod() > 1000)
				SetSamplePeriod(1000);
			return false;
		}
		fMilliseconds = since.ConvertToMilliseconds();
		if (fMilliseconds > 1000 && GetSamplePeriod() >= 1 && GetSamplePeriod() <= 59999)
			SetSamplePeriod(60000);
		return true;
	}
	case kKindLastBackup: {
		VBackupPref* pref = GetBackupPref();
		if (!pref)
			return false;
		if (!SampleTime(pref->GetSettings().GetLastBackupTime()))
			return false;
		if (controller)
			controller->RequestValueRefresh(kKindLastBackupStatus);
		return true;
	}
	case kKindLastBackupStatus:
		return SampleLong(sLONG(GetBackupStatus()));
	case kKindNextBackup: {
		VTime next;
		if (AreBackupsScheduled()) {
			if (VBackupScheduler* scheduler = GetBackupScheduler())
				scheduler->GetNextBackupTime(next);
		}
		if (!SampleTime(next))
			return false;
		if (controller)
			controller->RequestValuesRefresh({ kKindBackupNeededSpace, kKindBackupAvailableSpace });
		return true;
	}
	case kKindBackupNeededSpace: {
		// What the next backup archives: the structure, the data and the attached files.
		Real needed = 0.0;
		if (AreBackupsScheduled()) {
			std::string structure;
			std::string data;
			if (monitor)
				monitor->GetDatabaseFiles(structure, data);
			needed = Real(FileSize(structure) + FileSize(data));
			for (const VString& attached : GetBackupPref()->GetSettings().GetAttachedFiles())
				needed += Real(FileSize(attached.ToUTF8()));
		}
		return SampleReal(needed);
	}
	case kKindBackupAvailableSpace: {
		Real available = 0.0;
		if (AreBackupsScheduled()) {
			struct statvfs volume {};
			const std::string folder = GetBackupPref()->GetSettings().GetDestinationFolder().ToUTF8();
			if (!folder.empty() && statvfs(folder.c_str(), &volume) == 0)
				available = Real(volume.f_bavail) * Real(volume.f_frsize);
		}
		return SampleReal(available);
	}
	case kKindRequestLog: {
		if (!server)
			return false;
		if (!SampleLong(server->IsRequestLogging() ? 1 : 0))
			return false;
		if (controller)
			controller->RequestValueRefresh(kKindRequestLogStatus);
		return true;
	}
	case kKindRequestLogStatus: {
		const VRequestLogger* logger = server ? server->GetRequestLogger() : nullptr;
		if (!logger)
			return false;
		// Known once there is a logger: read again when the switch changes.
		SetSamplePeriod(-1);
		return SampleLong(logger->HasLogFiles(1) ? 1 : 0);
	}
	default:
		return false;
	}
}

VError VValueController_MaintenanceInfoProxy::ReadData(VStream* inStream)
{
	if (!inStream)
		return VE_STREAM_NOT_OPENED;
	switch (GetValueType()) {
	case kTypeDateTime:
		inStream->GetValue(fTime);
		break;
	case kTypeReal:
		fReal = inStream->GetReal();
		break;
	default:
		if (fKind == kKindUptime) {
			VDuration since;
			inStream->GetValue(since);
			fMilliseconds = since.ConvertToMilliseconds();
		} else if (fKind == kKindRequestLog) {
			fFigure = inStream->GetByte() > 0 ? 1 : 0;
		} else if (ServesKind(fKind)) {
			fFigure = inStream->GetLong();
		}
		break;
	}
	return inStream->GetLastError();
}

VError VValueController_MaintenanceInfoProxy::WriteData(VStream* inStream) const
{
	if (!inStream)
		return VE_STREAM_BAD_DATA;
	switch (GetValueType()) {
	case kTypeDateTime:
		inStream->PutValue(fTime, false);
		break;
	case kTypeReal:
		inStream->PutReal(fReal);
		break;
	default:
		if (fKind == kKindUptime)
			inStream->PutValue(VDuration(fMilliseconds), false);
		else if (fKind == kKindRequestLog)
			inStream->PutByte(fFigure ? 1 : 0);
		else if (ServesKind(fKind))
			inStream->PutLong(fFigure);
		break;
	}
	return inStream->GetLastError();
}
