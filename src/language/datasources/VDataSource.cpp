/*
 * Carries typed reads and writes of language values over two virtual calls, GetValue and SetValue,
 * with a value cell between them. A typed read has the source fill a temporary cell, checks or
 * converts its kind, and copies or retains the result for the caller. A typed write builds a cell
 * and passes it on, mostly through WriteOwnCell, whose kHandOver bit gives the contents to the
 * target. The setters for objects, collections and pointers clear that bit because they only lend
 * a reference. Success must be 0, since many callers test the result as a condition.
 */
#include "language/datasources/VDataSource.h"
#include "language/datasources/VDataSource_ds.h"
#include "language/datasources/VDataSource_element.h"
#include "language/context/VDBLanguageContext.h"
#include "language/registry/ParameterGetters.h"

#include "values/LanguageArray.h"
#include "values/LanguageConversions.h"
#include "values/LanguageValueJSON.h"
#include "platform/base/VJSONArray.h"
#include "platform/base/VJSONObject.h"
#include "platform/base/VJSONValue.h"
#include "platform/base/VTime.h"
#include "platform/base/VValue.h"
#include "platform/paint/VPicture.h"
#include "runtime/text/MacText.h"

#include "values/VQzPointer.h"

#include <algorithm>
#include <cstring>
#include <new>

using namespace ulmo;

namespace {

// Sets only the kind and mode. The payload bytes keep whatever they held, so the caller fills in
// what the kind needs before the cell is written. It serves dates, pictures, references and text
// as well as numbers.
void SetNumberCell(LanguageValue& outCell, uBYTE inKind)
{
	outCell.fKind = inKind;
	outCell.fMode = 0;
}

// JSON kinds chosen for an untyped target, in the order they are tested.
uBYTE KindOfJSONValue(const VJSONValue& inValue)
{
	if (inValue.IsNumber())
		return lkReal;
	if (inValue.IsBool())
		return lkBoolean;
	if (inValue.IsDate())
		return lkDate;
	if (inValue.IsObject())
		return lkObject;
	if (inValue.IsArray())
		return lkCollection;
	if (inValue.IsNull())
		return lkNull;
	if (inValue.IsUndefined())
		return lkUndefined;
	// A value that met none of the tests above, such as a string, becomes Unicode text.
	return lkUnicodeText;
}

// Tells whether a JSON value requested as one kind may go into a target whose kind is fixed. Kinds
// within the text group, or within the numeric group, stand in for each other; the rest must match
// exactly. SetJSONValue then converts into the held kind, not the requested one.
bool KindsCompatible(uBYTE inTarget, uBYTE inHeld)
{
	if (IsTextKind(inTarget))
		return IsTextKind(inHeld);
	if (IsNumericKind(inTarget))
		return IsNumericKind(inHeld);
	return inTarget == inHeld;
}

} // namespace

uBYTE GetCellKindAndLength(const LanguageValue& inCell, int16_t* outLength)
{
	int32_t length = 0;
	uBYTE kind = GetValueKindAndMaxLength(inCell, &length);
	// Only fixed-length text reports a declared length; other kinds answer 0 whatever
	// GetValueKindAndMaxLength put in the local.
	if (outLength)
		*outLength = inCell.fKind == lkFixedPascalText ? int16_t(length) : 0;
	return kind;
}

// --- Primitives

int32_t VDataSource::GetValue(LanguageValue& outCell)
{
	// The cell is marked empty so that the caller's clean-up finds nothing to free in it.
	outCell.fKind = lkUndefined;
	return kDsNoValue;
}

int32_t VDataSource::SetValue(LanguageValue& ioCell, int32_t inMode)
{
	// With kHandOver the caller has given up the contents and will not free them, so a refused
	// write has to. Without this, SetString on such a source would lose the storage of its text.
	if (inMode & kHandOver)
		ClearLanguageValue(ioCell);
	return kDsNotWritable;
}

uBYTE VDataSource::GetKind(int16_t* outLength)
{
	// The base learns the kind by reading the whole value and dropping it, which may mean copying
	// a large one. VDataSource_cell overrides this to look at its cell directly.
	StLanguageValue cell;
	if (GetValue(cell.Get()) != kDsOK) {
		if (outLength)
			*outLength = 0;
		return lkUndefined;
	}
	return GetCellKindAndLength(cell.Get(), outLength);
}

