#include "monitor/data/VMachineValueControllers.h"

#include "monitor/model/MonitorErrors.h"
#include "monitor/model/VQzMonitor.h"

#include "platform/base/VErrorCodes.h"
#include "platform/base/VStream.h"
#include "platform/base/VSystem.h"
#include "platform/wire/net/UlmoWireTools.h"
#include "runtime/localization/VQzLocalizationManager.h"

#include <cstdlib>
#include <filesystem>


using namespace ulmo;

namespace {

// The unit texts, localized once for the process.
const VString& MemoryUnit()
{
	static const VString sUnit = [] {
		VString unit;
		LocalizeXliffKeyC("Byte_Unity_Abbreviation", unit);
		return unit;
	}();
	return sUnit;
}

const VString& NetworkUnit()
{
	static const VString sUnit = [] {
		VString unit;
		LocalizeXliffKeyC("MONI_OVER_BSec", unit);
		return unit;
	}();
	return sUnit;
}

void PutFlag(VStream* inStream, bool inFlag)
{
	inStream->PutByte(inFlag ? 1 : 0);
}

bool GetFlag(VStream* inStream)
{
	return sBYTE(inStream->GetByte()) > 0;
}

} // namespace

// --- Local time

VValueController_LocalTime::VValueController_LocalTime()
{
	InitValue();
}

VValueController_LocalTime::VValueController_LocalTime(const VString& inName)
	: VValueController(inName)
{
	InitValue();
}

void VValueController_LocalTime::InitValue()
{
	fTime = VTime::Now();
	SetSamplePeriod(499);
}

bool VValueController_LocalTime::Sample(uLONG)
{
	fTime = VTime::Now();
	return true;
}

VString& VValueController_LocalTime::GetString(VString& outString) const
{
	fTime.GetStringLocalTime(outString);
	return outString;
}

sLONG VValueController_LocalTime::GetLong() const
{
	return sLONG(fTime.GetMilliseconds());
}

VError VValueController_LocalTime::ReadData(VStream* inStream)
{
	if (!inStream)
		return VE_STREAM_NOT_OPENED;
	inStream->GetValue(fTime);
	return inStream->GetLastError();
}

VError VValueController_LocalTime::WriteData(VStream* inStream) const
{
	if (!inStream)
		return VE_STREAM_BAD_DATA;
	inStream->PutValue(fTime, false);
	return inStream->GetLastError();
}

// --- Machine information

bool VValueController_MachineInfoProxy::ServesKind(sLONG inKind)
{
	switch (inKind) {
	case kKindHostName:
	case kKindSystem:
	case kKindProcessor:
	case kKindAddresses:
	case kKindSystemInfoAllowed:
	case kKindRunsAsService:
	case kKindVolumeShadowCopy:
		return true;
	default:
		return false;
	}
}

VValueController_MachineInfoProxy::VValueController_MachineInfoProxy(sLONG inKind)
	: fKind(inKind)
{
	InitValue();
}

VValueController_MachineInfoProxy::VValueController_MachineInfoProxy(const VString& inName, sLONG inKind)
	: VValueController(inName)
	, fKind(inKind)
{
	InitValue();
}

void VValueController_MachineInfoProxy::InitValue()
{
	fText.Clear();
	fAddresses.clear();
	fRunsAsService = false;
	fSystemInfoAllowed = false;
	fVolumeShadowCopy = 0;
	SetSamplePeriod(fKind == kKindVolumeShadowCopy ? 30000 : -1);
}

sLONG VValueController_MachineInfoProxy::GetValueType() const
{
	if (fKind == kKindHostName || fKind == kKindSystem || fKind == kKindProcessor || fKind == kKindAddresses)
		return kTypeString;
	return ServesKind(fKind) ? kTypeLong : kTypeUnknown;
}

std::vector<VString> GetServerIPAddresses()
{
	std::vector<std::string> found;
	(void)GetHostIPs(found, kFamilyV4);
	std::vector<VString> addresses;
	for (const std::string& address : found)
		addresses.push_back(VString(address.c_str()));
	return addresses;
}

VString JoinIPAddresses(const std::vector<VString>& inAddresses)
{
	VString text;
	for (const VString& address : inAddresses) {
		if (!text.IsEmpty())
			text += VString(", ");
		text += address;
	}
	return text;
}

VString& VValueController_MachineInfoProxy::GetString(VString& outString) const
{
	outString.Clear();
	if (fKind == kKindAddresses) {
		outString = JoinIPAddresses(fAddresses);
	} else if (GetValueType() == kTypeString) {
		outString = fText;
	}
	return outString;
}

