#include "plugins/entry/PluginValueKeeper.h"

#include "values/LanguageConversions.h"

#include <algorithm>

using namespace ulmo;

namespace {

bool SharesStorage(const LanguageValue& inKept, const LanguageValue& inCell)
{
	return LanguageValuesShareStorage(inKept, inCell);
}

bool IsObjectKind(uBYTE inKind)
{
	return inKind == lkObject || inKind == lkCollection;
}

} // namespace

PluginCV_GarbageCollector::~PluginCV_GarbageCollector()
{
	Collect(true);
}

const PluginCV_GarbageCollector::KeptValue* PluginCV_GarbageCollector::FindKeptValue(const VString& inName, int32_t inCallerForm) const
{
	for (auto entry = fKept.rbegin(); entry != fKept.rend(); ++entry)
		if (entry->fCallerForm == inCallerForm && entry->fName.EqualToStringRaw(inName))
			return &*entry;
	return nullptr;
}

void PluginCV_GarbageCollector::KeepValue(const VString& inName, const LanguageValue& inCell, uint8_t inConversionForm, int32_t inCallerForm, bool inTemporary)
{
	if (IsValueKept(inCell))
		return;
	KeptValue& entry = fKept.emplace_back();
	entry.fName = inName;
	entry.fConversionForm = inConversionForm;
	entry.fTemporary = inTemporary;
	entry.fCallerForm = inCallerForm;
	CopyLanguageValue(inCell, entry.fValue);
}

bool PluginCV_GarbageCollector::IsValueKept(const LanguageValue& inCell) const
{
	return std::any_of(fKept.begin(), fKept.end(), [&](const KeptValue& inEntry) { return SharesStorage(inEntry.fValue, inCell); });
}

void PluginCV_GarbageCollector::ForgetValue(const LanguageValue& inCell)
{
	const auto entry = std::find_if(fKept.begin(), fKept.end(), [&](const KeptValue& inEntry) { return SharesStorage(inEntry.fValue, inCell); });
	if (entry != fKept.end())
		fKept.erase(entry);
}

void PluginCV_GarbageCollector::Collect(bool inAll)
{
	const auto freed = std::stable_partition(fKept.begin(), fKept.end(), [&](const KeptValue& inEntry) { return !inAll && !inEntry.fTemporary; });
	for (auto entry = freed; entry != fKept.end(); ++entry)
		FreeKeptValue(entry->fValue, entry->fConversionForm);
	fKept.erase(freed, fKept.end());
}

void FreeKeptValue(LanguageValue& ioCell, uint8_t)
{
	ClearLanguageValue(ioCell);
}

bool IsSameHandedValue(const LanguageValue& inA, const LanguageValue& inB)
{
	if (inA.fKind != inB.fKind)
		return false;
	if (IsTextKind(inA.fKind)) {
		VString a;
		VString b;
		return LanguageValueToString(inA, a) && LanguageValueToString(inB, b) && a.EqualToStringRaw(b);
	}
	if (IsObjectKind(inA.fKind))
		return GetCellReference(inA) == GetCellReference(inB);
	return false;
}