// --- Reads

int32_t VDataSource::GetLong(int32_t& outValue)
{
	outValue = 0;
	StLanguageValue cell;
	if (int32_t result = GetValue(cell.Get()))
		return result;
	return LanguageValueToLong(cell.Get(), &outValue, IsLenient()) ? kDsOK : kDsWrongKind;
}

int32_t VDataSource::GetLong8(int64_t& outValue)
{
	outValue = 0;
	StLanguageValue cell;
	if (int32_t result = GetValue(cell.Get()))
		return result;
	return LanguageValueToInt64(cell.Get(), &outValue, IsLenient()) ? kDsOK : kDsWrongKind;
}

int32_t VDataSource::GetWord(int16_t& outValue)
{
	// GetLong's result is cut to 16 bits without a range test: 40000 (0x9C40) comes out as -25536
	// and 65536 as 0, both with kDsOK.
	int32_t value = 0;
	int32_t result = GetLong(value);
	outValue = int16_t(uint16_t(uint32_t(value) & 0xFFFFu));
	return result;
}

int32_t VDataSource::GetReal(double& outValue)
{
	outValue = 0;
	StLanguageValue cell;
	if (int32_t result = GetValue(cell.Get()))
		return result;
	// This kind is taken straight from the payload as a double; it bypasses LanguageValueToReal
	// and the lenient setting.
	if (cell->fKind == lkReservedReal) {
		outValue = CellGet<double>(&cell.Get(), kValueOffset);
		return kDsOK;
	}
	return LanguageValueToReal(cell.Get(), &outValue, IsLenient()) ? kDsOK : kDsWrongKind;
}

int32_t VDataSource::GetBoolean(bool& outValue)
{
	outValue = false;
	StLanguageValue cell;
	if (int32_t result = GetValue(cell.Get()))
		return result;
	return LanguageValueToBoolean(cell.Get(), &outValue, IsLenient()) ? kDsOK : kDsWrongKind;
}

int32_t VDataSource::GetString(VString& outText)
{
	StLanguageValue cell;
	if (int32_t result = GetValue(cell.Get()))
		return result;
	if (!IsTextKind(cell->fKind)) {
		outText.Clear();
		return kDsWrongKind;
	}
	return LanguageValueToString(cell.Get(), outText) ? kDsOK : kDsNoMemory;
}

int32_t VDataSource::GetDateFields(DateFields& outDate)
{
	outDate = DateFields();
	StLanguageValue cell;
	if (int32_t result = GetValueOfKind(cell.Get(), lkDate))
		return result;
	outDate.fDay = CellGet<int16_t>(&cell.Get(), kDateDayOffset);
	outDate.fMonth = CellGet<int16_t>(&cell.Get(), kDateMonthOffset);
	outDate.fYear = CellGet<int16_t>(&cell.Get(), kDateYearOffset);
	return kDsOK;
}

int32_t VDataSource::GetDate(VTime& outTime)
{
	DateFields date;
	int32_t result = GetDateFields(date);
	if (result != kDsOK) {
		outTime.Clear();
		return result;
	}
	// A default DateFields is the empty date and gives a cleared VTime instead of going through
	// FromUTCTime. SetDate does the reverse and writes default fields for a null time.
	if (date == DateFields())
		outTime.Clear();
	else
		outTime.FromUTCTime(date.fYear, date.fMonth, date.fDay);
	return kDsOK;
}

int32_t VDataSource::GetTime(int32_t& outSeconds)
{
	outSeconds = 0;
	StLanguageValue cell;
	if (int32_t result = GetValueOfKind(cell.Get(), lkTime))
		return result;
	outSeconds = CellGet<int32_t>(&cell.Get(), kValueOffset);
	return kDsOK;
}

int32_t VDataSource::GetValueOfKind(LanguageValue& outCell, uBYTE inKind)
{
	if (int32_t result = GetValue(outCell))
		return result;
	// On a mismatch the value read stays in the cell, so the caller has to clear the cell on this
	// path too.
	return outCell.fKind == inKind ? kDsOK : kDsWrongKind;
}

