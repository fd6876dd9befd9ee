#include "language/interpreter/VDBLanguageContext_interpreted.h"

#include "database/application/VCodeDescriptor.h"
#include "database/application/VMethodInfo_resource.h"
#include "database/application/VQzDatabase.h"
#include "language/context/RunFrameSwap.h"
#include "language/interpreter/MethodExecState.h"
#include "language/interpreter/calcblock.h"
#include "language/objects/VQzVariables.h"
#include "platform/base/VStream.h"
#include "platform/base/VString.h"
#include "runtime/errors/LanguageErrors.h"
#include "runtime/text/MacText.h"
#include "values/LanguageValue.h"
#include "values/VQzPointer.h"
#include "values/VLanguageParameterList.h"

using namespace ulmo;

namespace {

constexpr int16_t kNothingRun = -1;

} // namespace

int16_t VDBLanguageContext_interpreted::ExecuteServerRequest(VStream& ioRequest, VStream& ioReply)
{
	VString databaseName;
	sLONG methodID = 0;
	if (databaseName.ReadFromStream(&ioRequest) != VE_OK || ioRequest.GetLong(methodID) != VE_OK)
		return kNothingRun;
	// The served database itself: its components' methods do not run for a client.
	VQzDatabase* database = GetDatabase();
	VString served;
	if (database)
		database->GetComponentName(served);
	if (!database || !served.EqualToString(databaseName, true))
		return kNothingRun;
	VRefPtr<VMethodInfo_resource> method(database->GetMethodInfo(methodID), false);
	if (!method)
		return kNothingRun;
	// A peer chooses the method: only one marked to run on the server that its user may run.
	if (!method->IsRunOnServer() || !method->UserMayAccess())
		return kErrorMethodAccessDenied;

	VDBLanguageContext* wrapper = GetWrapper() ? GetWrapper() : this;
	VRefPtr<VQzVariables> locals(new VQzVariables(GetLanguageRoot() && GetLanguageRoot()->IsUnicodeMode()), false);
	calcblock frame(wrapper, nullptr);
	MethodExecState state;
	state.InitFromFrame(frame);
	state.fContext = this;
	state.fLocals = locals.Get();
	state.fInterpreted = this;
	// The run's own entry holds the locals its pointer parameters name.
	VRefPtr<VCodeDescriptor> descriptor(new VExecuteOnServerDesc(database), false);
	VRefPtr<AStack> stack = fStack;
	AStackEntry& entry = stack->PushEntry();
	entry.fState = &state;
	entry.fSerial = NextExecutionStackSerial();
	entry.fLocals = locals.Get();
	entry.fDescriptor = descriptor.Get();
	RunFrameSwap swap;
	EnterRunFrame(&frame, swap);
	VLanguageParameterList parameters(0, lkUndefined);
	int16_t code = kNothingRun;
	bool read = parameters.ReadWithPointersFromStream(ioRequest, GetCollator(), locals.Get(), &frame) == VE_OK && parameters.GetCount() > 0;
	// A pointer parameter reaches the run's own variable "p" + N from the method it is passed
	// to: it is bound to this entry, whose locals hold it.
	for (int32_t n = 1; read && n < parameters.GetCount(); ++n) {
		LanguageValue& cell = *parameters.GetCell(n);
		auto* pointer = cell.fKind == lkPointer ? static_cast<VQzPointer*>(GetCellReference(cell)) : nullptr;
		if (!pointer || pointer->IsField() || pointer->GetScope() != kPointerLocal)
			continue;
		uBYTE name[256];
		CopyStringToPascal(pointer->GetName(), name, 256);
		VQzPointer* bound = MakeBoundVariablePointer(kPointerLocal, name, -1, -1, entry.fSerial);
		if (!bound) {
			read = false;
			break;
		}
		ClearLanguageValue(cell);
		cell.fKind = lkPointer;
		SetCellReference(cell, bound);
	}
	if (read) {
		code = wrapper->ExecuteMethodByRef(method.Get(), parameters.GetCount() - 1, reinterpret_cast<LanguageValue**>(parameters.GetCells()), nullptr, nullptr, 0, 0);
		wrapper->ShowPendingDebugger();
	}
	LeaveRunFrame(swap);
	stack->Pop();
	if (code != 0)
		return code;
	if (parameters.WriteToStream(ioReply) != VE_OK || locals->WriteToStream(ioReply, wrapper) != VE_OK)
		return kNothingRun;
	return 0;
}
