#include "database/application/VSettingsReceivers.h"

using namespace ulmo;

namespace {

// Cloned so that later changes by the giver don't reach the kept bag; false makes the pointer take
// over the clone's reference instead of adding one. Null stays null.
VRefPtr<VValueBag> CopyOf(const VValueBag* inBag)
{
	return inBag ? VRefPtr<VValueBag>(inBag->Clone(), false) : VRefPtr<VValueBag>();
}

std::mutex sInstalledMutex;
VSettingsReceivers sInstalled;
bool sInstalledSet = false;

VSettingsReceivers StandInReceivers()
{
	VSettingsReceiversStandIn& standIn = GetSettingsReceiversStandIn();
	// One object eight times, each pointer converted to another of its bases, in the order
	// VSettingsReceivers declares its fields.
	return { &standIn, &standIn, &standIn, &standIn, &standIn, &standIn, &standIn, &standIn };
}

} // namespace

void VSettingsReceiversStandIn::SetDesignToolsSettings(const VValueBag* inSettings)
{
	std::lock_guard<std::mutex> lock(fMutex);
	fReceived.fDesignTools = CopyOf(inSettings);
	++fReceived.fApplyCount;
}

void VSettingsReceiversStandIn::ReadFormulaEditorOptions(const VValueBag* inSettings)
{
	std::lock_guard<std::mutex> lock(fMutex);
	fReceived.fFormulaEditor = CopyOf(inSettings);
}

void VSettingsReceiversStandIn::SetClientConnectionTimeout(sLONG inSeconds)
{
	std::lock_guard<std::mutex> lock(fMutex);
	fReceived.fClientTimeout = inSeconds;
}

void VSettingsReceiversStandIn::SetAllowDenyTable(const std::vector<std::string>& inRules)
{
	std::lock_guard<std::mutex> lock(fMutex);
	fReceived.fAllowDeny = inRules;
	fReceived.fAllowDenySet = true;
}

void VSettingsReceiversStandIn::ReadSecuritySettings(const VValueBag* inSettings)
{
	std::lock_guard<std::mutex> lock(fMutex);
	fReceived.fSecurity = CopyOf(inSettings);
}

void VSettingsReceiversStandIn::PrepareSqlEngine(const VValueBag* inSettings)
{
	std::lock_guard<std::mutex> lock(fMutex);
	fReceived.fSqlPublication = CopyOf(inSettings);
}

void VSettingsReceiversStandIn::SetFlushWindow(bool inOn)
{
	std::lock_guard<std::mutex> lock(fMutex);
	fReceived.fFlushWindow = inOn;
	fReceived.fFlushWindowSet = true;
}

void VSettingsReceiversStandIn::SetCacheFlushDelay(sLONG inMilliseconds)
{
	std::lock_guard<std::mutex> lock(fMutex);
	fReceived.fCacheFlushDelay = inMilliseconds;
}

void VSettingsReceiversStandIn::ApplyWebSettings(const VValueBag* inSettings)
{
	std::lock_guard<std::mutex> lock(fMutex);
	fReceived.fWeb = CopyOf(inSettings);
}

void VSettingsReceiversStandIn::ReadSoapSettings(const VValueBag* inSettings)
{
	std::lock_guard<std::mutex> lock(fMutex);
	fReceived.fSoap = CopyOf(inSettings);
}

VSettingsReceived VSettingsReceiversStandIn::GetReceived() const
{
	std::lock_guard<std::mutex> lock(fMutex);
	return fReceived;
}

void VSettingsReceiversStandIn::Reset()
{
	std::lock_guard<std::mutex> lock(fMutex);
	fReceived = VSettingsReceived();
}

VSettingsReceiversStandIn& GetSettingsReceiversStandIn()
{
	static VSettingsReceiversStandIn* standIn = new VSettingsReceiversStandIn; // lives to the end
	return *standIn;
}

VSettingsReceivers GetSettingsReceivers()
{
	std::lock_guard<std::mutex> lock(sInstalledMutex);
	return sInstalledSet ? sInstalled : StandInReceivers();
}

void InstallSettingsReceivers(const VSettingsReceivers& inReceivers)
{
	std::lock_guard<std::mutex> lock(sInstalledMutex);
	sInstalled = inReceivers;
	sInstalledSet = true;
}

void ResetSettingsReceivers()
{
	std::lock_guard<std::mutex> lock(sInstalledMutex);
	sInstalledSet = false;
}

sLONG ParseCacheFlushDelay(const VString& inText)
{
	std::string text = inText.ToUTF8();
	bool seconds = !text.empty() && (text.back() == 's' || text.back() == 'S');
	if (seconds)
		text.pop_back();
	// Nine digits at most keep the value within 32 bits. "90s" gives 90000 and "2" gives 120000; a
	// lone "s" is empty by now, so -1.
	if (text.empty() || text.size() > 9)
		return -1;
	sLONG value = 0;
	for (char c : text) {
		if (c < '0' || c > '9')
			return -1;
		value = value * 10 + (c - '0');
	}
	// Multiplied in 64 bits, then capped: "35792" minutes would be 2147520000 ms, past the 32-bit
	// limit.
	sLONG8 ms = sLONG8(value) * (seconds ? 1000 : 60000);
	return ms > 0x7FFFFFFF ? 0x7FFFFFFF : sLONG(ms);
}