int32_t VDataSource::GetMacPicture(MemHandle& outHandle)
{
	outHandle = nullptr;
	StLanguageValue cell;
	if (int32_t result = GetValueOfKind(cell.Get(), lkPicture))
		return result;
	auto* picture = static_cast<const VPicture*>(GetCellPointer(cell.Get()));
	// A composed picture has no data of its own to hand over: no handle.
	if (!picture || !picture->GetData() || picture->GetDataSize() == 0)
		return kDsOK;
	outHandle = picture->GetPicHandle(false);
	return outHandle ? kDsOK : kDsNoMemory;
}

int32_t VDataSource::GetPicture(VPicture& outPicture)
{
	StLanguageValue cell;
	if (int32_t result = GetValueOfKind(cell.Get(), lkPicture))
		return result;
	if (auto* picture = static_cast<const VPicture*>(GetCellPointer(cell.Get())))
		outPicture.FromVPicture_Retain(*picture);
	return kDsOK;
}

int32_t VDataSource::GetJSONValue(VJSONValue& outValue)
{
	StLanguageValue cell;
	int32_t result = GetValue(cell.Get());
	if (result == kDsOK)
		result = LanguageValueToJSON(cell.Get(), outValue, GetJSONConversionOptions(fFlags));
	// A failed read and a failed conversion both end here, so a partly converted value is not left
	// in the output.
	if (result != kDsOK)
		outValue.SetUndefined();
	return result;
}

int32_t VDataSource::GetVValue(VValueSingle*& outValue, bool& outOwned)
{
	outValue = nullptr;
	outOwned = false;
	StLanguageValue cell;
	if (int32_t result = GetValue(cell.Get()))
		return result;
	int32_t result = MakeVValueFromLanguageValue(cell.Get(), &outValue);
	// The conversion may have set outValue before failing; it is deleted and nulled here so that
	// the caller is left with nothing to own.
	if (result != kDsOK) {
		delete outValue;
		outValue = nullptr;
		return result;
	}
	outOwned = true;
	return kDsOK;
}

int32_t VDataSource::GetVValueCopy(VValueSingle*& outValue)
{
	bool owned = false;
	int32_t result = GetVValue(outValue, owned);
	if (result != kDsOK)
		return result;
	if (!outValue)
		return kDsConversionFailed;
	// An override of GetVValue may lend a value it keeps, with owned false. That one is cloned and
	// the lent value is not deleted. The base version hands over a new value, so no clone is
	// needed for it.
	if (!owned) {
		auto* copy = dynamic_cast<VValueSingle*>(outValue->Clone());
		outValue = copy;
		if (!copy)
			return kDsNoMemory;
	}
	return kDsOK;
}

int32_t VDataSource::GetDataLength(int32_t& outLength, bool inCharacters)
{
	outLength = 0;
	StLanguageValue cell;
	if (int32_t result = GetValue(cell.Get()))
		return result;
	if (!IsTextKind(cell->fKind))
		return kDsWrongKind;
	int32_t length = 0;
	// Measured into a local so that outLength stays 0 when GetTextLength fails.
	int32_t result = GetTextLength(cell.Get(), &length, inCharacters);
	if (result != kDsOK)
		return result;
	outLength = length;
	return kDsOK;
}

int32_t VDataSource::Clear()
{
	int16_t length = 0;
	uBYTE kind = GetKind(&length);
	LanguageValue cell;
	if (kind == lkTwoDimArray) {
		// The kind alone does not describe a two-dimensional array: the empty one must have rows
		// of the same kind, so the value is read to find it out.
		StLanguageValue held;
		if (int32_t result = GetValue(held.Get()))
			return result;
		if (held->fKind != lkTwoDimArray || GetLanguageArraySize(held.Get()) <= 0)
			return kDsOK;
		// The rows keep the kind (and text width) of row 0 of the array's storage.
		LanguageValue row;
		// The row is a bitwise copy of a cell that still belongs to the array in held. It is only
		// inspected and must not be cleared, or its contents would be freed twice.
		std::memcpy(&row, GetArrayElementAddress(held.Get(), 0), kArrayRowSize);
		int32_t width = 0;
		uBYTE rowKind = GetValueKindAndMaxLength(row, &width);
		// The width counts only for rows of fixed-length text: rows declared 20 wide give a new
		// array with width 20, while other row kinds pass 0.
		if (int32_t result = NewTwoDimArrayValue(cell, rowKind, rowKind == lkFixedTextArray ? width : 0))
			return result;
	} else if (int32_t result = InitLanguageValue(kind, length, cell)) {
		return result;
	}
	// This cell is a plain LanguageValue that nothing here frees, so kHandOver is what gives its
	// new contents an owner.
	return SetValue(cell, int32_t(kNotify | kHandOver));
}

