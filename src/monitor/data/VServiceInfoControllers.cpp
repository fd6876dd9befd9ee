#include "monitor/data/VServiceInfoControllers.h"

#include "monitor/delegates/MonitorServer.h"
#include "monitor/model/VQzMonitor.h"
#include "platform/base/VErrorCodes.h"
#include "platform/base/VStream.h"

#include <filesystem>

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
	fLogging = false;
	fKnown = false;
	SetSamplePeriod(1000);
}

bool VValueController_MaintenanceInfoProxy::Sample(uLONG)
{
	VQzMonitor* monitor = GetMonitor();
	IMonitorServer* server = monitor ? monitor->GetServer() : nullptr;
	if (!server)
		return false;
	const bool logging = server->IsRequestLogging();
	const bool changed = !fKnown || logging != fLogging;
	fLogging = logging;
	fKnown = true;
	return changed;
}

VError VValueController_MaintenanceInfoProxy::ReadData(VStream* inStream)
{
	if (!inStream)
		return VE_STREAM_NOT_OPENED;
	fLogging = inStream->GetByte() > 0;
	return inStream->GetLastError();
}

VError VValueController_MaintenanceInfoProxy::WriteData(VStream* inStream) const
{
	if (!inStream)
		return VE_STREAM_BAD_DATA;
	inStream->PutByte(fLogging ? 1 : 0);
	return inStream->GetLastError();
}
