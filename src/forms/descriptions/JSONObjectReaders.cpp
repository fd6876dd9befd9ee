// The steps the object readers share, and the table of readers by "type".

#include "forms/descriptions/JSONObjectReaders.h"

#include "forms/descriptions/FormEvents.h"
#include "forms/descriptions/JSONPropertyValues.h"
#include "forms/layout/VLayoutObjectDrawingSpec.h"
#include "forms/layout/VLayoutObjectFontSpec.h"
#include "forms/records/VFormRecordArena.h"
#include "forms/records/VTipRef.h"
#include "platform/base/VJSONObject.h"
#include "widgets/hierlist/VTree.h"

#include <mutex>
#include <utility>

using namespace ulmo;

// For the plain code the colour is pure black or white. Any other code is kept in the colour
// together with a black or white RGBA value, so code -1 asked for as foreground yields that code
// beside kRGBABlack.
VQzColor MakeDefaultColor(int16_t inCode, bool inForeground)
{
	if (inCode == kColorCodePlain)
		return inForeground ? VQzColor::Black() : VQzColor::White();
	return VQzColor(inCode, inForeground ? kRGBABlack : kRGBAWhite);
}

// Starts from the two default colours and lets "stroke" and "fill" replace them. A missing or
// unreadable colour keeps the default, because ReadColor writes its argument only on success.
std::unique_ptr<VLayoutObjectDrawingSpec> ReadDrawingSpec(const VJSONObject& inObject, const VQzColor& inDefaultFill, const VQzColor& inDefaultStroke)
{
	auto spec = std::make_unique<VLayoutObjectDrawingSpec>();
	VQzColor stroke = inDefaultStroke;
	ReadColor(inObject, "stroke", true, stroke);
	spec->SetLineColor(stroke);
	VJSONValue width = inObject.GetProperty("strokeWidth");
	// Without a numeric "strokeWidth" neither the width nor the hairline flag is set, so both stay
	// as the spec's constructor left them.
	if (width.IsNumber()) {
		double value = width.GetNumber();
		// Zero or less means a hairline, which is stored as width 1 plus the flag. The width alone
		// therefore cannot tell a hairline from a one-unit line.
		if (value <= 0) {
			spec->SetLineWidth(1);
			spec->SetHairline(true);
		} else {
			// The cap comes before the cast because converting a double outside the range of the
			// 16-bit type is undefined in C++. A width of 40000 is stored as 32767, and 2.8 is
			// truncated to 2.
			spec->SetLineWidth(sWORD(value > 32767 ? 32767 : value));
			spec->SetHairline(false);
		}
	}
	VQzColor fill = inDefaultFill;
	ReadColor(inObject, "fill", false, fill);
	spec->SetFillColor(fill);
	return spec;
}

// Builds a new spec that the caller owns. The one text variable serves several properties in turn;
// the && tests make sure it is compared only after a successful read, so text left by an earlier
// property is never matched.
std::unique_ptr<VLayoutObjectFontSpec> ReadFontSpec(const VJSONObject& inObject, bool inWithAlignment)
{
	auto spec = std::make_unique<VLayoutObjectFontSpec>();
	VString word;
	// The face is a bit set: bold 1, italic 2, underline 4. Bold underlined text gives 1 | 4 = 5,
	// and any other keyword adds no bit.
	uint16_t face = 0;
	if (inObject.GetPropertyAsString("textDecoration", word) && word == "underline")
		face |= 4;
	if (inObject.GetPropertyAsString("fontWeight", word) && word == "bold")
		face |= 1;
	if (inObject.GetPropertyAsString("fontStyle", word) && word == "italic")
		face |= 2;
	spec->fFace = face;
	// An explicit family wins and "fontTheme" is then not looked at. Otherwise the theme code
	// picks the font: 1 when no theme is given, 0 for an unknown theme name.
	if (inObject.GetPropertyAsString("fontFamily", word))
		spec->fName = word;
	else
		spec->SetFont(ReadFontTheme(inObject));
	// With alignment turned off, "textAlign" is ignored and the spec keeps its initial
	// justification. With it on, an unknown word stores 0.
	if (inWithAlignment && inObject.GetPropertyAsString("textAlign", word))
		spec->fJustification = MapFontTextAlign(word);
	VJSONValue size = inObject.GetProperty("fontSize");
	if (size.IsNumber()) {
		double value = size.GetNumber();
		// Clamped to 0..65535 before the narrowing cast, which also drops the fraction: -3 gives
		// 0, 12.7 gives 12 and 70000 gives 65535.
		spec->fSize = uint16_t(value < 0 ? 0 : value > 65535 ? 65535 : value);
	}
	return spec;
}

