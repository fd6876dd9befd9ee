/*
 * Makes and compares pointers to variables and fields, and converts them between the object, the
 * value cells and the 42-byte descriptor. Apart from Copy, each way of making a pointer ends in
 * MakeBoundVariablePointer or MakeFieldPointerWithPath, so the checks for an empty name and for
 * the path count sit in those two. Limits on stored name lengths depend on the layout and are
 * applied before a name is read from a cell or descriptor. Resolving a name, building its text and
 * deciding whether two names mean the same variable are left to the installed pointer contexts.
 */
#include "values/VQzPointer.h"

#include "values/LanguageValue.h"
#include "values/PointerContexts.h"

#include <algorithm>
#include <cstring>
#include <string>

using namespace ulmo;

namespace {

// Offsets of the old-style cells.
constexpr int kCellField = 2, kCellTable = 4, kCellPathCount = 6, kCellPath = 8;
// The name comes last: 16, one length byte and 243 name bytes fill the 260 bytes of the cell.
constexpr int kPointerCellKind = 2, kPointerCellIndex1 = 4, kPointerCellIndex2 = 8, kPointerCellOwner = 12, kPointerCellName = 16;
constexpr int kReferenceCellName = 2, kReferenceCellIndex = 34, kReferenceCellKind = 38, kReferenceCellOwner = 40;
// One length byte and 31 name bytes: 2 + 32 = 34, where the index begins, so a longer name would
// run into it.
constexpr int kReferenceCellNameSize = 32;
// Offsets of the descriptor.
constexpr int kDescKind = 1, kDescName = 2, kDescIndex = 34, kDescOwner = 38;
// The field form uses the same bytes as the name in the variable form, so byte 0 has to be tested
// before the rest is read.
constexpr int kDescField = 2, kDescTable = 4, kDescPathCount = 6, kDescPath = 8;

// At most inMaxBytes of UTF-8, never ending inside a character.
size_t CutUTF8(const std::string& inText, size_t inMaxBytes)
{
	if (inText.size() <= inMaxBytes)
		return inText.size();
	size_t cut = inMaxBytes;
	// A byte of the form 10xxxxxx continues a character. For the bytes 61 C3 A9 and a limit of 2,
	// byte 2 is A9, so the cut moves back to 1 and only the first letter is kept.
	while (cut > 0 && (uint8_t(inText[cut]) & 0xC0) == 0x80)
		--cut;
	return cut;
}

// outPascal needs room for the length byte as well, inMaxBytes + 1 in all. The cap of 255 is the
// most one length byte can express.
void StringToUTF8Pascal(const VString& inText, uint8_t* outPascal, size_t inMaxBytes)
{
	std::string utf8 = inText.ToUTF8();
	size_t length = CutUTF8(utf8, std::min<size_t>(inMaxBytes, 255));
	outPascal[0] = uint8_t(length);
	std::memcpy(outPascal + 1, utf8.data(), length);
}

// The field-form cell or descriptor words, at the given offsets.
void PutFieldWords(uint8_t* outBytes, int inFieldAt, int inTableAt, int inCountAt, int inPathAt, const VQzPointer& inPointer)
{
	CellSet<int16_t>(outBytes, inFieldAt, inPointer.GetField());
	CellSet<int16_t>(outBytes, inTableAt, inPointer.GetTable());
	CellSet<int16_t>(outBytes, inCountAt, inPointer.GetPathCount());
	// All five steps are written whatever the count is; GetPathStep gives 0 past the count, so the
	// unused ones are zero.
	for (int16_t i = 0; i < kMaxPointerPathSteps; ++i)
		CellSet<int16_t>(outBytes, inPathAt + 2 * i, inPointer.GetPathStep(i));
}

// The count is not tested here: MakeFieldPointerWithPath returns null when it is outside 0 to 5,
// and ignores the steps past it.
VQzPointer* FieldPointerFromWords(const uint8_t* inBytes, int inFieldAt, int inTableAt, int inCountAt, int inPathAt)
{
	int16_t path[kMaxPointerPathSteps];
	for (int16_t i = 0; i < kMaxPointerPathSteps; ++i)
		path[i] = CellGet<int16_t>(inBytes, inPathAt + 2 * i);
	return MakeFieldPointerWithPath(CellGet<int16_t>(inBytes, inTableAt), CellGet<int16_t>(inBytes, inFieldAt), CellGet<int16_t>(inBytes, inCountAt), path);
}

// A Pascal name of at most inMaxLength bytes stored at inBytes; null when longer.
const uint8_t* BoundedName(const uint8_t* inBytes, int32_t inMaxLength)
{
	// The result points into inBytes, so it is usable only as long as that cell or descriptor is.
	return inBytes[0] <= inMaxLength ? inBytes : nullptr;
}

} // namespace