int32_t VDataSource::GetBlobSize(int32_t& outSize)
{
	outSize = 0;
	StLanguageValue cell;
	if (int32_t result = GetValueOfKind(cell.Get(), lkBlob))
		return result;
	outSize = GetMemHandleSize(GetCellHandle(cell.Get(), kBlobHandleOffset));
	return kDsOK;
}

int32_t VDataSource::GetBlobHandle(MemHandle& outHandle)
{
	outHandle = nullptr;
	StLanguageValue cell;
	if (int32_t result = GetValueOfKind(cell.Get(), lkBlob))
		return result;
	MemHandle handle = GetCellHandle(cell.Get(), kBlobHandleOffset);
	if (!handle || GetMemHandleSize(handle) <= 0)
		return kDsOK;
	// The handle in the cell goes away with the cell on return, so the caller gets a copy and owns
	// it.
	return CopyMemHandle(handle, &outHandle) ? kDsOK : kDsNoMemory;
}

bool VDataSource::IsTwoDimensionalArray()
{
	return GetKind(nullptr) == lkTwoDimArray;
}

int32_t VDataSource::GetBlobIntoBuffer(VMemoryBuffer<>& outBuffer)
{
	StLanguageValue cell;
	if (int32_t result = GetValue(cell.Get())) {
		outBuffer.Clear();
		return result;
	}
	if (cell->fKind != lkBlob) {
		outBuffer.Clear();
		return kDsWrongKind;
	}
	MemHandle handle = GetCellHandle(cell.Get(), kBlobHandleOffset);
	int32_t size = GetMemHandleSize(handle);
	if (size <= 0) {
		outBuffer.Clear();
		return kDsOK;
	}
	// Emptied first, so that a longer earlier content leaves no tail behind the bytes put at
	// offset 0.
	outBuffer.SetDataSize(0);
	return outBuffer.PutData(0, *handle, VSize(size)) ? kDsOK : kDsNoMemory;
}

int32_t VDataSource::GetCollection(VJSONArray*& outCollection)
{
	outCollection = nullptr;
	StLanguageValue cell;
	if (int32_t result = GetValueOfKind(cell.Get(), lkCollection))
		return result;
	// The cell's own reference is dropped when the cell is cleared on return. The extra retain
	// keeps the collection alive for the caller, who must release it; GetObjectValue works the
	// same way.
	outCollection = static_cast<VJSONArray*>(RetainRefCountable(GetCellReference(cell.Get())));
	return kDsOK;
}

int32_t VDataSource::GetObjectValue(VJSONObject*& outObject)
{
	outObject = nullptr;
	StLanguageValue cell;
	if (int32_t result = GetValueOfKind(cell.Get(), lkObject))
		return result;
	outObject = static_cast<VJSONObject*>(RetainRefCountable(GetCellReference(cell.Get())));
	return kDsOK;
}

int32_t VDataSource::GetPascalString(uBYTE* outPascal, int32_t inMaxLength)
{
	outPascal[0] = 0;
	VString text;
	int32_t result = GetString(text);
	// The size passed includes the length byte, so outPascal needs room for inMaxLength + 1 bytes.
	// A limit of 31 passes 32; 300 is clamped to 255 and passes 256; a negative limit passes 1,
	// which leaves room for the length byte alone.
	if (result == kDsOK)
		CopyStringToPascal(text, outPascal, std::clamp(inMaxLength, 0, 255) + 1);
	return result;
}

int32_t VDataSource::GetTextHandle(MemHandle& outHandle)
{
	outHandle = nullptr;
	StLanguageValue cell;
	if (int32_t result = GetValue(cell.Get()))
		return result;
	if (!IsTextKind(cell->fKind) || !LanguageValueToTextHandle(cell.Get(), &outHandle))
		return kDsWrongKind;
	return kDsOK;
}

