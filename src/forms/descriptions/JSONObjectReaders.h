#pragma once

// The steps the object readers share, for the sources of the reader family. Each variable
// reader takes its kind's defaults from the kinds' table (FormObjectDefaults) and runs
// ReadVariableCommon.

#include "forms/descriptions/VJSONForm.h"
#include "forms/objects/FormObjectKinds.h"
#include "forms/records/ObjectDescriptionRecord.h"
#include "widgets/painters/FormObjectKind.h"
#include "widgets/painters/VQzColor.h"

class VLayoutObjectDrawingSpec;
class VLayoutObjectFontSpec;

// The look code of the screen painter that records drawn by it keep.
constexpr int32_t kScreenPainterLook = 1;

// Colour codes as default colours: -1, -2, -16, or 0 for the stroke black / fill white.
VQzColor MakeDefaultColor(int16_t inCode, bool inForeground);
std::unique_ptr<VLayoutObjectDrawingSpec> ReadDrawingSpec(const ulmo::VJSONObject& inObject, const VQzColor& inDefaultFill, const VQzColor& inDefaultStroke);
std::unique_ptr<VLayoutObjectFontSpec> ReadFontSpec(const ulmo::VJSONObject& inObject, bool inWithAlignment);
// ReadFontSpec, then the style-sheet step with the database's style sheets.
std::unique_ptr<VLayoutObjectFontSpec> ReadStyledFontSpec(ObjectDescriptionRecord& ioRecord, const ulmo::VJSONObject& inObject, bool inWithAlignment);
VTipRef* MakeLiteralTipRef(const ulmo::VString& inText);

// Steps 2 to 7 of a variable reader on a record already allocated (the object type set when
// known): common properties, data source, events and method, drawing and font, painter,
// border and tip.
void ReadVariableCommon(const VJSONForm& inForm, MemHandle inRecord, const ulmo::VString& inName, const ulmo::VJSONObject& inObject, const FormObjectDefaults& inDefaults);
// Step 2 alone (kinds other than variables).
void ReadRecordCommon(MemHandle inRecord, const ulmo::VString& inName, const ulmo::VJSONObject& inObject);

// Small readers of the family: a boolean with its default; "memorizeValue" into the flags.
bool ReadBoolOr(const ulmo::VJSONObject& inObject, const char* inName, bool inDefault);
void ReadMemorizeValue(ObjectDescriptionRecord& ioRecord, const ulmo::VJSONObject& inObject);
void ReadFocusable(ObjectDescriptionRecord& ioRecord, const ulmo::VJSONObject& inObject, bool inDefault);
// A new entry-control record into the record; false when memory runs out.
bool AllocateEntryControl(ObjectDescriptionRecord& ioRecord);
// The list of the property into the entry-control list at the offset (MemHandles.h).
void ReadEntryList(ObjectDescriptionRecord& ioRecord, const ulmo::VJSONObject& inObject, const char* inProperty, int32_t inOffset);
void ReadShortcutInto(ObjectDescriptionRecord& ioRecord, const ulmo::VJSONObject& inObject);
void SetFormatText(ObjectDescriptionRecord& ioRecord, const ulmo::VString& inText);
void SetFormatText(ObjectDescriptionRecord& ioRecord, ulmo::VString&& inText);
void ReadKeyboardDialectInto(ObjectDescriptionRecord& ioRecord, const ulmo::VJSONObject& inObject);
void CopyStringIfPresent(const ulmo::VJSONObject& inObject, const char* inName, ulmo::VString& ioTarget);
// The same for a text of the parts set through its setter (ObjectDescriptionParts::SetAction ...).
void CopyStringIfPresent(const ulmo::VJSONObject& inObject, const char* inName, ObjectDescriptionParts& ioParts, void (ObjectDescriptionParts::*inSetter)(ulmo::VString));

// Installs every object reader in the table VJSONForm::ReadObject dispatches through (once).
void RegisterJSONFormObjectReaders();