std::unique_ptr<VLayoutObjectFontSpec> ReadStyledFontSpec(ObjectDescriptionRecord&, const VJSONObject& inObject, bool inWithAlignment)
{
	// The style-sheet step applies a style sheet the object names; the JSON readers name
	// none here, so the font spec stands as read.
	return ReadFontSpec(inObject, inWithAlignment);
}

// The object comes from new and is returned as a raw pointer, so the caller has to take it over.
VTipRef* MakeLiteralTipRef(const VString& inText) { return new VTipRef(-1, 0, 0, inText); }

// The defaults apply only to a property that is absent. One that is present but holds an unknown
// word makes ReadDragDrop write nothing, and the pair then keeps the values VDragDropSettings
// starts with.
VDragDropSettings VJSONForm::ReadDragDropSettings(const VJSONObject& inObject, bool inDefaultDrag, bool inDefaultDrop)
{
	VDragDropSettings settings;
	auto pair = [&](const char* inProperty, bool inDefault, bool& outEnabled, bool& outAutomatic) {
		if (!inObject.HasProperty(inProperty)) {
			// A single default feeds both flags, so a default of true means enabled and automatic,
			// the same result as the word "automatic".
			outEnabled = outAutomatic = inDefault;
			return;
		}
		ReadDragDrop(inObject, inProperty, outEnabled, outAutomatic);
	};
	pair("dragging", inDefaultDrag, settings.fDragEnabled, settings.fDragAutomatic);
	pair("dropping", inDefaultDrop, settings.fDropEnabled, settings.fDropAutomatic);
	return settings;
}

// Fills the record's fields in place through references. The record must already be allocated and
// its header name pointer must not be null, since it is dereferenced here.
void ReadRecordCommon(MemHandle inRecord, const VString& inName, const VJSONObject& inObject)
{
	ObjectDescriptionRecord* record = GetObjectRecord(inRecord);
	VJSONForm::ReadCommonProperties(*record->fHeader.fName, record->fSizing, record->fRect, record->fHeader.fFlags, record->fRowVisibility, inObject, inName);
	// Kept in the form's arena while it compiles.
	SetRecordName(inRecord, inName.GetCPointer(), inName.GetLength());
}

// Needs a record whose fParts is already allocated. The common properties go first; the later
// steps write into the same record and its parts. Both specs are assigned on each path, so code
// that runs afterwards finds a drawing spec and a font spec even for kinds that read neither.
void ReadVariableCommon(const VJSONForm& inForm, MemHandle inRecord, const VString& inName, const VJSONObject& inObject, const FormObjectDefaults& inDefaults)
{
	ReadRecordCommon(inRecord, inName, inObject);
	ObjectDescriptionRecord& record = *GetObjectRecord(inRecord);
	ObjectDescriptionParts& parts = *record.fParts;
	VJSONForm::ReadDataSource(inObject, inDefaults.fDefaultValueKind, parts.fVariableName, &record.fValueKind);
	ReadEvents(inObject, record.fEvents);
	record.fMethodReference = inForm.ReadMethodReference(inObject);
	if (inDefaults.fReadDrawing)
		parts.fDrawingSpec = ReadDrawingSpec(inObject, MakeDefaultColor(inDefaults.fFillCode, false), MakeDefaultColor(inDefaults.fStrokeCode, true));
	else
		parts.fDrawingSpec = std::make_unique<VLayoutObjectDrawingSpec>();
	// Three cases: kDefault ignores the object's font properties, kStyledWithAlignment also reads
	// "textAlign", and any other value reads the font without alignment.
	if (inDefaults.fFont == ReaderFont::kDefault)
		parts.fFontSpec = std::make_unique<VLayoutObjectFontSpec>();
	else
		parts.fFontSpec = ReadStyledFontSpec(record, inObject, inDefaults.fFont == ReaderFont::kStyledWithAlignment);
	if (inDefaults.fPainter)
		record.fPainterLook = kScreenPainterLook;
	// Kinds that read no border end with 0. For the others the kind's default comes next and
	// "borderStyle" may replace it: with a default of 6, "dotted" gives 2, no property leaves 6,
	// and an unknown word gives 0.
	record.fBorder = 0;
	if (inDefaults.fReadBorder) {
		record.fBorder = inDefaults.fBorderDefault;
		ReadBorderStyle(inObject, record.fBorder);
	}
	parts.SetTip(VRefPtr<VTipRef>(VJSONForm::ReadTooltip(inObject), false));
}

