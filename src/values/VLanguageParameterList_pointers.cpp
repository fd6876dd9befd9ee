/*
 * Sends a call's parameters together with what their pointers designate, and rebuilds them on the
 * receiving side. A pointer to a variable travels under a name made of p and the parameter's
 * number, followed by the variable's value; the receiver stores that value under the same name and
 * makes a pointer to it. The writing and reading loops have to agree on the order of the bytes.
 * Values that come back under those names are assigned through the pointers still held in the
 * list. Two more methods do the same replacement in memory, first without a frame and then with
 * one.
 */
#include "values/VLanguageParameterList.h"

#include "values/VQzPointer.h"
#include "values/HandleStream.h"
#include "values/LanguageValueBinary.h"
#include "values/LanguageValueHooks.h"
#include "platform/base/VErrorContext.h"
#include "platform/base/VStream.h"
#include "runtime/text/MacText.h"

#include <cstdio>
#include <cstring>
#include <vector>

using namespace ulmo;

namespace {

// The scope kind of the pointers the writer makes (process variables on the other side).
constexpr uBYTE kSentPointerScope = 0;
constexpr int32_t kTakeOverValue = 2;
constexpr int32_t kAssignConverting = 6;

// "p" and the number as a Pascal string.
void MakeParameterName(int32_t inNumber, uBYTE outName[16])
{
	// The longest text is p-2147483648, 12 characters and the closing zero, so 16 bytes hold it.
	// For 12 the result is a length of 3, then p, 1 and 2.
	char text[16];
	int length = std::snprintf(text, sizeof(text), "p%d", int(inNumber));
	outName[0] = uBYTE(length);
	std::memcpy(outName + 1, text, size_t(length));
}

// The number of a name "p" followed by decimal digits only; 0 for any other name.
int32_t ParameterNumberOf(const uBYTE* inName)
{
	if (inName[0] < 2 || inName[0] > 11 || inName[1] != 'p')
		return 0;
	// Ten digits can reach 9999999999, past 32 bits, so the sum is kept in 64 bits and its range
	// is tested at the end: p12 gives 12, while p0 and p2147483648 give 0.
	int64_t n = 0;
	for (int i = 2; i <= inName[0]; ++i) {
		if (inName[i] < '0' || inName[i] > '9')
			return 0;
		n = n * 10 + (inName[i] - '0');
	}
	return n > 0 && n <= std::numeric_limits<int32_t>::max() ? int32_t(n) : 0;
}

// The pointer a parameter cell holds (one reference for the caller), or null.
VQzPointer* RetainCellPointer(const LanguageValue& inCell)
{
	if (inCell.fKind == lkPointer) {
		auto* pointer = static_cast<VQzPointer*>(GetCellReference(inCell));
		// The cell keeps its own reference, so one is added for the caller; the record case below
		// makes a new pointer instead. Either way the caller has one to release.
		if (pointer)
			pointer->Retain();
		return pointer;
	}
	if (inCell.fKind == lkPointerRecord) {
		MemHandle record = GetCellHandle(inCell, kReferenceOffset);
		// A record smaller than the 42 bytes of a descriptor gives null, as a missing one does.
		return (record && GetMemHandleSize(record) >= kPointerRecordSize) ? MakePointerToVariable(*record) : nullptr;
	}
	return nullptr;
}

int16_t AppendSentPointer(HandleStream& ioStream, int32_t inNumber)
{
	uBYTE name[16];
	MakeParameterName(inNumber, name);
	AppendHandleStreamByte(ioStream, lkPointer);
	AppendHandleStreamByte(ioStream, 1);
	AppendHandleStreamLong(ioStream, -1);
	AppendHandleStreamLong(ioStream, -1);
	// Counts the bytes that follow: the scope byte, the name's length byte and the name, so p12
	// gives 3 + 2 = 5.
	AppendHandleStreamLong(ioStream, name[0] + 2);
	AppendHandleStreamByte(ioStream, kSentPointerScope);
	return AppendHandleStreamPString(ioStream, name);
}

// On success the caller owns the handle and must dispose of it. It stays null on an error and for
// a count of 0, so callers test both before they use the bytes.
VError ReadLengthAndBlock(VStream& ioStream, sLONG* outCount, MemHandle* outBytes)
{
	*outBytes = nullptr;
	sLONG length = 0;
	ioStream.GetLong(*outCount);
	ioStream.GetLong(length);
	if (ioStream.GetLastError() != VE_OK || *outCount == 0)
		return ioStream.GetLastError();
	// The length is checked before anything is allocated: 4000 with 12 bytes left is refused. A
	// negative available count can't be compared, so only the sign checks apply then.
	sLONG8 available = ioStream.GetAvailableBytes();
	if (*outCount < 0 || length < 0 || (available >= 0 && length > available))
		return vThrowError(VE_VALUE_CANNOT_BE_SERIALIZED);
	MemHandle h = NewMemHandle(length);
	if (!h || LastMemError != 0) {
		DisposeMemHandle(h);
		return ioStream.SetError(VE_MEMORY_FULL);
	}
	if (length > 0 && ioStream.GetData(*h, VSize(length)) != VE_OK) {
		DisposeMemHandle(h);
		return ioStream.GetLastError();
	}
	*outBytes = h;
	return VE_OK;
}

} // namespace