int32_t VDataSource::GetPointerValue(VQzPointer*& ioSlot)
{
	// The old pointer is released before the read, so on entry the slot must be null or hold a
	// counted reference. If the read fails, the slot stays null.
	if (ioSlot) {
		ioSlot->Release();
		ioSlot = nullptr;
	}
	StLanguageValue cell;
	if (int32_t result = GetValue(cell.Get()))
		return result;
	return LanguageValueToPointer(cell.Get(), &ioSlot) ? kDsOK : kDsWrongKind;
}

// --- Writes

int32_t VDataSource::SetLong(int32_t inValue)
{
	LanguageValue cell;
	SetNumberCell(cell, lkLongInteger);
	CellSet<int32_t>(&cell, kValueOffset, inValue);
	return WriteOwnCell(cell);
}

int32_t VDataSource::SetLong8(int64_t inValue)
{
	LanguageValue cell;
	SetNumberCell(cell, lkInt64);
	CellSet<int64_t>(&cell, kValueOffset, inValue);
	return WriteOwnCell(cell);
}

int32_t VDataSource::SetWord(int16_t inValue)
{
	LanguageValue cell;
	SetNumberCell(cell, lkInteger);
	CellSet<int16_t>(&cell, kValueOffset, inValue);
	return WriteOwnCell(cell);
}

int32_t VDataSource::SetReal(double inValue)
{
	LanguageValue cell;
	SetNumberCell(cell, lkReal);
	CellSet<double>(&cell, kValueOffset, inValue);
	return WriteOwnCell(cell);
}

int32_t VDataSource::SetBoolean(bool inValue)
{
	LanguageValue cell;
	SetNumberCell(cell, lkBoolean);
	cell.fPayload[0] = inValue ? 1 : 0;
	return WriteOwnCell(cell);
}

int32_t VDataSource::SetString(const VString& inText)
{
	LanguageValue cell;
	cell.fMode = 0;
	SetLanguageValueFromString(inText, cell);
	return WriteOwnCell(cell);
}

int32_t VDataSource::SetDateFields(const DateFields& inDate)
{
	LanguageValue cell;
	SetNumberCell(cell, lkDate);
	CellSet<int16_t>(&cell, kDateDayOffset, inDate.fDay);
	CellSet<int16_t>(&cell, kDateMonthOffset, inDate.fMonth);
	CellSet<int16_t>(&cell, kDateYearOffset, inDate.fYear);
	return WriteOwnCell(cell);
}

int32_t VDataSource::SetDate(const VTime& inTime)
{
	// A null time keeps the default fields. Otherwise only the UTC day is used and the time of day
	// is dropped, so 22:00 in a zone five hours behind UTC is stored as the following day.
	DateFields date;
	if (!inTime.IsNull()) {
		sWORD hour, minute, second, millisecond;
		inTime.GetUTCTime(date.fYear, date.fMonth, date.fDay, hour, minute, second, millisecond);
	}
	return SetDateFields(date);
}

int32_t VDataSource::SetTime(int32_t inSeconds)
{
	LanguageValue cell;
	SetNumberCell(cell, lkTime);
	CellSet<int32_t>(&cell, kValueOffset, inSeconds);
	return WriteOwnCell(cell);
}

int32_t VDataSource::SetMacPicture(MemHandle inHandle, bool inDisposeHandle)
{
	auto* picture = new (std::nothrow) VPicture;
	if (picture && inHandle)
		picture->FromMacPicHandle(inHandle);
	// Disposal comes before the allocation check, so a handle given away with inDisposeHandle is
	// disposed of even when no picture could be made.
	if (inDisposeHandle)
		DisposeMemHandle(inHandle);
	if (!picture)
		return kDsNoMemory;
	LanguageValue cell;
	SetNumberCell(cell, lkPicture);
	// From here the cell holds the only pointer to the picture, and WriteOwnCell passes it to the
	// target; nothing after this deletes it.
	SetCellPointer(cell, picture);
	return WriteOwnCell(cell);
}

