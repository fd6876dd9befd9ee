#pragma once

// The table of form-object kinds: one row per kind with what the runtime tells apart by it:
// how a description stores the kind (its record kind, and a variable's kind), the "type" a
// form file names it by, the language's object type code, the painters' appearance class, the form editor's type code and the
// class of the running object. A new kind is a row of the table (FormObjectKinds.cpp) and the
// files of its class.

#include "forms/records/FormRecords.h"
#include "widgets/painters/FormObjectKind.h"

#include <cstdint>
#include <memory>
#include <span>

class VDataSource;
class VFormContext;
class VFormObject;

using FormObjectMaker = std::unique_ptr<VFormObject> (*)(VFormContext* inContext, MemHandle inDescription, int32_t inPage, VDataSource* inSource);

// The variable kind of a row whose kind is a record kind of its own.
constexpr int16_t kNoVariableKind = -1;

// Object type codes that VFormObject::GetObjectType tells apart beyond its kind's row.
enum : int16_t {
	kObjectTypeTextInput = 3,
	kObjectTypePictureInput = 4,
	kObjectTypeBooleanInput = 5,
	kObjectTypeCheckBox = 25
};

// What a kind is besides its row's columns.
enum FormObjectKindTraits : uint8_t {
	kKindTraitNone = 0,
	kKindTraitButton = 1 << 0 // clicked as a button (and so may carry the automatic splitter action)
};

// The font a form file's reader gives an object.
enum class ReaderFont : uint8_t { kDefault, kStyled, kStyledWithAlignment };

// What a form file's reader gives an object of the kind where the file says nothing.
struct FormObjectDefaults {
	uint8_t fDefaultValueKind;
	bool fReadDrawing; // false: a default-constructed drawing spec
	int16_t fFillCode;
	int16_t fStrokeCode;
	ReaderFont fFont;
	bool fReadBorder; // false: border 0
	int32_t fBorderDefault;
	bool fPainter;
};

struct FormObjectKindRow {
	uint8_t fRecordKind;
	int16_t fVariableKind;   // a variable's stored kind (FormObjectKind); kNoVariableKind
	const char* fJSONType;   // the form files' "type" of the kind's family; null: none names it
	int16_t fObjectType;     // the language's object type code (VFormObject::GetObjectType); 0 other
	int16_t fAppearance;     // the painters' appearance class (kVI...)
	int16_t fLayoutTypeCode; // variables: their layout object's type code; 0 otherwise
	FormObjectMaker fMake;
	const FormObjectDefaults* fDefaults = nullptr; // variables a form file names; null otherwise
	uint8_t fTraits = kKindTraitNone;
};

std::span<const FormObjectKindRow> GetFormObjectKindRows();
// The row of a description's kind (the variable kind counts for variables only); null for a
// kind the table does not list.
const FormObjectKindRow* FindFormObjectKind(uint8_t inRecordKind, int32_t inVariableKind);
inline const FormObjectKindRow* FindFormObjectKind(FormObjectKind inKind)
{
	return FindFormObjectKind(kRecordKindVariable, StoredKind(inKind));
}
// The defaults of a variable kind that form files name (its row has them).
const FormObjectDefaults& GetFormObjectDefaults(FormObjectKind inKind);
// Whether a variable of the stored kind is clicked as a button.
inline bool IsButtonKind(int32_t inVariableKind)
{
	const FormObjectKindRow* row = FindFormObjectKind(kRecordKindVariable, inVariableKind);
	return row && (row->fTraits & kKindTraitButton) != 0;
}