VError VLanguageParameterList::WriteWithPointersToStream(VStream& ioStream, VDBLanguageContext* inContext) const
{
	// An empty list is two zeros; ReadLengthAndBlock takes both before it stops at a count of 0.
	if (fCount == 0) {
		ioStream.PutLong(0);
		return ioStream.PutLong(0);
	}
	ILanguageValueContexts& contexts = GetLanguageValueContexts();
	// The block is built in memory because its length is written ahead of it. An error in the loop
	// therefore leaves ioStream without a partial list.
	CBufferTemp buffer(ioStream.NeedSwap());
	HandleStream& out = buffer.Stream();
	// Slot N holds the variable parameter N points to when it is the first to point to it.
	std::vector<VRefPtr<VQzPointer>> slots(static_cast<size_t>(fCount));
	int16_t err = 0;
	// Cell 0 is not written, though fCount counts it: with fCount 4, cells 1 to 3 are sent.
	for (int32_t n = 1; n < fCount && err == 0; ++n) {
		const LanguageValue& cell = *GetCell(n);
		const bool isPointer = cell.fKind == lkPointer || cell.fKind == lkPointerRecord;
		VRefPtr<VQzPointer> pointer(RetainCellPointer(cell), false);
		if (!isPointer) {
			err = WriteValueToBlob(out, cell, inContext);
			continue;
		}
		if (pointer && !pointer->IsField()) {
			// Looks for an earlier parameter that points to the same variable, so that both still
			// share one variable after the transfer. For pointers to a, b and a, the third is sent
			// as p1 with no value.
			int32_t first = 0;
			for (int32_t m = 1; m < n && first == 0; ++m)
				if (slots[size_t(m)] && ArePointersEqual(inContext, slots[size_t(m)].Get(), pointer.Get()))
					first = m;
			if (first != 0) {
				err = AppendSentPointer(out, first);
				if (err == 0)
					err = AppendHandleStreamByte(out, lkUndefined);
				continue;
			}
			uBYTE name[256];
			CopyStringToPascal(pointer->GetName(), name, 256);
			StLanguageValue value;
			if (contexts.GetVariableByName(inContext, pointer->GetScope(), name, *value)) {
				// The slot is filled only once the variable was found, so a later duplicate can't
				// refer to a name that was not sent.
				slots[size_t(n)] = pointer;
				err = AppendSentPointer(out, n);
				if (err == 0)
					err = WriteValueToBlob(out, *value, inContext);
				continue;
			}
		}
		// A field, or a variable that cannot be resolved here: as it is, with no value.
		err = WriteValueToBlob(out, cell, inContext);
		if (err == 0)
			err = AppendHandleStreamByte(out, lkUndefined);
	}
	if (err != 0)
		return vThrowError(VE_VALUE_CANNOT_BE_SERIALIZED);
	const int32_t length = GetHandleStreamLength(out);
	ioStream.PutLong(fCount);
	ioStream.PutLong(length);
	return length > 0 ? ioStream.PutData(*out.fHandle, VSize(length)) : ioStream.GetLastError();
}