int32_t VDataSource::SetPicture(const VPicture& inPicture)
{
	auto* picture = new (std::nothrow) VPicture;
	if (!picture)
		return kDsNoMemory;
	picture->FromVPicture_Retain(inPicture);
	LanguageValue cell;
	SetNumberCell(cell, lkPicture);
	SetCellPointer(cell, picture);
	return WriteOwnCell(cell);
}

int32_t VDataSource::ClearPicture()
{
	// Clearing writes a real but empty VPicture object, not a cell with a null pointer.
	auto* picture = new (std::nothrow) VPicture;
	if (!picture)
		return kDsNoMemory;
	LanguageValue cell;
	SetNumberCell(cell, lkPicture);
	SetCellPointer(cell, picture);
	return WriteOwnCell(cell);
}

int32_t VDataSource::ResizeBlob(int32_t inSize, bool inFill, uBYTE inFillByte)
{
	StLanguageValue cell;
	if (int32_t result = GetValueOfKind(cell.Get(), lkBlob))
		return result;
	if (int32_t result = ResizeBlobValue(cell.Get(), inSize, inFill, inFillByte); result != kLvOK)
		return result;
	// Handing over empties the cell, so its clean-up on return does not free the BLOB that the
	// target now holds.
	return WriteOwnCell(cell.Get());
}

int32_t VDataSource::SetBlobHandle(MemHandle inHandle)
{
	LanguageValue cell;
	SetNumberCell(cell, lkBlob);
	// The size is stored beside the handle. ListPropertySources reads this field while GetBlobSize
	// asks the handle, so the two must agree.
	CellSet<int32_t>(&cell, kBlobSizeOffset, GetMemHandleSize(inHandle));
	SetCellHandle(cell, kBlobHandleOffset, inHandle);
	return WriteOwnCell(cell);
}

int32_t VDataSource::SetBlobBytes(const void* inBytes, int32_t inLength)
{
	if (inLength < 0)
		return kDsNoMemory;
	MemHandle handle = nullptr;
	// Zero bytes are stored as a null handle, and inBytes is then not read at all.
	if (inLength > 0) {
		handle = NewMemHandle(inLength);
		if (!handle)
			return kDsNoMemory;
		std::memcpy(*handle, inBytes, size_t(inLength));
	}
	return SetBlobHandle(handle);
}

// Prepares a cell of the right kind, converts the JSON value into it and hands it over. With
// inKind 12 the held kind is kept, or chosen from the JSON value when there is none. Otherwise
// inKind decides if the source can change kind, and the held kind if it cannot.
int32_t VDataSource::SetJSONValue(const VJSONValue& inValue, uBYTE inKind)
{
	StLanguageValue cell;
	bool holdsValue = true;
	if (inKind == 12) {
		int32_t result = GetValue(cell.Get());
		// An empty value is as untyped as a missing one.
		if (result == kDsNoValue || (result == kDsOK && (cell->fKind == 12 || cell->fKind == lkUndefined))) {
			ClearLanguageValue(cell.Get());
			cell->fKind = KindOfJSONValue(inValue);
			// The cell now has a kind but no contents behind it, so the freeing step further down
			// must be skipped.
			holdsValue = false;
		} else if (result != kDsOK)
			return result;
	} else if (CanChangeKind()) {
		if (InitLanguageValue(inKind, inKind == lkFixedPascalText ? 255 : 0, cell.Get()) != kLvOK)
			return kDsNoMemory;
	} else {
		int32_t result = GetValue(cell.Get());
		if (!KindsCompatible(inKind, cell->fKind))
			return kDsWrongKind;
		if (result != kDsOK)
			return result;
	}
	// The conversion fills the cell anew: what the read left in it goes first.
	uBYTE kind = cell->fKind;
	// Saved before the contents are freed and put back afterwards, since a fixed-length text cell
	// needs its declared width for the conversion.
	int16_t width = CellGet<int16_t>(&cell.Get(), kFixedWidthOffset);
	// An array read is refilled in place (the conversion empties it first); a freed one
	// would be written through.
	const bool array = holdsValue && IsArrayKind(kind);
	if (holdsValue && !array)
		FreeLanguageValueContents(cell.Get());
	cell->fKind = kind;
	if (kind == lkFixedPascalText)
		CellSet<int16_t>(&cell.Get(), kFixedWidthOffset, width);
	// An undefined kind has nothing to convert into, so the cell goes to SetValue as it is.
	if (kind != lkUndefined) {
		bool owned = false;
		if (int32_t result = SetLanguageValueFromJSON(inValue, cell.Get(), GetJSONConversionOptions(fFlags), &owned)) {
			// The kind was put back above although the old contents are gone. Unless the
			// conversion left contents of its own, the cell must be marked empty, or its clean-up
			// would free storage that is not there. An array still has its storage and keeps its
			// kind.
			if (!owned && !array)
				cell->fKind = lkUndefined;
			return result;
		}
	}
	return SetValue(cell.Get(), kHandOver);
}