bool ReadBoolOr(const VJSONObject& inObject, const char* inName, bool inDefault)
{
	bool value = inDefault;
	// The result is ignored on purpose: the variable already holds the default, which stands when
	// the read leaves it alone.
	inObject.GetPropertyAsBool(inName, value);
	return value;
}

// Writes the flag both ways, so a missing property clears a bit that was set earlier. The other
// bits of fFlags are kept.
void ReadMemorizeValue(ObjectDescriptionRecord& ioRecord, const VJSONObject& inObject)
{
	if (ReadBoolOr(inObject, "memorizeValue", false))
		ioRecord.fHeader.fFlags |= kRecordFlagMemorizeValue;
	else
		ioRecord.fHeader.fFlags &= uint8_t(~kRecordFlagMemorizeValue);
}

// The caller supplies the default that counts when "focusable" is absent. Only this bit of
// fOptions changes, because the field also carries others, such as the keyboard dialect bit.
void ReadFocusable(ObjectDescriptionRecord& ioRecord, const VJSONObject& inObject, bool inDefault)
{
	if (ReadBoolOr(inObject, "focusable", inDefault))
		ioRecord.fOptions |= kObjectOptionFocusable;
	else
		ioRecord.fOptions &= ~kObjectOptionFocusable;
}

// An entry control that is already there is kept, so a second call neither replaces it nor loses
// the lists stored in it.
bool AllocateEntryControl(ObjectDescriptionRecord& ioRecord)
{
	if (!ioRecord.fEntryControl)
		ioRecord.fEntryControl = NewEntryControlHandle();
	return ioRecord.fEntryControl != nullptr;
}

// Call AllocateEntryControl first: without an entry control this returns quietly and the list is
// not even read. When the property yields no list, the slot at the offset is left as it was.
void ReadEntryList(ObjectDescriptionRecord& ioRecord, const VJSONObject& inObject, const char* inProperty, int32_t inOffset)
{
	if (!ioRecord.fEntryControl)
		return;
	if (VTree* list = VJSONForm::ReadChoiceList(inObject, inProperty))
		SetEntryControlList(ioRecord.fEntryControl, inOffset, list);
}

void ReadShortcutInto(ObjectDescriptionRecord& ioRecord, const VJSONObject& inObject)
{
	ShortcutFields fields;
	VJSONForm::ReadShortcut(inObject, fields);
	// The key text is handed over as a separately allocated string. This function owns it, so it
	// is deleted once passed to the parts. The code and the modifiers below are assigned even when
	// there is no key text.
	if (fields.fKeyString) {
		ioRecord.fParts->SetShortcutKey(*fields.fKeyString);
		delete fields.fKeyString;
	}
	ioRecord.fShortcutCode = fields.fKeyCode;
	ioRecord.fShortcutModifiers = fields.fModifiers;
}

void SetFormatText(ObjectDescriptionRecord& ioRecord, const VString& inText)
{
	// The explicit copy is an rvalue and so selects the overload below. Passing inText itself
	// would call this same function again without end.
	SetFormatText(ioRecord, VString(inText));
}

void SetFormatText(ObjectDescriptionRecord& ioRecord, VString&& inText)
{
	// Builds a fresh FormatField rather than editing the current one, so nothing of an earlier
	// format remains beside the new text.
	auto format = std::make_unique<FormatField>();
	format->fText = std::move(inText);
	ioRecord.fParts->fFormat = std::move(format);
}

void ReadKeyboardDialectInto(ObjectDescriptionRecord& ioRecord, const VJSONObject& inObject)
{
	uLONG dialect = 0;
	// The value and its option bit are written together, and only after the code was recognised.
	// Otherwise both stay untouched.
	if (ReadKeyboardDialect(inObject, dialect)) {
		ioRecord.fKeyboardDialect = dialect;
		ioRecord.fOptions |= kObjectOptionHasKeyboardDialect;
	}
}

void CopyStringIfPresent(const VJSONObject& inObject, const char* inName, VString& ioTarget)
{
	VString value;
	if (inObject.GetPropertyAsString(inName, value))
		ioTarget = value;
}