VError VLanguageParameterList::ReadWithPointersFromStream(VStream& ioStream, const VCollator* inCollator, VQzVariables* inVariables, void* inFrame)
{
	// The list is emptied first and filled only by the final swap, so it stays empty after an
	// error or a count of 0. Values already stored in inVariables are not taken back on a failure.
	Clear();
	ILanguageValueContexts& contexts = GetLanguageValueContexts();
	sLONG count = 0;
	MemHandle bytes = nullptr;
	if (VError err = ReadLengthAndBlock(ioStream, &count, &bytes); err != VE_OK || count == 0)
		return err;
	// Every parameter takes at least its kind byte.
	if (int64_t(count) - 1 > GetMemHandleSize(bytes)) {
		DisposeMemHandle(bytes);
		return vThrowError(VE_VALUE_CANNOT_BE_SERIALIZED);
	}
	VLanguageParameterList read(count, lkUndefined);
	if (read.GetCount() != count) {
		DisposeMemHandle(bytes);
		return VE_MEMORY_FULL;
	}
	HandleStream in;
	// From here the block is released through DisposeHandleStream, which is why the loop leaves by
	// break and does not return.
	InitInputHandleStream(in, ioStream.NeedSwap(), bytes);
	std::vector<bool> sent(static_cast<size_t>(count), false);
	bool failed = false;
	for (int32_t n = 1; n < count && !failed; ++n) {
		LanguageValue& cell = *read.GetCell(n);
		if (ReadValueFromBlob(in, cell, nullptr) != kBlobOK) {
			failed = true;
			break;
		}
		if (cell.fKind != lkPointer && cell.fKind != lkPointerRecord)
			continue;
		// A value follows each pointer, if only an undefined one. It has to be read for field
		// pointers too, or the next parameter would start at the wrong byte.
		StLanguageValue following;
		if (ReadValueFromBlob(in, *following, nullptr) != kBlobOK) {
			failed = true;
			break;
		}
		VRefPtr<VQzPointer> pointer(RetainCellPointer(cell), false);
		if (!pointer || pointer->IsField())
			continue;
		// Only the pointers the writer makes: scope 0, named after this parameter (with its
		// value) or after an earlier one that came with its value (without one).
		uBYTE name[256];
		CopyStringToPascal(pointer->GetName(), name, 256);
		const int32_t number = ParameterNumberOf(name);
		const bool withValue = following->fKind != lkUndefined;
		// For n = 3, p3 passes only with a value, p1 only without one and once sent[1] is set, and
		// p4 fails.
		if (cell.fKind != lkPointer || pointer->GetScope() != kSentPointerScope || number < 1 || number > n
			|| (number == n) != withValue || (number < n && !sent[size_t(number)])) {
			failed = true;
			break;
		}
		if (withValue) {
			if (contexts.SetVariableValue(inVariables, inCollator, name, *following, kTakeOverValue) != 0) {
				failed = true;
				break;
			}
			sent[size_t(n)] = true;
		}
		VQzPointer* local = MakeVariablePointerInFrame(kSentPointerScope, name, -1, -1, inFrame);
		if (!local) {
			failed = true;
			break;
		}
		// The cell still holds the pointer that was read, so it is cleared before the local one
		// goes in.
		ClearLanguageValue(cell);
		cell.fKind = lkPointer;
		SetCellReference(cell, local);
	}
	DisposeHandleStream(in);
	if (failed)
		return vThrowError(VE_VALUE_CANNOT_BE_SERIALIZED);
	Swap(read);
	return VE_OK;
}

