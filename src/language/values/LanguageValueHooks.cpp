#include "language/values/LanguageValueHooks.h"

#include "database/application/VQzDatabase.h"
#include "language/objects/VQzPointer.h"
#include "runtime/text/MacText.h"

#include <cstring>

using namespace ulmo;

namespace {

LanguageValueHooks sHooks;

}	// namespace

LanguageValueHooks& GetLanguageValueHooks()
{
	return sHooks;
}

void ResetLanguageValueHooks()
{
	sHooks = LanguageValueHooks();
}

bool EncodeVariableNameBlock(VDBLanguageContext* inContext, uBYTE inScope, const uBYTE* inPascalName, bool inSwap, uBYTE* outBuffer, int32_t* outLength)
{
	*outLength = 0;
	if (inContext && sHooks.EncodeVariableName)
		return sHooks.EncodeVariableName(inContext, inScope, inPascalName, inSwap, outBuffer, outLength);
	if (!inPascalName || inPascalName[0] == 0)
		return false;
	outBuffer[0] = inScope;
	std::memcpy(outBuffer + 1, inPascalName, size_t(inPascalName[0]) + 1);
	*outLength = inPascalName[0] + 2;
	return true;
}

bool DecodeVariableNameBlock(VDBLanguageContext* inContext, const uBYTE* inBytes, int32_t inCount, bool inSwap, int32_t* outConsumed, uBYTE* outScope, uBYTE outPascalName[256])
{
	*outConsumed = 0;
	outPascalName[0] = 0;
	if (inContext && sHooks.DecodeVariableName)
		return sHooks.DecodeVariableName(inContext, inBytes, inCount, inSwap, outConsumed, outScope, outPascalName);
	// Scope byte, length byte and at least one character; the name must lie inside the block.
	if (inCount < 3 || inBytes[1] == 0 || inBytes[1] > inCount - 2)
		return false;
	*outScope = inBytes[0];
	std::memcpy(outPascalName, inBytes + 1, size_t(inBytes[1]) + 1);
	*outConsumed = inBytes[1] + 2;
	return true;
}

bool ContextWritesLocalDates(VDBLanguageContext* inContext)
{
	return sHooks.WritesLocalDates && sHooks.WritesLocalDates(inContext);
}

bool ContextWritesMillisecondTimes(VDBLanguageContext* inContext)
{
	return sHooks.WritesMillisecondTimes && sHooks.WritesMillisecondTimes(inContext);
}

VQzDatabase* GetHostDatabaseForMethods()
{
	return sHooks.GetHostDatabase ? sHooks.GetHostDatabase() : VQzDatabase::GetHostDatabase();
}

VQzPointer* MakeVariablePointerInFrame(uBYTE inScope, const uBYTE* inPascalName, int32_t inIndex1, int32_t inIndex2, void* inFrame)
{
	if (sHooks.MakeVariablePointer)
		return sHooks.MakeVariablePointer(inScope, inPascalName, inIndex1, inIndex2, inFrame);
	if (!inPascalName || inPascalName[0] == 0)
		return nullptr;
	VString name;
	CopyMacTextToString(inPascalName + 1, inPascalName[0], name);
	return VQzPointer::MakeVariable(inScope, name, inIndex1, inIndex2);
}
