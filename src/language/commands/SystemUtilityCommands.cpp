// Small commands about the machine and its texts: tick counters (459, 458), message digests
// (1147), Mac and Windows character sets (463, 464), the user's interface language (1381), an
// allocation timing test (1579) and the single-window switch that no longer does anything
// (1505).

#include "language/commands/SystemCommands.h"

#include "runtime/text/MacWindowsText.h"

#include "language/datasources/VDataSource.h"
#include "language/registry/LanguageCatalog.h"
#include "language/registry/ParameterGetters.h"
#include "language/registry/ResultSetters.h"
#include "values/LanguageArray.h"
#include "platform/base/VChecksum.h"
#include "platform/base/VIntlMgr.h"
#include "platform/base/VJSONObject.h"
#include "platform/base/VSystem.h"
#include "platform/base/VTextConverters.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace ulmo;

namespace {

// Digest codes of 1147; 2 would be the stored form of a password.
constexpr int32_t kDigestMD5 = 0;
constexpr int32_t kDigestSHA1 = 1;
constexpr int32_t kDigestPassword = 2;
constexpr int32_t kDigestSHA256 = 3;
constexpr int32_t kDigestSHA512 = 4;

// What 1579 may take in all, its table of blocks included.
constexpr int64_t kMaxTestAllocationBytes = int64_t(1) << 30;

// Leaves outKind untouched when it returns false. Code 2 falls into the default branch with the
// unknown codes, so the caller has to look at the code itself to tell the two refusals apart.
bool GetDigestKind(int32_t inCode, EChecksumKind& outKind)
{
	switch (inCode) {
		case kDigestMD5: outKind = eChecksumMD5; return true;
		case kDigestSHA1: outKind = eChecksumSHA1; return true;
		case kDigestSHA256: outKind = eChecksumSHA256; return true;
		case kDigestSHA512: outKind = eChecksumSHA512; return true;
		default: return false;
	}
}

void SystemTickCount(CommandCallBlock& ioBlock)
{
	// The counter is narrowed to a signed 32-bit value, so a count of 2147483648 comes out as
	// -2147483648.
	SetResultLong(ioBlock, int32_t(VSystem::GetTickCount()));
}

void SystemCurrentTicks(CommandCallBlock& ioBlock)
{
	SetResultLong(ioBlock, int32_t(VSystem::GetCurrentTicks()));
}

// Code 2 is refused for texts as for BLOBs: it would hand out the unsalted digest that stands
// for a stored password, which no method should be able to compute.
void DigestGenerate(CommandCallBlock& ioBlock)
{
	// An empty result goes in first, so each early return below leaves an empty text as the
	// result, whatever error is pending or reported.
	SetResultString(ioBlock, VString());
	int32_t code = GetParamLong(ioBlock, 2);
	if (HasPendingLanguageError(ioBlock))
		return;
	StParamValue value(ioBlock, 1);
	if (value.GetReadResult() != kDsOK) {
		ReportDataSourceError(ioBlock.frame, value.GetReadResult(), lkUnicodeText);
		return;
	}
	EChecksumKind kind;
	if (!GetDigestKind(code, kind)) {
		ReportDataSourceError(ioBlock.frame, code == kDigestPassword ? kDsWrongKind : kDsBadArgument, lkUnicodeText);
		return;
	}
	VString hexa;
	const LanguageValue& cell = value.Get();
	// A BLOB is digested over its raw bytes, any other value over the UTF-8 form of its text. A
	// BLOB therefore matches a text when it holds exactly that text's UTF-8 bytes.
	if (cell.fKind == lkBlob) {
		MemHandle handle = GetCellHandle(cell, kBlobHandleOffset);
		int32_t size = GetMemHandleSize(handle);
		hexa.FromUTF8(GetChecksumHexa(kind, size > 0 ? *handle : nullptr, size_t(size > 0 ? size : 0)));
	} else {
		VString text;
		if (!GetParamString(ioBlock, 1, text) || HasPendingLanguageError(ioBlock))
			return;
		std::string bytes = text.ToUTF8();
		hexa.FromUTF8(GetChecksumHexa(kind, bytes.data(), bytes.size()));
	}
	SetResultString(ioBlock, hexa);
}

// 463 and 464: in Unicode mode texts have no character set to convert.
void ConvertMacWindowsText(CommandCallBlock& ioBlock)
{
	// Both commands share this body and the command number alone picks the direction: 463 converts
	// from Mac to Windows, 464 back.
	const bool macToWindows = ioBlock.commandNumber == 463;
	if (IsCommandUnicodeMode(ioBlock)) {
		VString text;
		GetParamString(ioBlock, 1, text);
		SetResultString(ioBlock, text);
		return;
	}
	MemHandle input = GetParamTextHandle(ioBlock, 1);
	const int32_t size = GetMemHandleSize(input);
	const uBYTE* bytes = input ? reinterpret_cast<const uBYTE*>(*input) : nullptr;
	// The bytes point into the input handle, so the conversion has to finish before the handle is
	// disposed of; the converted string holds its own storage and outlives it.
	std::string converted = ConvertMacWindowsBytes(bytes, size, macToWindows, kMaxMacTextBytes);
	if (input)
		DisposeMemHandle(input);
	if (converted.size() > kMaxMacTextBytes)
		converted.resize(kMaxMacTextBytes);
	MemHandle result = NewMemHandle(int32_t(converted.size()));
	if (!result) {
		ReportDataSourceError(ioBlock.frame, kDsNoMemory, lkTextHandle);
		return;
	}
	if (!converted.empty())
		std::memcpy(*result, converted.data(), converted.size());
	SetResultTextHandle(ioBlock, result, true);
}

void UserInterfaceLanguages(CommandCallBlock& ioBlock)
{
	VString code;
	// When the system's dialect yields no language code, en-US stands in, so the array gets
	// exactly one element either way.
	if (!VIntlMgr::GetRFC3066BisLanguageCodeWithDialectCode(VIntlMgr::GetSystemUIDialectCode(), code))
		code = VString("en-US");
	SetParamTextArray(ioBlock, 1, { code });
}

void TestMemoryAllocation(CommandCallBlock& ioBlock)
{
	int32_t count = GetParamLong(ioBlock, 1);
	int32_t size = GetParamLong(ioBlock, 2);
	if (HasPendingLanguageError(ioBlock))
		return;
	if (count <= 0 || size <= 0) {
		SetResultObject(ioBlock, nullptr);
		return;
	}
	// Each block counts together with its pointer in the table. With 8-byte pointers, 1048576
	// blocks of 1016 bytes come to exactly 2^30 and pass, while one block more is refused. The
	// product is taken in 64 bits because two large 32-bit factors would overflow before the
	// comparison.
	if (int64_t(count) * (int64_t(size) + int64_t(sizeof(void*))) > kMaxTestAllocationBytes) {
		ReportDataSourceError(ioBlock.frame, kDsOutOfRange, lkLongInteger);
		SetResultObject(ioBlock, nullptr);
		return;
	}
	std::vector<void*> blocks;
	uLONG start = VSystem::GetTickCount();
	// Reserving up front keeps push_back from growing the table inside the loop. The clock is
	// already running, so the reservation counts towards allocationTime.
	blocks.reserve(size_t(count));
	int32_t stoppedAt = 0;
	for (int32_t i = 0; i < count; ++i) {
		void* block = std::malloc(size_t(size));
		if (!block) {
			// The failed attempt is counted from 1: a failure at i = 4 gives 5, with 4 blocks held
			// and freed below. A value of 0 means that no allocation failed, and the property is
			// then left out.
			stoppedAt = i + 1;
			break;
		}
		blocks.push_back(block);
	}
	uLONG allocated = VSystem::GetTickCount();
	for (void* block : blocks)
		std::free(block);
	uLONG freed = VSystem::GetTickCount();
	VRefPtr<VJSONObject> result(new VJSONObject, false);
	// This is the requested count, even when the loop stopped early.
	result->SetPropertyAsLong(VString("nbAllocs"), count);
	result->SetPropertyAsLong(VString("sizePerAlloc"), size);
	result->SetPropertyAsLong(VString("allocationTime"), sLONG(allocated - start));
	result->SetPropertyAsLong(VString("deAllocationTime"), sLONG(freed - allocated));
	result->SetPropertyAsLong(VString("totalTime"), sLONG(freed - start));
	if (stoppedAt > 0)
		result->SetPropertyAsLong(VString("stoppedAt"), stoppedAt);
	SetResultObject(ioBlock, result.Get());
}

void EnableSingleWindowInterface(CommandCallBlock& ioBlock)
{
	// The argument is read and its value dropped, so the result is 0 whatever was passed.
	GetParamLong(ioBlock, 1);
	SetResultLong(ioBlock, 0);
}

const CommandRow kSystemUtilityRows[] = {
	{ 459, SystemTickCount, kCommandPreemptive | kCommandSideEffectFree },
	{ 458, SystemCurrentTicks, kCommandPreemptive | kCommandSideEffectFree },
	{ 1147, DigestGenerate, kCommandPreemptive },
	{ 463, ConvertMacWindowsText, kCommandSideEffectFree },
	{ 464, ConvertMacWindowsText, kCommandSideEffectFree },
	{ 1381, UserInterfaceLanguages, 0 },
	{ 1579, TestMemoryAllocation, 0 },
	{ 1505, EnableSingleWindowInterface, 0 },
};

} // namespace

QZ_REGISTER_COMMAND_ROWS(SystemUtilityCommands, kSystemUtilityRows);