// --- The object

VQzPointer* VQzPointer::MakeVariable(uint8_t inKind, const VString& inName, int32_t inIndex1, int32_t inIndex2)
{
	uint8_t name[256];
	StringToUTF8Pascal(inName, name, 255);
	return MakeBoundVariablePointer(inKind, name, inIndex1, inIndex2, 0);
}

void PointerNameFromText(const VString& inText, uint8_t outPascalName[256])
{
	StringToUTF8Pascal(inText, outPascalName, 255);
}

VQzPointer* VQzPointer::MakeField(int16_t inTable, int16_t inField)
{
	return MakeFieldPointerWithPath(inTable, inField, 0, nullptr);
}

VString VQzPointer::GetName() const
{
	VString name;
	name.FromUTF8(reinterpret_cast<const char*>(fName + 1), fName[0]);
	return name;
}

// Copies member by member, so a member added to the class has to be added here as well. Callers
// adjust the indexes of the copy before they hand it out.
VQzPointer* VQzPointer::Copy() const
{
	auto* copy = new VQzPointer;
	copy->fIsVariable = fIsVariable;
	copy->fKind = fKind;
	copy->fIndex1 = fIndex1;
	copy->fIndex2 = fIndex2;
	copy->fOwnerID = fOwnerID;
	std::memcpy(copy->fName, fName, sizeof(fName));
	copy->fTable = fTable;
	copy->fField = fField;
	copy->fPathCount = fPathCount;
	std::memcpy(copy->fPath, fPath, sizeof(fPath));
	return copy;
}

VQzPointer* VQzPointer::MakeElementPointer(int32_t inIndex) const
{
	// From indexes (-1, -1), 3 gives (3, -1), and from there 4 gives (3, 4). A pointer with both
	// set, or one to a field, has no free index and gives null.
	if (!fIsVariable || fIndex2 != -1)
		return nullptr;
	VQzPointer* copy = Copy();
	if (fIndex1 == -1)
		copy->fIndex1 = inIndex;
	else
		copy->fIndex2 = inIndex;
	return copy;
}

VQzPointer* VQzPointer::MakeWholeVariablePointer()
{
	// Testing fIndex1 is enough, since MakeBoundVariablePointer never keeps a second index without
	// a first. The Retain gives the caller one reference to release, just as the copy does.
	if (!fIsVariable || fIndex1 == -1) {
		Retain();
		return this;
	}
	VQzPointer* copy = Copy();
	copy->fIndex1 = -1;
	copy->fIndex2 = -1;
	return copy;
}