sLONG VValueController_MachineInfoProxy::GetLong() const
{
	if (fKind == kKindSystemInfoAllowed)
		return fSystemInfoAllowed ? 1 : 0;
	if (fKind == kKindRunsAsService)
		return fRunsAsService ? 1 : 0;
	if (fKind == kKindVolumeShadowCopy)
		return fVolumeShadowCopy;
	return 0;
}

bool VValueController_MachineInfoProxy::Sample(uLONG)
{
	switch (fKind) {
	case kKindHostName: VSystem::GetHostName(fText); return true;
	case kKindSystem: VSystem::GetOSVersionString(fText); return true;
	case kKindProcessor: VSystem::GetProcessorTypeString(fText); return true;
	case kKindSystemInfoAllowed: fSystemInfoAllowed = VSystem::AllowedToGetSystemInfo(); return true;
	case kKindAddresses:
		fAddresses = GetServerIPAddresses();
		return true;
	// The service manager names each unit it runs in its processes' environment.
	case kKindRunsAsService: fRunsAsService = std::getenv("INVOCATION_ID") != nullptr; return true;
	default: fVolumeShadowCopy = 0; return false;
	}
}

VError VValueController_MachineInfoProxy::ReadData(VStream* inStream)
{
	if (!inStream)
		return VE_STREAM_NOT_OPENED;
	if (fKind == kKindAddresses) {
		fAddresses.clear();
		sLONG count = inStream->GetLong();
		// Each address takes at least a byte: a count past the record is refused.
		const sLONG8 size = inStream->GetSize();
		if (count < 0 || (inStream->GetLastError() == VE_OK && size >= 0 && sLONG8(count) > size - inStream->GetPos()))
			return VE_MONITOR_BAD_RECORD;
		for (sLONG i = 0; i < count && inStream->GetLastError() == VE_OK; ++i) {
			VString address;
			inStream->GetValue(address);
			fAddresses.push_back(address);
		}
	} else if (GetValueType() == kTypeString)
		inStream->GetValue(fText);
	else if (fKind == kKindSystemInfoAllowed)
		fSystemInfoAllowed = GetFlag(inStream);
	else if (fKind == kKindRunsAsService)
		fRunsAsService = GetFlag(inStream);
	else if (fKind == kKindVolumeShadowCopy)
		fVolumeShadowCopy = inStream->GetLong();
	return inStream->GetLastError();
}

VError VValueController_MachineInfoProxy::WriteData(VStream* inStream) const
{
	if (!inStream)
		return VE_STREAM_BAD_DATA;
	if (fKind == kKindAddresses) {
		inStream->PutLong(sLONG(fAddresses.size()));
		for (const VString& address : fAddresses)
			inStream->PutValue(address, false);
	} else if (GetValueType() == kTypeString)
		inStream->PutValue(fText, false);
	else if (fKind == kKindSystemInfoAllowed)
		PutFlag(inStream, fSystemInfoAllowed);
	else if (fKind == kKindRunsAsService)
		PutFlag(inStream, fRunsAsService);
	else if (fKind == kKindVolumeShadowCopy)
		inStream->PutLong(fVolumeShadowCopy);
	return inStream->GetLastError();
}

// --- Memory

VValueController_Memory::VValueController_Memory(sLONG inKind)
	: fKind(inKind)
{
	InitValue();
}

VValueController_Memory::VValueController_Memory(const VString& inName, sLONG inKind)
	: VValueController(inName)
	, fKind(inKind)
{
	InitValue();
}

void VValueController_Memory::InitValue()
{
	fSystemInfoAllowed = false;
	fApplicationMemory = fOtherMemory = fFreeMemory = fPhysicalMemory = fVirtualMemoryUsed = 0;
	fReadCount = 0;
	fVirtualMemoryMaximum = -1;
	if (fKind == kKindVirtual)
		fVirtualMemoryMaximum = std::max<sLONG8>(2 * VSystem::VirtualMemoryUsedSize(), 2147483647);
	SetSamplePeriod(fKind == kKindPhysical || fKind == kKindVirtual ? 1000 : -1);
}

sLONG VValueController_Memory::GetValueType() const
{
	return fKind == kKindPhysical ? kTypeRealList : fKind == kKindVirtual ? kTypeReal : kTypeUnknown;
}

Real VValueController_Memory::GetReal() const
{
	return fKind == kKindVirtual ? Real(fVirtualMemoryUsed) : 0.0;
}

void VValueController_Memory::GetRealList(std::vector<Real>& outList) const
{
	if (fKind == kKindPhysical)
		outList = { Real(fApplicationMemory), Real(fOtherMemory), Real(fFreeMemory) };
}

