/*
 * Keeps maintenance log entries in memory and reports the duplicate resources of a container
 * through them. The check tells the container which types to renumber, lets it do the fixing, then
 * writes one entry for each pair it hands back. Whether the container is read-only decides between
 * errors with a false result and mere warnings.
 */
#include "database/opening/VMaintenanceTools.h"

#include "resources/CPseudoResDBQz.h"

#include <cstdio>
#include <set>

using namespace ulmo;

namespace {

constexpr sLONG kMaintenanceList = 8011;
constexpr sLONG kDuplicateInReadOnly = 29;
constexpr sLONG kDuplicateRenumbered = 30;
constexpr sLONG kDuplicateDeleted = 31;

// Method and form records: a second copy of one is stale, never worth keeping.
constexpr uLONG kDroppedTypes[] = { MakeOsType("CCQz"), MakeOsType("FOQz") };

bool IsDropped(uLONG inType)
{
	for (uLONG type : kDroppedTypes)
		if (type == inType)
			return true;
	return false;
}

} // namespace

void VMaintenanceLog::WriteErrorEntry(sLONG inList, sLONG inItem, const VString& inName, const VString& inName2)
{
	fEntries.push_back({ true, inList, inItem, inName.ToUTF8(), inName2.ToUTF8() });
}

void VMaintenanceLog::WriteWarningEntry(sLONG inList, sLONG inItem, const VString& inName, const VString& inName2)
{
	fEntries.push_back({ false, inList, inItem, inName.ToUTF8(), inName2.ToUTF8() });
}

std::string VMaintenanceLog::Text() const
{
	std::string text;
	for (const Entry& entry : fEntries)
		text += std::string(entry.fError ? "error " : "warning ") + std::to_string(entry.fList) + "/" + std::to_string(entry.fItem) + " " + entry.fName + " " + entry.fName2 + "\n";
	return text;
}

std::string ResourceTypeText(uLONG inType)
{
	// High byte first: 0x44425374 reads "DBSt", while 0x00000041 holds zero bytes and is printed
	// as hexadecimal.
	char chars[4] = { char(inType >> 24), char(inType >> 16), char(inType >> 8), char(inType) };
	for (char c : chars)
		if (c == 0) {
			char hex[16];
			std::snprintf(hex, sizeof(hex), "0x%08X", unsigned(inType));
			return hex;
		}
	return std::string(chars, 4);
}

bool CheckDuplicateResources(CPseudoResDBQz* ioContainer, IMaintenanceTools& ioTools)
{
	// Without a container the answer is false and no entry is written.
	if (!ioContainer)
		return false;
	std::set<ResType> renumber;
	// Types count from 1. Leaving a type out of the set is what tells the container not to
	// renumber it.
	for (sLONG n = 1, count = ioContainer->CountTypes(); n <= count; ++n) {
		ResType type = ioContainer->GetIndType(n);
		if (!IsDropped(type))
			renumber.insert(type);
	}
	std::vector<std::pair<ResType, sLONG>> pairs;
	ioContainer->FixDuplicateResources(renumber, pairs);
	bool readOnly = ioContainer->IsReadOnly();
	bool result = true;
	for (const auto& [type, id] : pairs) {
		VString name(ResourceTypeText(type).c_str());
		VString name2(std::to_string(id).c_str());
		if (readOnly) {
			ioTools.WriteErrorEntry(kMaintenanceList, kDuplicateInReadOnly, name, name2);
			result = false;
		} else {
			// Warnings leave the result true: a "CCQz" pair is logged as 8011/31, a "DBSt" pair as
			// 8011/30.
			ioTools.WriteWarningEntry(kMaintenanceList, IsDropped(type) ? kDuplicateDeleted : kDuplicateRenumbered, name, name2);
		}
	}
	return result;
}