bool VQzPointer::ToValueCell(LanguageValue& outCell) const
{
	uint8_t* bytes = CellBytes(outCell);
	// What the cell held is overwritten and not released, so the caller must pass one that owns
	// nothing.
	std::memset(bytes, 0, sizeof(LanguageValue));
	if (!fIsVariable) {
		outCell.fKind = kFieldReferenceCellKind;
		outCell.fMode = 1;
		PutFieldWords(bytes, kCellField, kCellTable, kCellPathCount, kCellPath, *this);
		return true;
	}
	// The name sits at the end of the cell: a longer one would run past it.
	if (fName[0] > kMaxPointerCellNameLength) {
		outCell.fKind = lkUndefined;
		return false;
	}
	outCell.fKind = kVariablePointerCellKind;
	outCell.fMode = 1;
	bytes[kPointerCellKind] = fKind;
	CellSet<int32_t>(bytes, kPointerCellIndex1, fIndex1);
	CellSet<int32_t>(bytes, kPointerCellIndex2, fIndex2);
	CellSet<uint32_t>(bytes, kPointerCellOwner, fOwnerID);
	// The + 1 takes the length byte along with the name; the bytes after it stay zero.
	std::memcpy(bytes + kPointerCellName, fName, size_t(fName[0]) + 1);
	return true;
}

bool VQzPointer::ToFieldReference(LanguageValue& outCell) const
{
	// For a variable pointer the test stops at once and outCell is not touched.
	return !fIsVariable && ToValueCell(outCell);
}

void VQzPointer::ToDescriptor(void* outDescriptor) const
{
	auto* d = static_cast<uint8_t*>(outDescriptor);
	std::memset(d, 0, kPointerRecordSize);
	if (!fIsVariable) {
		PutFieldWords(d, kDescField, kDescTable, kDescPathCount, kDescPath, *this);
		return;
	}
	// A longer name can't be kept whole: the descriptor is left empty rather than naming another variable.
	if (fName[0] > kMaxDescriptorNameLength)
		return;
	// Byte 0 is set only after the length was accepted, so a refused name reads back as no pointer
	// at all.
	d[0] = 1;
	d[kDescKind] = fKind;
	std::memcpy(d + kDescName, fName, size_t(fName[0]) + 1);
	// There is room for one element index only: a pointer with indexes (3, 4) comes back from
	// MakePointerToVariable as (3, -1).
	CellSet<int32_t>(d, kDescIndex, fIndex1);
	CellSet<uint32_t>(d, kDescOwner, fOwnerID);
}

bool VQzPointer::Resolve(VDBLanguageContext* inContext, uint8_t* outKind, VString& outName, int32_t* outIndex1, int32_t* outIndex2, uint32_t* outOwnerID) const
{
	return GetPointerContexts().Resolve(*this, inContext, outKind, outName, outIndex1, outIndex2, outOwnerID);
}

void VQzPointer::GetText(VDBLanguageContext* inContext, VString& outText, bool inWithPrefix) const
{
	GetPointerContexts().GetText(*this, inContext, outText, inWithPrefix);
}

bool VQzPointer::GetVariableReference(uint8_t* outKind, uint8_t* outName, size_t inBufferSize, int32_t* outIndex1, int32_t* outIndex2, uint32_t* outOwnerID) const
{
	if (!fIsVariable)
		return false;
	// Each output is optional, and a null one is skipped.
	if (outKind)
		*outKind = fKind;
	if (outName && inBufferSize > 0) {
		// The cut counts bytes and may end inside a character. A buffer of 32 takes the first 31
		// bytes of a 40-byte name, and no closing zero is added.
		size_t length = std::min<size_t>(fName[0], inBufferSize - 1);
		outName[0] = uint8_t(length);
		std::memcpy(outName + 1, fName + 1, length);
	}
	if (outIndex1)
		*outIndex1 = fIndex1;
	if (outIndex2)
		*outIndex2 = fIndex2;
	if (outOwnerID)
		*outOwnerID = fOwnerID;
	return true;
}

// --- Making pointers

VQzPointer* MakeBoundVariablePointer(uint8_t inKind, const uint8_t* inPascalName, int32_t inIndex1, int32_t inIndex2, uint32_t inOwnerID)
{
	if (!inPascalName || inPascalName[0] == 0)
		return nullptr;
	auto* pointer = new VQzPointer;
	pointer->fIsVariable = true;
	pointer->fKind = inKind;
	pointer->fIndex1 = inIndex1;
	// A second index only ever follows a first one.
	pointer->fIndex2 = inIndex1 == -1 ? -1 : inIndex2;
	pointer->fOwnerID = inOwnerID;
	// Copies as many bytes as the length byte says, so callers that read a fixed-size name area
	// check it with BoundedName first. A name of 255 bytes and its length byte just fill fName.
	std::memcpy(pointer->fName, inPascalName, size_t(inPascalName[0]) + 1);
	return pointer;
}