int32_t VDataSource::SetObjectValue(VJSONObject* inObject)
{
	LanguageValue cell;
	SetNumberCell(cell, lkObject);
	SetCellReference(cell, inObject);
	// The reference in the cell is still the caller's, so kHandOver is masked out and the target
	// has to take its own. With option flags 0x6 the mode becomes 0x4, which makes
	// VDataSource_cell assign instead of move. SetCollection and SetPointer follow the same rule.
	return SetValue(cell, int32_t(fFlags & ~kHandOver));
}

int32_t VDataSource::SetCollection(VJSONArray* inCollection)
{
	LanguageValue cell;
	SetNumberCell(cell, lkCollection);
	SetCellReference(cell, inCollection);
	return SetValue(cell, int32_t(fFlags & ~kHandOver));
}

int32_t VDataSource::SetPointer(VQzPointer* inPointer)
{
	LanguageValue cell;
	SetNumberCell(cell, lkPointer);
	SetCellReference(cell, inPointer);
	return SetValue(cell, int32_t(fFlags & ~kHandOver));
}

int32_t VDataSource::SetPascalString(const uBYTE* inPascal)
{
	LanguageValue cell;
	SetNumberCell(cell, lkFixedPascalText);
	CellSet<int16_t>(&cell, kFixedWidthOffset, 255);
	// Copies the length byte together with the text, 256 bytes at most, so inPascal must be
	// readable for its stated length plus one.
	std::memcpy(CellBytes(cell) + kFixedTextOffset, inPascal, size_t(inPascal[0]) + 1);
	return WriteOwnCell(cell);
}

int32_t VDataSource::SetTextBytes(const void* inBytes, int32_t inLength)
{
	if (inLength < 0)
		return kDsBadArgument;
	// A length byte can say no more than 255, so 255 bytes still fit inside the cell itself, while
	// 256 go into a new handle.
	if (inLength <= 255) {
		LanguageValue cell;
		SetNumberCell(cell, lkFixedPascalText);
		CellSet<int16_t>(&cell, kFixedWidthOffset, 255);
		uBYTE* pascal = CellBytes(cell) + kFixedTextOffset;
		pascal[0] = uBYTE(inLength);
		if (inLength > 0)
			std::memcpy(pascal + 1, inBytes, size_t(inLength));
		return SetValue(cell, int32_t(fFlags));
	}
	LanguageValue cell;
	SetNumberCell(cell, lkTextHandle);
	if (!NewTextHandlePayload(inBytes, nullptr, inLength, 0, CellBytes(cell) + kTextLengthOffset))
		return kDsNoMemory;
	return WriteOwnCell(cell);
}

int32_t VDataSource::SetTextHandle(MemHandle inHandle)
{
	LanguageValue cell;
	SetNumberCell(cell, lkTextHandle);
	SetTextHandlePayload(inHandle, CellBytes(cell) + kTextLengthOffset);
	return WriteOwnCell(cell);
}

// --- A cell kept by its owner

int32_t VDataSource_cell::GetValue(LanguageValue& outCell)
{
	// The kind is set first so that AssignLanguageValue is given a target that holds nothing.
	outCell.fKind = lkUndefined;
	return AssignLanguageValue(fCell, outCell) ? kLvOK : kLvNoMemory;
}

uBYTE VDataSource_cell::GetKind(int16_t* outLength) { return GetCellKindAndLength(fCell, outLength); }