sLONG8 VValueController_Memory::ReadPhysicalMemory() const
{
	++fReadCount;
	if (fReadCount % 30 != 0 && fPhysicalMemory != 0)
		return fPhysicalMemory;
	fPhysicalMemory = VSystem::GetPhysicalMemSize();
	return fPhysicalMemory;
}

Real VValueController_Memory::GetMaximum() const
{
	if (fKind == kKindPhysical)
		return Real(ReadPhysicalMemory());
	return fKind == kKindVirtual ? Real(fVirtualMemoryMaximum) : -1.0;
}

void VValueController_Memory::GetUnit(VString& outUnit) const
{
	outUnit = MemoryUnit();
}

bool VValueController_Memory::Sample(uLONG inTime)
{
	fSystemInfoAllowed = VSystem::AllowedToGetSystemInfo();
	if (fKind == kKindPhysical) {
		sLONG8 free = 0, application = 0, other = 0;
		if (fSystemInfoAllowed) {
			free = VSystem::GetPhysicalFreeMemSize();
			application = VSystem::GetApplicationPhysicalMemSize();
			other = ReadPhysicalMemory() - application - free;
			if (IsHistoryEnabled())
				AddHistoryPoint(inTime, Real(application), false, true);
		}
		if (free == fFreeMemory && application == fApplicationMemory && other == fOtherMemory)
			return false;
		fFreeMemory = free;
		fApplicationMemory = application;
		fOtherMemory = other;
		return true;
	}
	if (fKind != kKindVirtual)
		return false;
	if (!fSystemInfoAllowed) {
		fVirtualMemoryUsed = fVirtualMemoryMaximum = 0;
		return false;
	}
	fVirtualMemoryUsed = VSystem::VirtualMemoryUsedSize();
	if (fVirtualMemoryMaximum < fVirtualMemoryUsed)
		fVirtualMemoryMaximum = sLONG8(Real(fVirtualMemoryUsed) * 1.2);
	if (IsHistoryEnabled())
		AddHistoryPoint(inTime, Real(fVirtualMemoryUsed), false, true);
	return true;
}

VError VValueController_Memory::ReadData(VStream* inStream)
{
	if (!inStream)
		return VE_STREAM_NOT_OPENED;
	if (fKind == kKindPhysical) {
		fSystemInfoAllowed = GetFlag(inStream);
		fApplicationMemory = inStream->GetLong8();
		fOtherMemory = inStream->GetLong8();
		fFreeMemory = inStream->GetLong8();
		fPhysicalMemory = inStream->GetLong8();
	} else if (fKind == kKindVirtual) {
		fSystemInfoAllowed = GetFlag(inStream);
		fVirtualMemoryUsed = inStream->GetLong8();
	}
	return inStream->GetLastError();
}

VError VValueController_Memory::WriteData(VStream* inStream) const
{
	if (!inStream)
		return VE_STREAM_BAD_DATA;
	if (fKind == kKindPhysical) {
		PutFlag(inStream, fSystemInfoAllowed);
		inStream->PutLong8(fApplicationMemory);
		inStream->PutLong8(fOtherMemory);
		inStream->PutLong8(fFreeMemory);
		inStream->PutLong8(fPhysicalMemory);
	} else if (fKind == kKindVirtual) {
		PutFlag(inStream, fSystemInfoAllowed);
		inStream->PutLong8(fVirtualMemoryUsed);
	}
	return inStream->GetLastError();
}

// --- Figure pairs, sampled every second

VValueController_FigurePair::VValueController_FigurePair()
{
	SetSamplePeriod(1000);
}

VValueController_FigurePair::VValueController_FigurePair(const VString& inName)
	: VValueController(inName)
{
	SetSamplePeriod(1000);
}

void VValueController_FigurePair::GetRealList(std::vector<Real>& outList) const
{
	outList = { fFirst, fSecond };
}

VError VValueController_FigurePair::ReadData(VStream* inStream)
{
	if (!inStream)
		return VE_STREAM_NOT_OPENED;
	fSystemInfoAllowed = GetFlag(inStream);
	fFirst = inStream->GetReal();
	fSecond = inStream->GetReal();
	return inStream->GetLastError();
}

VError VValueController_FigurePair::WriteData(VStream* inStream) const
{
	if (!inStream)
		return VE_STREAM_BAD_DATA;
	PutFlag(inStream, fSystemInfoAllowed);
	inStream->PutReal(fFirst);
	inStream->PutReal(fSecond);
	return inStream->GetLastError();
}

// --- Processors: the application's share first, the others' second

void VValueController_Processors::GetUnit(VString& outUnit) const
{
	outUnit = "%";
}