// The setter is passed as a member pointer, so one function serves several texts of the parts. It
// is called only when the text was read, and an existing value survives a missing property.
void CopyStringIfPresent(const VJSONObject& inObject, const char* inName, ObjectDescriptionParts& ioParts, void (ObjectDescriptionParts::*inSetter)(VString))
{
	VString value;
	if (inObject.GetPropertyAsString(inName, value))
		(ioParts.*inSetter)(std::move(value));
}

namespace {

// The member function is a template argument, so each instance is an ordinary function that fits
// the table's pointer type and needs no captured state.
template <MemHandle (VJSONForm::*Reader)(const VString&, const VJSONObject&) const>
MemHandle CallReader(const VJSONForm& inForm, const VString& inName, const VJSONObject& inObject)
{
	return (inForm.*Reader)(inName, inObject);
}

// Does the same for readers that serve several types, with the variant fixed at compile time. For
// example "stepper" calls ReadIndicator with 2 and "spinner" calls it with 3.
template <MemHandle (VJSONForm::*Reader)(const VString&, const VJSONObject&, int32_t) const, int32_t Variant>
MemHandle CallVariantReader(const VJSONForm& inForm, const VString& inName, const VJSONObject& inObject)
{
	return (inForm.*Reader)(inName, inObject, Variant);
}

struct ReaderEntry {
	const char* fType;
	JSONObjectReader fReader;
};

// To add a type, add a row whose reader has one of the two wrapped signatures. The table is
// constexpr and therefore ready before the initializer at the end of the file walks it.
constexpr ReaderEntry kObjectReaders[] = {
	{ "text", CallReader<&VJSONForm::ReadStaticText> },
	{ "input", CallReader<&VJSONForm::ReadInput> },
	{ "button", CallVariantReader<&VJSONForm::ReadButton, StoredKind(FormObjectKind::kButton)> },
	{ "checkbox", CallVariantReader<&VJSONForm::ReadButton, StoredKind(FormObjectKind::kCheckBox)> },
	{ "radio", CallVariantReader<&VJSONForm::ReadButton, StoredKind(FormObjectKind::kRadioButton)> },
	{ "dropdown", CallReader<&VJSONForm::ReadDropDown> },
	{ "combo", CallReader<&VJSONForm::ReadComboBox> },
	{ "groupBox", CallReader<&VJSONForm::ReadGroupBox> },
	{ "tab", CallReader<&VJSONForm::ReadTabControl> },
	{ "rectangle", CallReader<&VJSONForm::ReadRectangle> },
	{ "line", CallReader<&VJSONForm::ReadLine> },
	{ "picture", CallReader<&VJSONForm::ReadStaticPicture> },
	{ "quillon", CallReader<&VJSONForm::ReadQuillonArea> },
	{ "webArea", CallReader<&VJSONForm::ReadWebArea> },
	{ "tabu", CallReader<&VJSONForm::ReadTabulonArea> },
	{ "subform", CallReader<&VJSONForm::ReadSubform> },
	{ "oval", CallReader<&VJSONForm::ReadOval> },
	{ "listbox", CallReader<&VJSONForm::ReadListBox> },
	{ "plugin", CallReader<&VJSONForm::ReadPluginArea> },
	{ "splitter", CallReader<&VJSONForm::ReadSplitter> },
	{ "progress", CallVariantReader<&VJSONForm::ReadIndicator, 0> },
	{ "ruler", CallVariantReader<&VJSONForm::ReadIndicator, 1> },
	{ "stepper", CallVariantReader<&VJSONForm::ReadIndicator, 2> },
	{ "spinner", CallVariantReader<&VJSONForm::ReadIndicator, 3> },
	{ "list", CallReader<&VJSONForm::ReadHierarchicalList> },
	{ "buttonGrid", CallReader<&VJSONForm::ReadButtonGrid> },
	{ "picturePopup", CallReader<&VJSONForm::ReadPicturePopup> },
	{ "pictureButton", CallReader<&VJSONForm::ReadPictureButton> },
};

} // namespace

void RegisterJSONFormObjectReaders()
{
	for (const ReaderEntry& entry : kObjectReaders)
		RegisterJSONObjectReader(entry.fType, entry.fReader);
}

namespace {
// Installed when the library loads, before any form is read.
const bool sObjectReadersInstalled = (RegisterJSONFormObjectReaders(), true);
} // namespace