VQzPointer* MakeFieldPointerWithPath(int16_t inTable, int16_t inField, int16_t inPathCount, const int16_t* inPath)
{
	// Keeps the loop below inside fPath, and lets a null path through only with a count of 0,
	// which is how MakeField calls it.
	if (inPathCount < 0 || inPathCount > kMaxPointerPathSteps || (inPathCount > 0 && !inPath))
		return nullptr;
	auto* pointer = new VQzPointer;
	pointer->fTable = inTable;
	pointer->fField = inField;
	pointer->fPathCount = inPathCount;
	for (int16_t i = 0; i < inPathCount; ++i)
		pointer->fPath[i] = inPath[i];
	return pointer;
}

VQzPointer* MakePointerFromFieldCell(const LanguageValue* inCell)
{
	// A table of 0 gives null here even when the field is set, while MakePointerToVariable gives
	// null only when both are 0.
	if (!inCell || inCell->fKind != kFieldReferenceCellKind || CellGet<int16_t>(inCell, kCellTable) == 0)
		return nullptr;
	return FieldPointerFromWords(CellBytes(*inCell), kCellField, kCellTable, kCellPathCount, kCellPath);
}

VQzPointer* MakePointerFromValueCell(const LanguageValue* inCell)
{
	if (!inCell)
		return nullptr;
	const uint8_t* bytes = CellBytes(*inCell);
	switch (inCell->fKind) {
		case kFieldReferenceCellKind:
			return MakePointerFromFieldCell(inCell);
		case kVariablePointerCellKind: {
			const uint8_t* name = BoundedName(bytes + kPointerCellName, kMaxPointerCellNameLength);
			return name ? MakeBoundVariablePointer(bytes[kPointerCellKind], name, CellGet<int32_t>(bytes, kPointerCellIndex1), CellGet<int32_t>(bytes, kPointerCellIndex2), CellGet<uint32_t>(bytes, kPointerCellOwner)) : nullptr;
		}
		// This cell holds a single element index, so the second one is given as -1.
		case kVariableReferenceCellKind: {
			const uint8_t* name = BoundedName(bytes + kReferenceCellName, kReferenceCellNameSize - 1);
			return name ? MakeBoundVariablePointer(bytes[kReferenceCellKind], name, CellGet<int32_t>(bytes, kReferenceCellIndex), -1, CellGet<uint32_t>(bytes, kReferenceCellOwner)) : nullptr;
		}
		default:
			return nullptr;
	}
}

VQzPointer* MakePointerToVariable(const void* inDescriptor)
{
	if (!inDescriptor)
		return nullptr;
	const auto* d = static_cast<const uint8_t*>(inDescriptor);
	// The zeros that MakePointerRecord writes for a null pointer come back as null through this
	// test.
	if (d[0] == 0) {
		if (CellGet<int16_t>(d, kDescTable) == 0 && CellGet<int16_t>(d, kDescField) == 0)
			return nullptr;
		return FieldPointerFromWords(d, kDescField, kDescTable, kDescPathCount, kDescPath);
	}
	const uint8_t* name = BoundedName(d + kDescName, kMaxDescriptorNameLength);
	return name ? MakeBoundVariablePointer(d[kDescKind], name, CellGet<int32_t>(d, kDescIndex), -1, CellGet<uint32_t>(d, kDescOwner)) : nullptr;
}

// --- Conversions

