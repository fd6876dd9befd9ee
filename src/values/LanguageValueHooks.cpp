/*
 * Routes questions about variables and methods to the implementation held in two service slots,
 * and supplies fallback answers for a program that has installed none. Callers enter through the
 * free functions at the end, which fetch the implementation on each call and keep no copy of it.
 * The fallback name block is a scope byte, a length byte and the characters; its encoder and
 * decoder must keep agreeing on that layout.
 */
#include "values/LanguageValueHooks.h"

#include "values/VQzPointer.h"
#include "runtime/errors/LanguageErrors.h"
#include "runtime/errors/VErrorQz.h"
#include "runtime/text/MacText.h"

#include <cstring>

using namespace ulmo;

QZ_DEFINE_SERVICE_SLOT(ILanguageValueContexts, VNoValueContexts, LanguageValueContextsSlot);

QZ_DEFINE_SERVICE_SLOT(ILanguageMethodDatabases, VNoMethodDatabases, LanguageMethodDatabasesSlot);

ErrorOr<void> VNoMethodDatabases::ExecuteDatabaseMethod(VQzDatabase*, VDBLanguageContext*, uint16_t, int32_t, MemHandle)
{
	return VFailure(MakeLanguageError(kErrorUnavailable));
}

ErrorOr<void> VNoMethodDatabases::ExecuteMethodByRef(VDBLanguageContext*, IRefCountable*, int32_t, MemHandle, int32_t)
{
	return VFailure(MakeLanguageError(kErrorUnavailable));
}

// The name "ab" gives four bytes: scope, 2, a, b. The longest Pascal name, 255 characters, needs
// 257 bytes, well within kVariableNameBlockSize. A null or empty name fails with length 0 and
// leaves the buffer untouched.
bool VNoValueContexts::EncodeVariableName(VDBLanguageContext*, uBYTE inScope, const uBYTE* inPascalName, bool, uBYTE* outBuffer, int32_t* outLength)
{
	*outLength = 0;
	if (!inPascalName || inPascalName[0] == 0)
		return false;
	outBuffer[0] = inScope;
	std::memcpy(outBuffer + 1, inPascalName, size_t(inPascalName[0]) + 1);
	*outLength = inPascalName[0] + 2;
	return true;
}

// With inCount 4 a length byte of 2 is accepted and 3 is refused, as only two bytes follow the
// first two. On failure outScope is not written, so callers must test the result before using it.
bool VNoValueContexts::DecodeVariableName(VDBLanguageContext*, const uBYTE* inBytes, int32_t inCount, bool, int32_t* outConsumed, uBYTE* outScope, uBYTE outPascalName[256])
{
	*outConsumed = 0;
	outPascalName[0] = 0;
	// Scope byte, length byte and at least one character; the name must lie inside the block.
	if (inCount < 3 || inBytes[1] == 0 || inBytes[1] > inCount - 2)
		return false;
	*outScope = inBytes[0];
	std::memcpy(outPascalName, inBytes + 1, size_t(inBytes[1]) + 1);
	*outConsumed = inBytes[1] + 2;
	return true;
}

// The frame is ignored: the pointer carries scope, name and indexes only. Null means there was no
// name.
VQzPointer* VNoValueContexts::MakeVariablePointer(uBYTE inScope, const uBYTE* inPascalName, int32_t inIndex1, int32_t inIndex2, void*)
{
	if (!inPascalName || inPascalName[0] == 0)
		return nullptr;
	VString name;
	CopyMacTextToString(inPascalName + 1, inPascalName[0], name);
	return VQzPointer::MakeVariable(inScope, name, inIndex1, inIndex2);
}

bool EncodeVariableNameBlock(VDBLanguageContext* inContext, uBYTE inScope, const uBYTE* inPascalName, bool inSwap, uBYTE* outBuffer, int32_t* outLength)
{
	*outLength = 0;
	// Without a context the block has its plain form, whatever is installed.
	if (!inContext)
		return VNoValueContexts().EncodeVariableName(nullptr, inScope, inPascalName, inSwap, outBuffer, outLength);
	return GetLanguageValueContexts().EncodeVariableName(inContext, inScope, inPascalName, inSwap, outBuffer, outLength);
}

bool DecodeVariableNameBlock(VDBLanguageContext* inContext, const uBYTE* inBytes, int32_t inCount, bool inSwap, int32_t* outConsumed, uBYTE* outScope, uBYTE outPascalName[256])
{
	*outConsumed = 0;
	// The name and the consumed count are reset before the call, so both are defined whatever the
	// implementation does on failure.
	outPascalName[0] = 0;
	if (!inContext)
		return VNoValueContexts().DecodeVariableName(nullptr, inBytes, inCount, inSwap, outConsumed, outScope, outPascalName);
	return GetLanguageValueContexts().DecodeVariableName(inContext, inBytes, inCount, inSwap, outConsumed, outScope, outPascalName);
}

// Unlike the name blocks, a null context is passed on to the installed implementation here.
bool ContextWritesLocalDates(VDBLanguageContext* inContext)
{
	return GetLanguageValueContexts().WritesLocalDates(inContext);
}

bool ContextWritesMillisecondTimes(VDBLanguageContext* inContext)
{
	return GetLanguageValueContexts().WritesMillisecondTimes(inContext);
}

VQzDatabase* GetHostDatabaseForMethods()
{
	return GetLanguageMethodDatabases().GetHostDatabase();
}

VQzPointer* MakeVariablePointerInFrame(uBYTE inScope, const uBYTE* inPascalName, int32_t inIndex1, int32_t inIndex2, void* inFrame)
{
	return GetLanguageValueContexts().MakeVariablePointer(inScope, inPascalName, inIndex1, inIndex2, inFrame);
}
