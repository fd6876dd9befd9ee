#pragma once

// The keyboard layouts an application carries in "KeyboardMapping.xml" of its resources, read
// into the table the older toolkit's keyboard manager reads field by field.

#include "platform/base/VFile.h"
#include "platform/markup/VXmlPrefs.h"
#include "runtime/memory/MemHandles.h"

namespace ulmo {

// One "Keyboard" element of the mapping list.
class VXmlKeyboardMapping : public VXmlComplexNode {
public:
	enum EMappingMode : sLONG { kModeNone = 0, kModeByName = 1, kModeByID = 2 };

	VXmlKeyboardMapping();

	VXmlComplexNode* Clone() const override;
	bool GetFieldName(sLONG inIndex, VString& outName) const override;
	bool GetFieldValue(sLONG inIndex, VString& outValue) const override;
	bool SetFieldValue(sLONG inIndex, const VString& inValue) override;

	VString fKeyboardName;
	VString fInputSourceID;
	sLONG fKeyboardID = 0;
	sLONG fDialectCode = 0;
	VString fDialectName;
	sLONG fMappingMode = kModeNone;
};

// The table's layout (machine byte order). The records' handle takes 8 bytes from offset 20,
// inside the table's reserved tail.
constexpr int32_t kKeyboardTableSize = 64;
constexpr int32_t kKeyboardTableVersion = 0;
constexpr int32_t kKeyboardTableSwitching = 4;
constexpr int32_t kKeyboardTableSync = 8;
constexpr int32_t kKeyboardTableCount = 12;
constexpr int32_t kKeyboardTableRecordSize = 16;
constexpr int32_t kKeyboardTableRecords = 20;

constexpr int32_t kKeyboardRecordSize = 1540;
constexpr int32_t kKeyboardRecordName = 0;
constexpr int32_t kKeyboardRecordID = 510;
constexpr int32_t kKeyboardRecordDialect = 514;
constexpr int32_t kKeyboardRecordDialectName = 518;
constexpr int32_t kKeyboardRecordMode = 1028;
constexpr int32_t kKeyboardRecordInputSource = 1030;
// A text field's UTF-16 units, its ending zero included.
constexpr int32_t kKeyboardTextUnits = 255;

// The namespace a mapping file would be created in.
extern const char kKeyboardMappingNamespace[];

// The table read from the file (null: the process's resources' "KeyboardMapping.xml", or the
// user's copy in the extensions folder). Without a file, or one that does not load, the table
// holds only its defaults: version -1, switching 1, sync -1, no records. Null when memory fails.
MemHandle GetKeyboardMappings(VFile* inFile = nullptr);
// Frees the records' handle, then the table.
void DisposeKeyboardMappings(MemHandle inTable);
// The records' handle the table holds (null when it has none).
MemHandle GetKeyboardMappingRecords(MemHandle inTable);

} // namespace ulmo