int32_t VDataSource_cell::SetValue(LanguageValue& ioCell, int32_t inMode)
{
	// Counts calls, not successes: a write whose assignment fails below is counted too.
	++fWrites;
	// kSetMove has the same value as kHandOver, so cells from WriteOwnCell take this path. The
	// kept cell is cleared before it takes over the contents, so ioCell must not be the kept cell
	// itself. Marking ioCell empty afterwards leaves the contents with one owner.
	if (inMode & kSetMove) {
		ClearLanguageValue(fCell);
		CopyLanguageValue(ioCell, fCell);
		ioCell.fKind = lkUndefined;
		return kLvOK;
	}
	return AssignLanguageValue(ioCell, fCell) ? kLvOK : kLvNoMemory;
}

void VDataSource::ListPropertySources(int32_t inMaxIndex, bool inWithCurrent, std::vector<VRefPtr<VDataSource>>& outSources)
{
	StLanguageValue cell;
	if (GetValue(cell.Get()) != kDsOK)
		return;
	const uint32_t flags = GetOptionFlags();
	auto addElement = [&](int32_t inMode, int32_t inIndex, bool inCollection) {
		outSources.emplace_back(new VDataSource_element(this, inMode, inIndex, nullptr, inCollection, flags), false);
	};
	auto addProperty = [&](const VString& inName) { outSources.emplace_back(new VDataSource_ds(this, inName, flags), false); };
	const uBYTE kind = cell->fKind;
	if (IsArrayKind(kind) || kind == lkBlob) {
		int32_t last;
		if (kind == lkBlob) {
			last = GetCellHandle(cell.Get(), kBlobHandleOffset) ? CellGet<int32_t>(&cell.Get(), kBlobSizeOffset) - 1 : -1;
		} else {
			int32_t count = 0;
			int32_t current = 0;
			GetArrayCountAndCurrent(cell.Get(), &count, &current);
			last = count;
			if (inWithCurrent)
				addElement(VDataSource_element::kModeCurrentNumber, 0, false);
		}
		// An array of count 3 has last = 3 and yields four sources, element 0 included; a BLOB of
		// 3 bytes has last = 2 and yields three. Without a handle last is -1 and the loop does not
		// run. An inMaxIndex of 1 cuts either list to elements 0 and 1.
		last = std::min(inMaxIndex, last);
		for (int32_t i = 0; i <= last; ++i)
			addElement(VDataSource_element::kModeIndex, i, false);
	} else if (kind == lkPointerRecord || kind == lkPointer) {
		// Must start as null, because GetPointerValue releases whatever the slot holds. It reads
		// the value a second time and returns a reference of its own, released below whether or
		// not a target source was made. Without a language context there is no frame to resolve
		// in, and nothing is listed.
		VQzPointer* pointer = nullptr;
		VDBLanguageContext* context = GetLanguageContext();
		if (context && GetPointerValue(pointer) == kDsOK && pointer) {
			CommandCallBlock block;
			block.frame = context->GetCurrentFrame();
			if (VDataSource* target = MakeDataSourceFromPointer(block, pointer))
				outSources.emplace_back(target, false);
		}
		if (pointer)
			pointer->Release();
	} else if (kind == lkObject) {
		// Not retained: the cell holds the object for as long as the listing runs.
		auto* object = static_cast<VJSONObject*>(GetCellReference(cell.Get()));
		if (!object)
			return;
		// Names are gathered and sorted before any source is made, and "__LockerID" is added
		// outside the sort so that it stays in front.
		std::vector<VString> names;
		for (VJSONPropertyConstIterator it(object); it.IsValid(); it.Next())
			names.push_back(it.GetName());
		std::sort(names.begin(), names.end());
		if (object->IsShared())
			addProperty(VString("__LockerID"));
		for (const VString& name : names)
			addProperty(name);
	} else if (kind == lkCollection) {
		auto* collection = static_cast<VJSONArray*>(GetCellReference(cell.Get()));
		if (!collection)
			return;
		if (collection->IsShared())
			addProperty(VString("__LockerID"));
		addProperty(VString("length"));
		// The loop stops before end, so inMaxIndex acts as a count here: with 2 a collection lists
		// elements 0 and 1, where a long enough array lists 0, 1 and 2.
		const int32_t end = std::min(inMaxIndex, int32_t(collection->GetCount()));
		for (int32_t i = 0; i < end; ++i)
			addElement(VDataSource_element::kModeIndex, i, true);
	}
}
