#pragma once

// Data sources: where a value is read from and written to (a variable, a field, a method
// parameter, a command's literal or result cell). Every kind implements GetValue and
// SetValue over a value cell; the base builds the typed reads and writes on those two.
// Reads fill a cell of the caller's own (cleared by the caller); writes take a cell and a
// mode made of the option flags below.

#include "values/LanguageValue.h"
#include "runtime/formats/DateTimeText.h"

#include "platform/base/VMemoryBuffer.h"
#include "platform/base/VRefCountable.h"
#include "platform/base/VString.h"

#include <vector>

namespace ulmo {
class VJSONArray;
class VJSONObject;
class VJSONValue;
class VPicture;
class VTime;
class VValueSingle;
}
class VDBLanguageContext;
class VQzPointer;
class calcblock;

// Result codes of data-source operations.
constexpr int32_t kDsOK = 0;
constexpr int32_t kDsNoValue = -1;
constexpr int32_t kDsWrongKind = -2;
constexpr int32_t kDsNoMemory = -3;
constexpr int32_t kDsConversionFailed = -4;
constexpr int32_t kDsBadArgument = -5;
constexpr int32_t kDsNotWritable = -6;
constexpr int32_t kDsOutOfRange = -7;

class VDataSource : public ulmo::IRefCountable {
public:
	// Option flags, also the bits of a write mode.
	static constexpr uint32_t kNotify = 0x1; // a write counts as a change even when equal
	static constexpr uint32_t kHandOver = 0x2; // the target takes the written cell's contents
	static constexpr uint32_t kConvert = 0x4; // a write of another kind is converted to the target's
	static constexpr uint32_t kLenient = 0x8; // booleans and numbers convert into each other
	static constexpr uint32_t kLocalTime = 0x20;
	static constexpr uint32_t kNotifyContainer = 0x100;
	static constexpr uint32_t kDatesAsText = 0x200;
	static constexpr uint32_t kMilliseconds = 0x400;
	// Modes of SetValue used by older callers.
	static constexpr int32_t kSetMove = 2;
	static constexpr int32_t kSetCopy = 4;

	explicit VDataSource(uint32_t inFlags = kConvert)
		: fFlags(inFlags)
	{}

	// The value into a cell of the caller's own; the base has none (-1, kind 5).
	virtual int32_t GetValue(LanguageValue& outCell);
	// GetValue of a value that must be of that kind (kDsWrongKind when it is another).
	int32_t GetValueOfKind(LanguageValue& outCell, uBYTE inKind);
	// Writes the cell with a mode of option flags; with kHandOver the cell is emptied
	// (kind 5) whatever the outcome. The base is not writable (-6).
	virtual int32_t SetValue(LanguageValue& ioCell, int32_t inMode);
	// The kind of the value and, for fixed-length text, its declared length.
	virtual uBYTE GetKind(int16_t* outLength);
	// The cell where the source keeps its value, to be read in place and not kept (no code
	// may run meanwhile); null when the value is made or copied for each read.
	virtual const LanguageValue* PeekValue() { return nullptr; }
	// Whether the source holds no value (a null field): its cell reads as the kind's empty
	// value, which a null is not.
	virtual bool HoldsNull() { return false; }
	virtual bool CanChangeKind() { return false; }
	virtual bool IsWritable() { return true; }
	virtual VDBLanguageContext* GetLanguageContext() { return nullptr; }

