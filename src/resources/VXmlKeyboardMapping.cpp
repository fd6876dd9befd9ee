/*
 * Reads the keyboard list of an XML file into a flat table in a memory handle, with a second
 * handle for the records. GetKeyboardMappings writes the defaults, lets the prefs reader fill
 * VXmlKeyboardMapping nodes through their numbered fields, copies each node into a fixed-size
 * record, and last overwrites the defaults the file has values for. The table owns the records'
 * handle, so a caller frees both with DisposeKeyboardMappings.
 */
#include "resources/VXmlKeyboardMapping.h"

#include "platform/base/UnalignedValues.h"
#include "platform/base/VProcess.h"
#include "platform/markup/VXmlPrefsFile.h"

#include <cstring>

namespace ulmo {

const char kKeyboardMappingNamespace[] = "http://example.com/reserved/2004/keyboardmapping";

namespace {

// Field n of the node is entry n - 1, so this order must agree with the case numbers in
// GetFieldValue and SetFieldValue.
const char* const kFieldNames[] = { "DialectCode", "DialectName", "MappingMode", "KeyboardID", "KeyboardName", "InputSourceID" };
// Indexed by EMappingMode.
const char* const kModeNames[] = { "None", "By Name", "By ID" };

// The text as a zero-ended field of kKeyboardTextUnits units; a pair of surrogates that would
// not fit whole is left out.
void WriteTextField(char* outField, const VString& inText)
{
	std::memset(outField, 0, kKeyboardTextUnits * sizeof(UniChar));
	// One unit is kept for the ending zero, which the memset above has already written. A text of
	// 300 units is cut to 254, or to 253 when unit 254 is the first half of a surrogate pair.
	VIndex count = std::min<VIndex>(inText.GetLength(), kKeyboardTextUnits - 1);
	if (count > 0 && count < inText.GetLength()) {
		UniChar last = inText[count - 1];
		if (last >= 0xD800 && last <= 0xDBFF)
			--count;
	}
	std::memcpy(outField, inText.GetCPointer(), size_t(count) * sizeof(UniChar));
}

// The fields are packed: the name takes 255 * 2 = 510 bytes, so the ID starts at 510, which is no
// multiple of 4. This is why the numbers go through WriteUnaligned.
void WriteRecord(char* outRecord, const VXmlKeyboardMapping& inMapping)
{
	WriteTextField(outRecord + kKeyboardRecordName, inMapping.fKeyboardName);
	WriteUnaligned<int32_t>(outRecord + kKeyboardRecordID, inMapping.fKeyboardID);
	WriteUnaligned<int32_t>(outRecord + kKeyboardRecordDialect, inMapping.fDialectCode);
	WriteTextField(outRecord + kKeyboardRecordDialectName, inMapping.fDialectName);
	WriteUnaligned<int16_t>(outRecord + kKeyboardRecordMode, int16_t(inMapping.fMappingMode));
	WriteTextField(outRecord + kKeyboardRecordInputSource, inMapping.fInputSourceID);
}

} // namespace

VXmlKeyboardMapping::VXmlKeyboardMapping()
	: VXmlComplexNode(VString("Keyboard"), 6)
{
}

// Gives a new node with default values; the fields of this one are not copied.
VXmlComplexNode* VXmlKeyboardMapping::Clone() const
{
	return new VXmlKeyboardMapping;
}

bool VXmlKeyboardMapping::GetFieldName(sLONG inIndex, VString& outName) const
{
	// Field numbers run from 1 to 6, the count given to the base class in the constructor.
	if (inIndex < 1 || inIndex > 6)
		return false;
	outName = VString(kFieldNames[inIndex - 1]);
	return true;
}

bool VXmlKeyboardMapping::GetFieldValue(sLONG inIndex, VString& outValue) const
{
	switch (inIndex) {
	case 1: outValue = VString::Printf("%d", int(fDialectCode)); return true;
	case 2: outValue = fDialectName; return true;
	// A mode outside the enumeration is written as "None", which also keeps the index within
	// kModeNames.
	case 3: outValue = VString(kModeNames[fMappingMode >= kModeNone && fMappingMode <= kModeByID ? fMappingMode : kModeNone]); return true;
	case 4: outValue = VString::Printf("%d", int(fKeyboardID)); return true;
	case 5: outValue = fKeyboardName; return true;
	case 6: outValue = fInputSourceID; return true;
	default: return false;
	}
}

bool VXmlKeyboardMapping::SetFieldValue(sLONG inIndex, const VString& inValue)
{
	switch (inIndex) {
	case 1: fDialectCode = inValue.GetLong(); return true;
	case 2: fDialectName = inValue; return true;
	case 3:
		// A name that matches neither mode becomes kModeNone and still counts as set.
		fMappingMode = inValue.EqualToString(VString(kModeNames[kModeByName])) ? kModeByName
			: inValue.EqualToString(VString(kModeNames[kModeByID])) ? kModeByID : kModeNone;
		return true;
	case 4: fKeyboardID = inValue.GetLong(); return true;
	case 5: fKeyboardName = inValue; return true;
	case 6: fInputSourceID = inValue; return true;
	default: return false;
	}
}

// The handle still belongs to the table, so a caller must not dispose of it separately. A block
// smaller than the table layout answers null instead of being read past its end.
MemHandle GetKeyboardMappingRecords(MemHandle inTable)
{
	if (!inTable || GetMemHandleSize(inTable) < kKeyboardTableSize)
		return nullptr;
	return ReadUnaligned<MemHandle>(*inTable + kKeyboardTableRecords);
}

MemHandle GetKeyboardMappings(VFile* inFile)
{
	MemHandle table = NewMemHandleFilled(kKeyboardTableSize, 0);
	if (!table)
		return nullptr;
	// Written before any file is looked for, so each early return below hands back a usable table.
	// Count and records' handle stay zero from the fill.
	WriteUnaligned<int32_t>(*table + kKeyboardTableVersion, -1);
	WriteUnaligned<int32_t>(*table + kKeyboardTableSwitching, 1);
	WriteUnaligned<int32_t>(*table + kKeyboardTableSync, -1);

	VRefPtr<VFile> file(inFile);
	if (!file) {
		VProcess* process = VProcess::Get();
		file = VRefPtr<VFile>(process ? process->RetainFile(MakeOsType("RSRC"), VString("KeyboardMapping.xml"), MakeOsType("QzEX")) : nullptr, false);
	}
	if (!file || !file->Exists())
		return table;
	VXmlPrefsFile prefs(file.Get(), kKeyboardMappingNamespace);
	if (!prefs.Load(true))
		return table;

	std::vector<std::unique_ptr<VXmlComplexNode>> mappings;
	(void)prefs.ReadComplexNodeArray(VString("/KeyboardMapping/Mapping"), VString("Keyboard"), VXmlKeyboardMapping(), mappings);
	if (!mappings.empty()) {
		// If this allocation fails, the table keeps a count of 0 and no handle, and the numbers
		// below are still read.
		MemHandle records = NewMemHandleFilled(int32_t(mappings.size()) * kKeyboardRecordSize, 0);
		if (records) {
			(void)LockMemHandle(records);
			// The cast relies on the nodes being of the class of the prototype passed to
			// ReadComplexNodeArray.
			for (size_t i = 0; i < mappings.size(); ++i)
				WriteRecord(*records + i * kKeyboardRecordSize, static_cast<const VXmlKeyboardMapping&>(*mappings[i]));
			(void)UnlockMemHandle(records);
			// Count, record size and handle are set together, after the records are filled, so a
			// count above 0 comes with a handle.
			WriteUnaligned<int32_t>(*table + kKeyboardTableCount, int32_t(mappings.size()));
			WriteUnaligned<int32_t>(*table + kKeyboardTableRecordSize, kKeyboardRecordSize);
			WriteUnaligned<MemHandle>(*table + kKeyboardTableRecords, records);
		}
	}

	const struct {
		const char* fPath;
		int32_t fOffset;
	} numbers[] = {
		{ "/KeyboardMapping/Version", kKeyboardTableVersion },
		{ "/KeyboardMapping/Enable_Keyboard_Switching", kKeyboardTableSwitching },
		{ "/KeyboardMapping/KeyBoardSync", kKeyboardTableSync },
	};
	for (const auto& number : numbers) {
		sLONG value = 0;
		// A value the file lacks leaves the default in place.
		if (prefs.GetLong(VString(number.fPath), value))
			WriteUnaligned<int32_t>(*table + number.fOffset, value);
	}
	return table;
}

void DisposeKeyboardMappings(MemHandle inTable)
{
	if (!inTable)
		return;
	// The records go first, since their handle can be found only through the table.
	if (MemHandle records = GetKeyboardMappingRecords(inTable))
		(void)DisposeMemHandle(records);
	(void)DisposeMemHandle(inTable);
}

} // namespace ulmo