bool VValueController_Processors::Sample(uLONG inTime)
{
	bool allowed = VSystem::AllowedToGetSystemInfo();
	Real total = 0;
	bool machineRead = allowed && VSystem::GetProcessorsPercentageUse(total);
	Real application = machineRead ? VSystem::GetApplicationProcessorsPercentageUse() : 0.0;
	return TakeReading(inTime, allowed, machineRead, total, application);
}

bool VValueController_Processors::TakeReading(uLONG inTime, bool inAllowed, bool inMachineRead, Real inTotal, Real inApplication)
{
	fSystemInfoAllowed = inAllowed;
	if (!inAllowed) {
		fFirst = fSecond = 0;
		return true;
	}
	// A failed reading keeps the previous figures.
	if (!inMachineRead || !(inApplication >= 0))
		return false;
	fFirst = inApplication;
	if (fFirst <= inTotal) {
		fSecond = inTotal - fFirst;
	} else {
		inTotal = fFirst;
		fSecond = 0;
	}
	if (IsHistoryEnabled())
		AddHistoryPoint(inTime, inTotal * 100, false, true);
	return true;
}

// --- Network: the rate in first, out second

void VValueController_Network::GetUnit(VString& outUnit) const
{
	outUnit = NetworkUnit();
}

bool VValueController_Network::Sample(uLONG inTime)
{
	fSystemInfoAllowed = VSystem::AllowedToGetSystemInfo();
	if (!fSystemInfoAllowed) {
		fFirst = fSecond = 0;
		return true;
	}
	Real in = 0, out = 0;
	if (VSystem::GetInOutNetworkStats(in, out)) {
		fFirst = in;
		fSecond = out;
		if (IsHistoryEnabled())
			AddHistoryPoint(inTime, fFirst, false, true);
	}
	return true;
}

// --- The database's disk

VValueController_HardDrive::VValueController_HardDrive()
{
	InitValue();
}

VValueController_HardDrive::VValueController_HardDrive(const VString& inName)
	: VValueController(inName)
{
	InitValue();
}

void VValueController_HardDrive::InitValue()
{
	fReservedFlag = false;
	fDatabaseSize = 0;
	fOtherUsedSize = 0;
	fFreeSize = 0;
	SetSamplePeriod(10000);
}

void VValueController_HardDrive::GetRealList(std::vector<Real>& outList) const
{
	outList = { Real(fDatabaseSize), Real(fOtherUsedSize), Real(fFreeSize) };
}

void VValueController_HardDrive::GetUnit(VString& outUnit) const
{
	outUnit = MemoryUnit();
}

bool VValueController_HardDrive::Sample(uLONG)
{
	VQzMonitor* monitor = GetMonitor();
	if (!monitor)
		return false;
	std::string structure;
	std::string data;
	monitor->GetDatabaseFiles(structure, data);
	return !data.empty() && TakeReading(data);
}

bool VValueController_HardDrive::TakeReading(const std::string& inDataPath)
{
	namespace fs = std::filesystem;
	std::error_code error;
	const fs::path data(inDataPath);
	sLONG8 size = 0;
	if (fs::is_regular_file(data, error))
		size = sLONG8(fs::file_size(data, error));
	const fs::path index = data.parent_path() / (data.stem().string() + ".QzIndx");
	if (fs::is_regular_file(index, error))
		size += sLONG8(fs::file_size(index, error));
	fs::space_info space = fs::space(data.parent_path(), error);
	if (!error) {
		// Free as its user may take it (quotas and reserved blocks left out).
		fFreeSize = sLONG8(space.available);
		fOtherUsedSize = std::max<sLONG8>(0, sLONG8(space.capacity) - sLONG8(space.free) - size);
	}
	if (size < 0 || size == fDatabaseSize)
		return false;
	fDatabaseSize = size;
	return true;
}

VError VValueController_HardDrive::ReadData(VStream* inStream)
{
	if (!inStream)
		return VE_STREAM_NOT_OPENED;
	fReservedFlag = GetFlag(inStream);
	fDatabaseSize = inStream->GetLong8();
	fOtherUsedSize = inStream->GetLong8();
	fFreeSize = inStream->GetLong8();
	return inStream->GetLastError();
}

VError VValueController_HardDrive::WriteData(VStream* inStream) const
{
	if (!inStream)
		return VE_STREAM_BAD_DATA;
	PutFlag(inStream, fReservedFlag);
	inStream->PutLong8(fDatabaseSize);
	inStream->PutLong8(fOtherUsedSize);
	inStream->PutLong8(fFreeSize);
	return inStream->GetLastError();
}
