#include "plugins/host/VPlugInNotifierList.h"

#include "plugins/host/VApplicationPlugins.h"

#include "database/access/VDBTableContext.h"
#include "language/context/VDBLanguageContext.h"
#include "language/datasources/VDataSource_variable.h"
#include "language/objects/VQzVariables.h"
#include "runtime/ProcessNumbers.h"
#include "values/tokens/TokenFormat.h"

#include <algorithm>

using namespace ulmo;

bool PlugInNotifier::IsOwnProcessRunning() const { return CurrentProcessNumber.load() == fProcess; }

void PlugInStampNotifier::Check(std::vector<int32_t>& ioCodes)
{
	uint32_t stamp = 0;
	if (ReadStamp(stamp) && stamp != fStamp) {
		fStamp = stamp;
		ioCodes.push_back(GetCode());
	}
}

bool PlugInStampNotifier::Refresh()
{
	uint32_t stamp = 0;
	if (!ReadStamp(stamp))
		return false;
	fStamp = stamp;
	return true;
}

// --- Fields and selections: their first stamp is read whatever process runs.

PlugInFieldChangeNotifier::PlugInFieldChangeNotifier(int32_t inCode, int32_t inProcess, VDBTableContext* inTable, int16_t inField)
	: PlugInStampNotifier(inCode, inProcess)
	, fTable(inTable)
	, fField(inField)
{
	SetStamp(inTable ? inTable->GetFieldStamp(inField) : 0);
}

bool PlugInFieldChangeNotifier::ReadStamp(uint32_t& outStamp) const
{
	if (!fTable || !IsOwnProcessRunning())
		return false;
	outStamp = fTable->GetFieldStamp(fField);
	return true;
}

PlugInSelChangeNotifier::PlugInSelChangeNotifier(int32_t inCode, int32_t inProcess, VDBTableContext* inTable)
	: PlugInStampNotifier(inCode, inProcess)
	, fTable(inTable)
{
	SetStamp(inTable ? inTable->GetSelectionStamp() : 0);
}

bool PlugInSelChangeNotifier::ReadStamp(uint32_t& outStamp) const
{
	if (!fTable || !IsOwnProcessRunning())
		return false;
	outStamp = fTable->GetSelectionStamp();
	return true;
}

// --- Variables

namespace {

VDataSource* NewNamedVariable(VDBLanguageContext* inContext, const VString& inName, bool inInterprocess)
{
	if (!inContext || inName.IsEmpty())
		return nullptr;
	uBYTE pascal[256] = {};
	StringToPascalUTF8(inName, pascal);
	return new VDataSource_variable(inContext, inInterprocess ? kInterprocessScope : kProcessScope, pascal, 0);
}

} // namespace

PlugInVarChangeNotifier::PlugInVarChangeNotifier(int32_t inCode, int32_t inProcess, VDBLanguageContext* inContext, const VString& inName, bool inInterprocess)
	: PlugInStampNotifier(inCode, inProcess)
	, fVariable(NewNamedVariable(inContext, inName, inInterprocess), false)
{
	SetStamp(fVariable ? fVariable->GetStamp() : 0);
}

bool PlugInVarChangeNotifier::ReadStamp(uint32_t& outStamp) const
{
	// A variable not found reads 0: nothing is seen.
	outStamp = fVariable ? fVariable->GetStamp() : 0;
	return outStamp != 0;
}

// --- The list

void VPlugInNotifierList::RemoveNotifiers(int32_t inCode)
{
	std::erase_if(fNotifiers, [inCode](const std::unique_ptr<PlugInNotifier>& inNotifier) { return inNotifier->GetCode() == inCode; });
}

bool VPlugInNotifierList::RefreshNotifiers(int32_t inCode)
{
	bool result = false;
	for (const std::unique_ptr<PlugInNotifier>& notifier : fNotifiers)
		if (notifier->GetCode() == inCode)
			result = notifier->Refresh();
	return result;
}

namespace {

struct NotifyCall {
	QzAreaNotifyProc fRoutine;
	int32_t fAreaReference;
	const int32_t* fCodes;
	int32_t fCount;
};

// Runs under the plug-in's crash guard: the routine's faults stop the plug-in, not the program.
void NotifyThunk(int32_t, void* ioParameters, intptr_t*, int32_t*)
{
	const auto& call = *static_cast<const NotifyCall*>(ioParameters);
	call.fRoutine(call.fAreaReference, call.fCodes, call.fCount);
}

} // namespace

std::vector<int32_t> VPlugInNotifierList::CheckAndNotify(VDBLanguageContext* inOwner, int32_t inAreaReference)
{
	std::vector<int32_t> codes;
	for (const std::unique_ptr<PlugInNotifier>& notifier : fNotifiers)
		notifier->Check(codes);
	VQzPluginList* list = GetApplicationPluginList();
	if (codes.empty() || !fRoutine || !list)
		return codes;
	NotifyCall call{ fRoutine, inAreaReference, codes.data(), int32_t(codes.size()) };
	(void)list->CallPluginFunction(fPluginNumber, inOwner, reinterpret_cast<const void*>(fRoutine), &NotifyThunk, &call);
	return codes;
}

void VPlugInNotifierList::CheckArea(VDBLanguageContext* inOwner, VFormObject* inObject)
{
	auto* area = dynamic_cast<VFormObject_Plugin*>(inObject);
	if (auto* list = area ? dynamic_cast<VPlugInNotifierList*>(area->GetAttachment()) : nullptr)
		(void)list->CheckAndNotify(inOwner, area->GetAreaReference());
}
