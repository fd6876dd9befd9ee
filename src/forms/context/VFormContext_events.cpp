// The form's and the objects' event methods, run in the context's language context; each run
// makes its event the one the method reads as the current form event.

#include "forms/context/VFormContext.h"

#include "forms/descriptions/FormEvents.h"
#include "forms/records/FormRecords.h"

#include "database/application/VQzDatabase.h"
#include "language/context/VDBLanguageContext.h"

#include <vector>

using namespace ulmo;

namespace {

// The events of the method runs in progress, innermost last, with their language context.
thread_local std::vector<std::pair<VDBLanguageContext*, int32_t>> sRunningEvents;

struct StFormEventScope {
	StFormEventScope(VDBLanguageContext* inContext, int32_t inEvent) { sRunningEvents.emplace_back(inContext, inEvent); }
	~StFormEventScope() { sRunningEvents.pop_back(); }
	StFormEventScope(const StFormEventScope&) = delete;
	StFormEventScope& operator=(const StFormEventScope&) = delete;
};

} // namespace

int32_t GetCurrentFormEvent(VDBLanguageContext* inContext)
{
	VDBLanguageContext* effective = inContext ? inContext->GetEffectiveContext() : nullptr;
	for (auto it = sRunningEvents.rbegin(); it != sRunningEvents.rend(); ++it)
		if (it->first == inContext || (it->first && it->first->GetEffectiveContext() == effective))
			return it->second;
	return 0;
}

int32_t VFormContext::RunMethod(sLONG inMethodID, int32_t inEvent, const VString& inObjectName)
{
	if (!fDatabase || !fLanguageContext || inMethodID == 0)
		return 0;
	sLONG result = 0;
	sWORD error;
	{
		StFormEventScope scope(fLanguageContext, inEvent);
		error = fDatabase->ExecuteFormMethod(fLanguageContext, inMethodID, fTable, &result);
	}
	if (error == -1)
		return 0; // no such method: nothing ran
	fMethodRuns.push_back({ inObjectName, inEvent, int32_t(result) });
	return int32_t(result);
}

int32_t VFormContext::ExecuteFormMethod(int32_t inEvent)
{
	if (fFormMethod == 0 || fMethodsSuspended)
		return 0;
	// A form method runs for no object, even when an object's method led to it.
	if (fLanguageContext)
		fLanguageContext->PushNoObject();
	int32_t result = RunMethod(fFormMethod, inEvent, VString());
	if (fLanguageContext)
		fLanguageContext->PopCurrentObject();
	return result;
}

int32_t VFormContext::CallObjectMethods(int32_t inEvent)
{
	if (fMethodsSuspended)
		return 0;
	for (VFormObject* object : GetCurrentObjects())
		if (int32_t result = object->ExecuteObjectMethod(inEvent))
			return result;
	return 0;
}

int32_t VFormContext::CallObjectMethodsInBand(int32_t inEvent, int32_t inTop, int32_t inBottom)
{
	if (fMethodsSuspended)
		return 0;
	for (VFormObject* object : GetCurrentObjects()) {
		const ObjectDescriptionRecord* record = object->GetRecord();
		if (!record || record->fRect.fBottom < inTop || record->fRect.fTop > inBottom)
			continue;
		if (int32_t result = object->ExecuteObjectMethod(inEvent))
			return result;
	}
	return 0;
}

int32_t VFormContext::CheckBoundVariableChanges(bool& outRan)
{
	// Only the objects that check a bound variable act (the others answer 0): the answer is
	// the last object's.
	outRan = false;
	int32_t answer = 0;
	bool lastIsSubform = false;
	for (VFormObject* object : GetCurrentSubforms(&lastIsSubform)) {
		bool ran = false;
		answer = object->CheckBoundVariableChange(ran);
		outRan = outRan || ran;
	}
	return lastIsSubform ? answer : 0;
}

int32_t VFormContext::NotifyEnclosingSubforms(VFormObject* inSubform)
{
	int32_t answer = 0;
	for (VFormObject* subform = inSubform; subform;) {
		bool ran = false;
		const int32_t result = subform->CheckDataChange(ran);
		if (answer == 0)
			answer = result;
		if (!ran)
			break;
		VFormContext* context = subform->GetContext();
		subform = context ? context->GetEnclosingObject() : nullptr;
	}
	return answer;
}

int32_t VFormContext::CallFormEventMethods(int32_t inEvent)
{
	FormHeaderRecord* form = GetFormHeader(fForm);
	if (fMethodsSuspended || !form || fObjects.empty() || !IsEventInSet(form->fEvents, inEvent))
		return 0;
	int32_t result = 0;
	for (VFormObject* object : GetAllObjects()) {
		result = object->ExecuteObjectMethod(inEvent);
		if (result != 0)
			break;
	}
	if (result == 0)
		result = ExecuteFormMethod(inEvent);
	return result;
}