VError VLanguageParameterList::ReadVariablesFromStream(VStream& ioStream, VDBLanguageContext* inContext)
{
	ILanguageValueContexts& contexts = GetLanguageValueContexts();
	sLONG count = 0;
	MemHandle bytes = nullptr;
	if (VError err = ReadLengthAndBlock(ioStream, &count, &bytes); err != VE_OK || count == 0)
		return err;
	HandleStream in;
	InitInputHandleStream(in, ioStream.NeedSwap(), bytes);
	VError result = VE_OK;
	// Here the count is the number of name and value pairs, so the loop starts at 0, unlike the
	// parameter loops.
	for (sLONG i = 0; i < count; ++i) {
		uBYTE name[256];
		StLanguageValue value;
		if (ReadHandleStreamPString(in, name) != 0 || ReadValueFromBlob(in, *value, inContext) != kBlobOK) {
			result = vThrowError(VE_VALUE_CANNOT_BE_SERIALIZED);
			break;
		}
		// With fCount 4 only p1 to p3 match a cell. Other names are passed over without an error,
		// after their value has been read to keep the stream in step.
		const int32_t number = ParameterNumberOf(name);
		if (number <= 0 || number >= fCount)
			continue;
		VRefPtr<VQzPointer> pointer(RetainCellPointer(*GetCell(number)), false);
		if (!pointer || pointer->IsField())
			continue;
		// The value goes to the variable the pointer names: p2 is assigned to total when parameter
		// 2 points to total.
		uBYTE target[256];
		CopyStringToPascal(pointer->GetName(), target, 256);
		contexts.SetVariableByName(inContext, pointer->GetScope(), target, *value, kAssignConverting);
	}
	DisposeHandleStream(in);
	return result;
}

// Returns false at the first variable that can't be read or stored, with the parameters before it
// already replaced. The new pointers are made with a null frame; RebindPointerParameters makes
// them again with a real one.
bool VLanguageParameterList::LocalizePointerParameters(VQzVariables* inVariables, const VCollator* inCollator, VDBLanguageContext* inContext)
{
	ILanguageValueContexts& contexts = GetLanguageValueContexts();
	std::vector<VRefPtr<VQzPointer>> slots(static_cast<size_t>(std::max(fCount, 0)));
	for (int32_t n = 1; n < fCount; ++n) {
		VRefPtr<VQzPointer> pointer(RetainCellPointer(*GetCell(n)), false);
		if (!pointer || pointer->IsField())
			continue;
		int32_t first = 0;
		for (int32_t m = 1; m < n && first == 0; ++m)
			if (slots[size_t(m)] && ArePointersEqual(inContext, slots[size_t(m)].Get(), pointer.Get()))
				first = m;
		uBYTE name[16];
		if (first == 0) {
			uBYTE source[256];
			CopyStringToPascal(pointer->GetName(), source, 256);
			StLanguageValue value;
			MakeParameterName(n, name);
			if (!contexts.GetVariableByName(inContext, pointer->GetScope(), source, *value)
				|| contexts.SetVariableValue(inVariables, inCollator, name, *value, kTakeOverValue) != 0)
				return false;
			// The first pointer is kept because SetValue below replaces its cell, and later
			// parameters must be compared with what was pointed to before.
			slots[size_t(n)] = pointer;
		} else
			MakeParameterName(first, name);
		VQzPointer* local = MakeVariablePointerInFrame(kSentPointerScope, name, -1, -1, nullptr);
		if (!local)
			return false;
		LanguageValue cell;
		std::memset(&cell, 0, sizeof(cell));
		cell.fKind = lkPointer;
		SetCellReference(cell, local);
		SetValue(n, cell);
	}
	return true;
}

void VLanguageParameterList::RebindPointerParameters(void* inFrame)
{
	for (int32_t n = 1; n < fCount; ++n) {
		LanguageValue& cell = *GetCell(n);
		// No reference is added for this pointer, so the Release below gives up the cell's own.
		auto* pointer = cell.fKind == lkPointer ? static_cast<VQzPointer*>(GetCellReference(cell)) : nullptr;
		if (!pointer || pointer->IsField() || pointer->GetScope() != kSentPointerScope)
			continue;
		uBYTE name[256];
		CopyStringToPascal(pointer->GetName(), name, 256);
		// The old pointer is released only once the new one exists; if none can be made, the cell
		// keeps the old one.
		if (VQzPointer* rebound = MakeVariablePointerInFrame(kSentPointerScope, name, -1, -1, inFrame)) {
			pointer->Release();
			SetCellReference(cell, rebound);
		}
	}
}
