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

// --- Fields

PlugInFieldChangeNotifier::PlugInFieldChangeNotifier(int32_t inCode, int32_t inProcess, VDBTableContext* inTable, int16_t inField)
	: PlugInNotifier(inCode, inProcess)
	, fTable(inTable)
	, fField(inField)
	, fStamp(inTable ? inTable->GetFieldStamp(inField) : 0)
{
}

void PlugInFieldChangeNotifier::Check(std::vector<int32_t>& ioCodes)
{
	if (!fTable || !IsOwnProcessRunning())
		return;
	const uint32_t stamp = fTable->GetFieldStamp(fField);
	if (stamp != fStamp) {
		fStamp = stamp;
		ioCodes.push_back(GetCode());
	}
}

bool PlugInFieldChangeNotifier::Refresh()
{
	if (!fTable || !IsOwnProcessRunning())
		return false;
	fStamp = fTable->GetFieldStamp(fField);
	return true;
}

// --- Selections

PlugInSelChangeNotifier::PlugInSelChangeNotifier(int32_t inCode, int32_t inProcess, VDBTableContext* inTable)
	: PlugInNotifier(inCode, inProcess)
	, fTable(inTable)
	, fStamp(inTable ? inTable->GetSelectionStamp() : 0)
{
}

void PlugInSelChangeNotifier::Check(std::vector<int32_t>& ioCodes)
{
	if (!fTable || !IsOwnProcessRunning())
		return;
	const uint32_t stamp = fTable->GetSelectionStamp();
	if (stamp != fStamp) {
		fStamp = stamp;
		ioCodes.push_back(GetCode());
	}
}

bool PlugInSelChangeNotifier::Refresh()
{
	if (!fTable || !IsOwnProcessRunning())
		return false;
	fStamp = fTable->GetSelectionStamp();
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
	: PlugInNotifier(inCode, inProcess)
	, fVariable(NewNamedVariable(inContext, inName, inInterprocess), false)
	, fStamp(fVariable ? fVariable->GetStamp() : 0)
{
}

void PlugInVarChangeNotifier::Check(std::vector<int32_t>& ioCodes)
{
	// A variable not found reads 0: nothing is reported and the last counter stays.
	const uint32_t stamp = fVariable ? fVariable->GetStamp() : 0;
	if (stamp != 0 && stamp != fStamp) {
		fStamp = stamp;
		ioCodes.push_back(GetCode());
	}
}

bool PlugInVarChangeNotifier::Refresh()
{
	const uint32_t stamp = fVariable ? fVariable->GetStamp() : 0;
	if (stamp == 0)
		return false;
	fStamp = stamp;
	return true;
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