void ValueCellToPointerDescriptor(const LanguageValue* inCell, void* outDescriptor)
{
	auto* d = static_cast<uint8_t*>(outDescriptor);
	std::memset(d, 0, kPointerRecordSize);
	if (!inCell)
		return;
	const uint8_t* bytes = CellBytes(*inCell);
	const uint8_t* name = nullptr;
	uint8_t kind = 0;
	uint32_t owner = 0;
	switch (inCell->fKind) {
		case kFieldReferenceCellKind: {
			int16_t count = CellGet<int16_t>(bytes, kCellPathCount);
			// The count is checked before any word is stored, so a bad one leaves the descriptor
			// all zeros. The copy below then takes at most 5 * 2 = 10 bytes.
			if (count < 0 || count > kMaxPointerPathSteps)
				return;
			CellSet<int16_t>(d, kDescField, CellGet<int16_t>(bytes, kCellField));
			CellSet<int16_t>(d, kDescTable, CellGet<int16_t>(bytes, kCellTable));
			CellSet<int16_t>(d, kDescPathCount, count);
			std::memcpy(d + kDescPath, bytes + kCellPath, size_t(count) * 2);
			return;
		}
		case kVariablePointerCellKind:
			name = BoundedName(bytes + kPointerCellName, kMaxPointerCellNameLength);
			kind = bytes[kPointerCellKind];
			owner = CellGet<uint32_t>(bytes, kPointerCellOwner);
			break;
		case kVariableReferenceCellKind:
			name = BoundedName(bytes + kReferenceCellName, kReferenceCellNameSize - 1);
			kind = bytes[kReferenceCellKind];
			owner = CellGet<uint32_t>(bytes, kReferenceCellOwner);
			break;
		default:
			return;
	}
	// A name too long for its cell, or a kind above 2, leaves the descriptor all zeros too.
	if (!name || kind > kPointerInterprocess)
		return;
	// The name is cut to what the descriptor holds, at a character boundary.
	std::string text(reinterpret_cast<const char*>(name + 1), name[0]);
	// ToDescriptor gives up on a name over 31 bytes, while this function shortens it: 40 plain
	// letters become 31, and a two-byte character at bytes 30 and 31 brings the cut down to 30.
	size_t length = CutUTF8(text, kMaxDescriptorNameLength);
	d[0] = 1;
	d[kDescKind] = kind;
	d[kDescName] = uint8_t(length);
	std::memcpy(d + kDescName + 1, text.data(), length);
	// The index is -1 whatever the cell holds, so a cell for element 3 gives a descriptor of the
	// whole variable.
	CellSet<int32_t>(d, kDescIndex, -1);
	CellSet<uint32_t>(d, kDescOwner, owner);
}

void MakePointerRecord(const VQzPointer* inPointer, void* outDescriptor)
{
	if (inPointer)
		inPointer->ToDescriptor(outDescriptor);
	else
		std::memset(outDescriptor, 0, kPointerRecordSize);
}

bool ArePointersEqual(VDBLanguageContext* inContext, const VQzPointer* inA, const VQzPointer* inB)
{
	// Two null pointers are equal; a null one and a real one are not.
	if (!inA || !inB)
		return inA == inB;
	if (inA->IsVariable() != inB->IsVariable())
		return false;
	if (inA->IsField()) {
		if (inA->GetTable() != inB->GetTable() || inA->GetField() != inB->GetField() || inA->GetPathCount() != inB->GetPathCount())
			return false;
		// The counts are known to be equal here, so one loop covers both paths.
		for (int16_t i = 0; i < inA->GetPathCount(); ++i) {
			if (inA->GetPathStep(i) != inB->GetPathStep(i))
				return false;
		}
		return true;
	}
	// Elements 2 and 3 of one variable differ here without asking the contexts. Names, kinds and
	// owners are not compared in this function but left to DesignateSameVariable.
	if (inA->GetIndex1() != inB->GetIndex1() || inA->GetIndex2() != inB->GetIndex2())
		return false;
	return GetPointerContexts().DesignateSameVariable(inContext, *inA, *inB);
}
