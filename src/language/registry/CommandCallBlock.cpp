#include "language/registry/CommandCallBlock.h"

#include "language/context/VDBLanguageContext.h"
#include "language/interpreter/calcblock.h"
#include "platform/base/VErrorBase.h"
#include "platform/base/VErrorContext.h"

#include <mutex>

using namespace ulmo;

namespace {

std::mutex sTablesMutex;
LanguageCommandTable sTables[2];

}	// namespace

LanguageCommandTable GetLanguageCommandTable(bool inPreemptive)
{
	std::lock_guard<std::mutex> lock(sTablesMutex);
	return sTables[inPreemptive ? 1 : 0];
}

void SetLanguageCommandTables(const LanguageCommandTable& inCooperative, const LanguageCommandTable& inPreemptive)
{
	std::lock_guard<std::mutex> lock(sTablesMutex);
	sTables[0] = inCooperative;
	sTables[1] = inPreemptive;
}

void RaiseCommandError(int32_t inCode, CommandCallBlock& ioBlock)
{
	VRefPtr<VErrorBase> error(new VErrorBase(MakeVError(MakeOsType("QzRT"), inCode)), false);
	VErrorTaskContext::GetCurrent()->PushError(error.Get());
	VDBLanguageContext* context = ioBlock.frame ? ioBlock.frame->GetLanguageContext() : nullptr;
	if (context)
		SetLanguageErrorCode(context, int16_t(inCode));
}
