/*
 * Carries the resources over in two passes that share one filter. The first walks the old fork in
 * order, lets the filter drop, rewrite or refuse each record, and builds a new big-endian fork.
 * The second swaps the bytes and writes that fork to the store. The same filter object must serve
 * both, since it remembers which layouts it rewrote, and the byte swap and the stored id depend on
 * that.
 */
#include "database/conversion/CopyOldResources.h"
#include "database/opening/VMaintenanceTools.h"

#include "resources/CPseudoResContainer.h"
#include "security/VSecurityConversion.h"

#include <algorithm>
#include <bit>
#include <string>

using namespace ulmo;

bool FilterOldResources(const VOldResourceContainer& inOld, VConversionResourceFilter& ioFilter, MacResourceFork& outNew, VString& outMessage)
{
	outNew = MacResourceFork();
	const MacResourceFork& old = inOld.GetFork();
	for (const MacResourceRecord& record : old.fResources) {
		size_t size = 0;
		const uint8_t* bytes = old.DataOf(record, size);
		// A null pointer from DataOf gives an empty vector, so such a record still goes through
		// the filter.
		std::vector<uint8_t> data(bytes, bytes + (bytes ? size : 0));
		ResType type = record.fType;
		bool goOn = true;
		const bool copied = ioFilter.FilterResource(record.fType, record.fID, false, data, type, goOn);
		if (!goOn) {
			outMessage = VString(("the resource '" + ResourceTypeText(record.fType) + "' " + std::to_string(record.fID) + " cannot be converted").c_str());
			return false;
		}
		if (!copied)
			continue;
		MacResourceRecord converted;
		converted.fType = type;
		converted.fID = record.fID;
		converted.fNamed = record.fNamed;
		converted.fName = record.fName;
		converted.SetData(std::move(data));
		outNew.fResources.push_back(std::move(converted));
	}
	// Runs after the loop because the filter learns of old-layout forms only as their records pass
	// through it.
	ioFilter.WriteOldLayoutFormList(outNew);
	constexpr ResType kHelpType = MakeResType("LiHe");
	bool hasHelp = false;
	for (const MacResourceRecord& record : outNew.fResources)
		hasHelp = hasHelp || (record.fType == kHelpType && record.fID == 0);
	if (!hasHelp)
		SetForkResource(outNew, kHelpType, 0, std::vector<uint8_t>(1, 0));
	return true;
}

namespace {

// The users and groups and the access rights of the old structure (big-endian, a layout the
// filter does not know) rewritten as the security parts and granters.
void ConvertSecurityResource(CPseudoResContainer& ioStore, ResType inType, sLONG inID, std::vector<uint8_t> inData)
{
	if (inType != kSecurityPartType && inType != kOldAccessRightType)
		return;
	if constexpr (std::endian::native == std::endian::little) {
		// inData is a copy, so swapping it leaves the caller's bytes alone. Of an access right
		// only the leading four bytes are reversed: 00 00 00 05 becomes 05 00 00 00, which a
		// little-endian processor reads as 5.
		if (inType == kSecurityPartType)
			(void)SwapOldSecurityData(true, inData.size(), inData.data());
		else if (inData.size() >= 4)
			std::reverse(inData.begin(), inData.begin() + 4);
	}
	(void)ConvertOldSecurityResource(&ioStore, inType, inID, inData);
}

} // namespace

bool StoreConvertedResources(const MacResourceFork& inNew, const VConversionResourceFilter& inFilter, CPseudoResContainer& ioStore, VString& outMessage)
{
	StPseudoResChanges changes(&ioStore);
	for (const MacResourceRecord& record : inNew.fResources) {
		size_t size = 0;
		const uint8_t* bytes = inNew.DataOf(record, size);
		std::vector<uint8_t> data(bytes, bytes + (bytes ? size : 0));
		(void)inFilter.ToProcessorOrder(record.fType, record.fID, data);
		VString name;
		if (record.fNamed)
			(void)name.FromBlock(record.fName.data(), VSize(record.fName.size()), VTC_MacOSAnsi);
		VResourceInfo info(name, VTime());
		if (ioStore.AddResourceData(data.data(), sLONG(data.size()), record.fType, inFilter.StoredID(record.fType, record.fID), &info, nullptr, true) != kPseudoResOK) {
			outMessage = VString(("the resource '" + ResourceTypeText(record.fType) + "' " + std::to_string(record.fID) + " cannot be written").c_str());
			return false;
		}
		ConvertSecurityResource(ioStore, record.fType, inFilter.StoredID(record.fType, record.fID), data);
	}
	(void)FinishOldSecurityConversion(&ioStore);
	// The group's own result counts too: a failure here makes the whole call fail even though each
	// resource was accepted.
	if (changes.End() != kPseudoResOK) {
		outMessage = VString("the converted resources cannot be kept");
		return false;
	}
	return true;
}