	// A new source of the same kind and target (count 1); kinds that cannot be copied answer
	// null.
	virtual VDataSource* Clone() const { return nullptr; }
	// The source this one reads its value through (retained for the caller); null for the
	// kinds that stand alone.
	virtual VDataSource* RetainParentSource() const { return nullptr; }
	// The tokens of the expression this source stands for (a new handle); null when the kind
	// has none.
	virtual MemHandle MakeFormula() { return nullptr; }
	// Tells the source that its value changed; the kinds without observers ignore it.
	virtual void NotifyChanged() {}
	// The value's lock bit (form objects refuse input while it is set): false, and nothing is
	// stored, for the kinds that keep none.
	virtual bool GetStateFlag() { return false; }
	virtual void SetStateFlag(bool) {}
	// A counter that moves when the value changes; 0 for the kinds that keep none.
	virtual uint32_t GetStamp() { return 0; }
	// What tells a caller that the designated value changed (the change counter unless a
	// kind keeps another one).
	virtual uint32_t GetVariableInfo() { return GetStamp(); }
	// The sources of the value's parts, for watch trees: elements of arrays (from 0 to the
	// smaller of inMaxIndex and the count, preceded with inWithCurrent by the current element
	// number) and BLOBs, a pointer's target, an object's properties in name order and a
	// collection's "length" and elements, "__LockerID" first for a shared object or
	// collection. Nothing when the value cannot be read.
	virtual void ListPropertySources(int32_t inMaxIndex, bool inWithCurrent, std::vector<ulmo::VRefPtr<VDataSource>>& outSources);
	// Rebinds the source to the frame code runs in; the kinds bound to no frame ignore it.
	virtual void SetExecutionFrame(calcblock*) {}
	// A new pointer (one reference) designating the source's value; null for the kinds that
	// designate nothing a pointer can name.
	virtual VQzPointer* MakePointer() { return nullptr; }
	// Writes the empty value of the source's kind (notified, handed over); a two-dimensional
	// array without rows is left alone.
	virtual int32_t Clear();

	uint32_t GetOptionFlags() const { return fFlags; }
	bool IsLenient() const { return (fFlags & kLenient) != 0; }

	// --- Typed reads. Each leaves a neutral output on failure (0, false, an empty date).
	virtual int32_t GetLong(int32_t& outValue);
	// Reals truncated toward zero; times and dates are refused.
	virtual int32_t GetLong8(int64_t& outValue);
	// The low 16 bits of GetLong's result.
	virtual int32_t GetWord(int16_t& outValue);
	virtual int32_t GetReal(double& outValue);
	virtual int32_t GetBoolean(bool& outValue);
	// Text kinds only; another kind clears the string (-2); a failed read leaves it.
	virtual int32_t GetString(ulmo::VString& outText);
	virtual int32_t GetDateFields(DateFields& outDate);
	// The date at 00:00:00 UTC; cleared on failure.
	virtual int32_t GetDate(ulmo::VTime& outTime);
	virtual int32_t GetTime(int32_t& outSeconds);
	// A new handle with the picture's bytes (null for an empty picture).
	virtual int32_t GetMacPicture(MemHandle& outHandle);
	// Shares the picture into the caller's one (left alone when the cell holds none).
	virtual int32_t GetPicture(ulmo::VPicture& outPicture);
	virtual int32_t GetJSONValue(ulmo::VJSONValue& outValue);
	// A new toolkit value made from the value; outOwned tells whether the caller deletes it.
	virtual int32_t GetVValue(ulmo::VValueSingle*& outValue, bool& outOwned);
	// GetVValue into a value the caller always owns (-4 when there is none).
	int32_t GetVValueCopy(ulmo::VValueSingle*& outValue);
	// Text kinds only: the length in characters, or in bytes of the Mac form; 0 and -2 for
	// other kinds.
	virtual int32_t GetDataLength(int32_t& outLength, bool inCharacters);
	// The value's BLOB bytes replace the buffer's content (-2: not a BLOB, buffer emptied).
	int32_t GetBlobIntoBuffer(ulmo::VMemoryBuffer<>& outBuffer);
	// The BLOB's size (0 without handle); 0 and -2 for another kind.
	virtual int32_t GetBlobSize(int32_t& outSize);
	// A copy of the BLOB's handle for the caller (null for an empty BLOB); -2 for another kind,
	// -3 when the copy cannot be made.
	int32_t GetBlobHandle(MemHandle& outHandle);
	// Whether the value is a two-dimensional array.
	bool IsTwoDimensionalArray();
	// Retained for the caller; null and -2 for another kind.
	int32_t GetCollection(ulmo::VJSONArray*& outCollection);
	int32_t GetObjectValue(ulmo::VJSONObject*& outObject);
	// The text as a length-prefixed Mac string of at most inMaxLength bytes.
	int32_t GetPascalString(uBYTE* outPascal, int32_t inMaxLength);
	// A new handle with the text in the Mac character set.
	int32_t GetTextHandle(MemHandle& outHandle);
	// The slot's previous pointer is released; kind 40 retained, the older form made anew.
	int32_t GetPointerValue(VQzPointer*& ioSlot);

