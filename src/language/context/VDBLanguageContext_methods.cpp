#include "language/context/VDBLanguageContext.h"

#include "database/application/VQzDatabase.h"
#include "database/application/ServerRequests.h"
#include "database/application/VCodeDescriptor.h"
#include "language/context/VDBLanguageRoot.h"
#include "language/context/VDBLanguageRoot_compiled.h"
#include "database/application/VMethodInfo_resource.h"
#include "language/interpreter/calcblock.h"
#include "language/registry/CommandCallBlock.h"
#include "values/LanguageValue.h"
#include "values/VLanguageParameterList.h"
#include "runtime/errors/ErrorRaisers.h"
#include "platform/base/VStream.h"

#include <algorithm>

using namespace ulmo;

// --- Base behaviour of the kinds

bool IsEmptyPointerRecord(const uint8_t* inRecord)
{
	if (!inRecord)
		return true;
	if (inRecord[0] != 0)
		return inRecord[2] == 0;
	return inRecord[2] == 0 && inRecord[3] == 0 && inRecord[4] == 0 && inRecord[5] == 0;
}

int32_t VDBLanguageContext::DeclareVariable(uint8_t, const uint8_t*, uint8_t, int32_t)
{
	return -1;
}

VQzPointer* VDBLanguageContext::MakeVariablePointer(uint8_t, const uint8_t*, int32_t, int32_t)
{
	return nullptr;
}

bool VDBLanguageContext::GetPointerVariableName(const uint8_t*, uint8_t* outScope, uint8_t* outName, size_t inBufferSize, int32_t* outIndex)
{
	if (outScope)
		*outScope = 0;
	if (outName && inBufferSize)
		outName[0] = 0;
	if (outIndex)
		*outIndex = 0;
	return false;
}

void VDBLanguageContext::ClearProcessVariable(int32_t inFormNumber)
{
	VDBLanguageContext* interpreted = Effective()->GetInterpretedContext();
	if (interpreted && interpreted != this)
		interpreted->ClearProcessVariable(inFormNumber);
}

bool VDBLanguageContext::GetCurrentMethodRef(int32_t* outReference)
{
	if (outReference)
		*outReference = 0;
	return false;
}

VCodeDescriptor* VDBLanguageContext::GetCurrentMethodDescriptor(int32_t*)
{
	return nullptr;
}

// --- Running methods

int16_t VDBLanguageContext::ExecuteMethodByName(const VString& inName, int32_t inParameterCount, LanguageValue** inParameters, VDBQzTableProxy* inDefaultTable, void* inHostData, int16_t inTableNumber, int32_t inCallerValue)
{
	VQzDatabase* database = GetDatabase();
	VRefPtr<VMethodInfo_resource> method(database ? database->FindMethodByName(inName) : nullptr, false);
	if (!method && database) {
		// A name no project method has may be one of the database's internal commands
		// ("$GENERATE STRUCTURE FROM DATA", "C_LOGIN"): it runs with the parameters as given.
		if (VQzDatabase::InternalCommandHandler handler = database->FindInternalCommand(inName))
			return RunInternalCommand(handler, inParameterCount, inParameters, inHostData);
	}
	if (!method) {
		// The error names the method no one can find.
		ThrowLanguageErrorWithText(this, kMessageMethodNotRun, kErrorNoMethod, inName);
		return kErrorNoMethod;
	}
	return ExecuteMethodByRef(method.Get(), inParameterCount, inParameters, inDefaultTable, inHostData, inTableNumber, inCallerValue);
}

int16_t VDBLanguageContext::RunInternalCommand(void (*inHandler)(CommandCallBlock&), int32_t inParameterCount, LanguageValue** inParameters, void* inHostData)
{
	// The cells' handle holds the result first, then the parameters.
	LanguageValue* cells = inParameters ? reinterpret_cast<LanguageValue*>(*inParameters) : nullptr;
	int32_t count = cells ? std::max(inParameterCount, 0) : 0;
	std::vector<LanguageValue*> params;
	for (int32_t n = 1; n <= count; ++n)
		params.push_back(&cells[n]);
	LanguageValue result;
	result.fKind = lkUndefined;
	result.fMode = 0;
	calcblock frame(this, inHostData);
	calcblock* previous = SwapCurrentFrame(&frame);
	CommandCallBlock block;
	block.result = cells ? &cells[0] : &result;
	block.frame = &frame;
	block.params = params.empty() ? nullptr : params.data();
	block.count = count;
	inHandler(block);
	SwapCurrentFrame(previous);
	ClearLanguageValue(result);
	int16_t code = GetLanguageErrorCode();
	return code != 0 ? code : CheckErrorsAfterCommand(false);
}

int16_t VDBLanguageContext::RunMethodOnServer(int32_t inMethodID, int32_t inParameterCount, LanguageValue** inParameters)
{
	// The caller's cells, as frames hold them: a handle of contiguous cells, the result first.
	// They are copied into one list for the stream; a short handle lends only what it holds.
	int32_t cells = inParameterCount < 0 ? 1 : inParameterCount + 1;
	VLanguageParameterList list(cells, lkUndefined);
	if (list.GetCount() != cells)
		return kErrorMemoryFull;
	MemHandle handle = reinterpret_cast<MemHandle>(inParameters);
	LanguageValue* callerCells = handle && *handle ? reinterpret_cast<LanguageValue*>(*handle) : nullptr;
	int32_t callerCount = callerCells ? std::min<int32_t>(cells, GetMemHandleSize(handle) / int32_t(sizeof(LanguageValue))) : 0;
	for (int32_t i = 0; i < callerCount; ++i)
		AssignLanguageValue(callerCells[i], *list.GetCell(i));

	VString component;
	if (VQzDatabase* database = GetDatabase())
		database->GetComponentName(component);
	VRefPtr<VQzRequest> request(MakeProcessServerRequest(this, kRequestExecuteMethod), false);
	if (!request)
		return kErrorUnavailable;
	VStream* output = request->GetOutputStream();
	// A request that could not be written whole is not sent: the server would run the method
	// with what it misreads.
	VError err = component.WriteToStream(output);
	if (err == VE_OK)
		err = output->PutLong(inMethodID);
	if (err == VE_OK)
		err = list.WriteWithPointersToStream(*output, WrapperOrSelf());
	if (err != VE_OK)
		return err == VE_MEMORY_FULL ? kErrorMemoryFull : kErrorOtherFailure;
	request->Send();
	int16_t code = request->GetErrorCode();
	if (code == 0) {
		// Results and changed parameters reach the caller; a pointer parameter's variable
		// takes the value the run left in the variable it pointed to there.
		VStream* reply = request->GetReplyStream();
		VLanguageParameterList returned(0, lkUndefined);
		if (reply && returned.ReadFromStream(*reply) == VE_OK) {
			for (int32_t i = 0; i < callerCount && i < returned.GetCount(); ++i) {
				const LanguageValue& sent = *list.GetCell(i);
				if (sent.fKind == lkPointer || sent.fKind == lkPointerRecord)
					continue;
				ClearLanguageValue(callerCells[i]);
				AssignLanguageValue(*returned.GetCell(i), callerCells[i]);
			}
			(void)list.ReadVariablesFromStream(*reply, WrapperOrSelf());
		}
	}
	return code;
}