	// --- Typed writes
	virtual int32_t SetLong(int32_t inValue);
	virtual int32_t SetLong8(int64_t inValue);
	virtual int32_t SetWord(int16_t inValue);
	virtual int32_t SetReal(double inValue);
	virtual int32_t SetBoolean(bool inValue);
	virtual int32_t SetString(const ulmo::VString& inText);
	virtual int32_t SetDateFields(const DateFields& inDate);
	virtual int32_t SetDate(const ulmo::VTime& inTime);
	virtual int32_t SetTime(int32_t inSeconds);
	// The handle's bytes as a picture; with inDisposeHandle the handle is disposed after use.
	virtual int32_t SetMacPicture(MemHandle inHandle, bool inDisposeHandle);
	virtual int32_t SetPicture(const ulmo::VPicture& inPicture);
	// An empty picture.
	virtual int32_t ClearPicture();
	// The target takes the handle (also on failure, when it is freed).
	virtual int32_t SetBlobHandle(MemHandle inHandle);
	virtual int32_t SetBlobBytes(const void* inBytes, int32_t inLength);
	// The BLOB read, resized (new bytes set to inFillByte with inFill) and written back; -2
	// for another kind, -3 without memory.
	virtual int32_t ResizeBlob(int32_t inSize, bool inFill, uBYTE inFillByte);
	// The JSON value converted into inKind (12: the value's own kind when the target has none).
	virtual int32_t SetJSONValue(const ulmo::VJSONValue& inValue, uBYTE inKind);
	int32_t SetObjectValue(ulmo::VJSONObject* inObject);
	int32_t SetCollection(ulmo::VJSONArray* inCollection);
	int32_t SetPointer(VQzPointer* inPointer);
	// A fixed-length text of declared length 255.
	int32_t SetPascalString(const uBYTE* inPascal);
	// Up to 255 bytes as a fixed-length text, longer runs as a text handle.
	int32_t SetTextBytes(const void* inBytes, int32_t inLength);
	// The target takes the handle of Mac text.
	int32_t SetTextHandle(MemHandle inHandle);

protected:
	~VDataSource() override = default;
	// Writes a cell the caller made for the purpose: handed over with the flags.
	int32_t WriteOwnCell(LanguageValue& ioCell) { return SetValue(ioCell, int32_t(fFlags | kHandOver)); }

private:
	uint32_t fFlags;
};

// A data source over a cell that its owner keeps (a variable's storage); it may change the
// cell's kind.
class VDataSource_cell : public VDataSource {
public:
	explicit VDataSource_cell(LanguageValue& ioCell)
		: fCell(ioCell)
	{}
	int32_t GetValue(LanguageValue& outCell) override;
	int32_t SetValue(LanguageValue& ioCell, int32_t inMode) override;
	uBYTE GetKind(int16_t* outLength) override;
	const LanguageValue* PeekValue() override { return &fCell; }
	bool CanChangeKind() override { return true; }
	int32_t GetWriteCount() const { return fWrites; }

private:
	LanguageValue& fCell;
	int32_t fWrites = 0;
};

// The value cell kind and declared length of a cell, as data sources report them.
uBYTE GetCellKindAndLength(const LanguageValue& inCell, int16_t* outLength);
