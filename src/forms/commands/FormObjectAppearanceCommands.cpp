// The commands that read and change how the objects of the running form look: title, font,
// style, colours, alignments, display format, border, placeholder, help tip, text orientation,
// focus ring, print frame, resizing and corner radius. Getters read the first designated object, setters change every designated one.

#include "forms/commands/FormObjectParams.h"
#include "forms/commands/LegacyColorCodes.h"
#include "forms/context/StyleSheetAccess.h"
#include "forms/entry/saisierec.h"
#include "forms/listbox/VFormGridObject.h"
#include "forms/objects/VFormObject.h"
#include "language/commands/BlobParameters.h"
#include "language/commands/CommandBodies.h"
#include "language/commands/SystemCommands.h"
#include "language/registry/ParameterGetters.h"
#include "language/registry/ResultSetters.h"
#include "resources/MacFontNames.h"
#include "resources/VStyleSheetManager.h"
#include "widgets/painters/VI_Manager.h"
#include "runtime/errors/LanguageErrors.h"
#include "runtime/formats/DisplayFormats.h"
#include "values/tokens/TokenFormat.h"

#include "platform/paint/VFont.h"

#include <algorithm>
#include <array>
#include <functional>
#include <set>

using namespace ulmo;

namespace {

// --- Codes as the language sees them

// Alignments: language codes 1 to 5 are the object codes automatic, left, centre, right and
// justified.
constexpr std::array<sLONG, 5> kObjectAlignments = { 0, 8, 11, 9, 100 };

// The object code of a language alignment; -1 for a code outside the table.
sLONG ObjectAlignmentFromLanguage(sLONG inCode)
{
	return inCode >= 1 && inCode <= sLONG(kObjectAlignments.size()) ? kObjectAlignments[size_t(inCode - 1)] : -1;
}

// The language code of an object alignment; 0 for a code outside the table.
sLONG LanguageAlignmentFromObject(sLONG inCode)
{
	const auto found = std::find(kObjectAlignments.begin(), kObjectAlignments.end(), inCode);
	return found == kObjectAlignments.end() ? 0 : sLONG(found - kObjectAlignments.begin()) + 1;
}

// Resizing per axis: the language's 1 grow and 2 move are the objects' 2 and 1; -1 for a
// code that is none of 0, 1 and 2.
int32_t SwapResizingCode(int32_t inCode) { return inCode == 1 ? 2 : inCode == 2 ? 1 : inCode == 0 ? 0 : -1; }

// An RGB long of the language (0x00RRGGBB), or a symbolic colour's negative code.
sLONG LongFromColor(const VQzColor& inColor)
{
	if (inColor.IsSymbolic())
		return inColor.GetCode();
	const VColor& color = inColor.GetColor();
	return (sLONG(color.fRed) << 16) | (sLONG(color.fGreen) << 8) | sLONG(color.fBlue);
}

VQzColor ColorFromLong(sLONG inLong)
{
	VQzColor color;
	color.SetLongColor(inLong);
	return color;
}

// --- Title and font: a list box answers for the columns, headers and footers the reference
// designates.

// What the first designated object answers: a list box for the part, another object itself.
template <typename TResult>
TResult ReadFirstDesignated(CommandCallBlock& ioBlock, TResult inNone, const std::function<TResult(const VFormObject&)>& inObject, const std::function<TResult(const VFormGrid&, const VFormObjectRef&)>& inListBox)
{
	int32_t next = 0;
	const DesignatedObject first = GetFirstDesignated(ioBlock, next);
	if (first.fListBox)
		return inListBox(*first.fListBox, *first.fReference);
	return first.fObject ? inObject(*first.fObject) : inNone;
}

void ObjectTitleGet(CommandCallBlock& ioBlock)
{
	SetResultString(ioBlock, ReadFirstDesignated<VString>(ioBlock, VString(), [](const VFormObject& inObject) { return inObject.GetTitle(); }, [](const VFormGrid& inGrid, const VFormObjectRef& inRef) { return inGrid.GetTitle(inRef); }));
}

void ObjectTitleSet(CommandCallBlock& ioBlock)
{
	VString title;
	(void)GetParamString(ioBlock, GetParamAfterDesignation(ioBlock), title);
	ForEachDesignatedPart(ioBlock, [&](VFormObject& ioObject) { ioObject.SetTitle(title); }, [&](VFormGrid& ioGrid, const VFormObjectRef& inRef) { ioGrid.SetTitle(inRef, title); });
}

// Without a matching object: the name of the system's standard font.
void ObjectFontGet(CommandCallBlock& ioBlock)
{
	SetResultString(ioBlock, ReadFirstDesignated<VString>(ioBlock, VFont::RetainStdFont(2).GetFamily(), [](const VFormObject& inObject) { return inObject.GetFontName(); }, [](const VFormGrid& inGrid, const VFormObjectRef& inRef) { return inGrid.GetFontName(inRef); }));
}

// "%password" is always taken; any other name must be an installed font, else nothing changes.
void ObjectFontSet(CommandCallBlock& ioBlock)
{
	VString name;
	(void)GetParamString(ioBlock, GetParamAfterDesignation(ioBlock), name);
	if (name != "%password" && !VFont::FontExists(name))
		return;
	ForEachDesignatedPart(ioBlock, [&](VFormObject& ioObject) { ioObject.SetFontName(name); }, [&](VFormGrid& ioGrid, const VFormObjectRef& inRef) { ioGrid.SetFontName(inRef, name); });
}

void ObjectFontSizeGet(CommandCallBlock& ioBlock)
{
	SetResultLong(ioBlock, ReadFirstDesignated<int32_t>(ioBlock, 0, [](const VFormObject& inObject) { return int32_t(inObject.GetFontSize()); }, [](const VFormGrid& inGrid, const VFormObjectRef& inRef) { return inGrid.GetFontSize(inRef); }));
}

// A negative size is 0.
void ObjectFontSizeSet(CommandCallBlock& ioBlock)
{
	const int32_t size = std::clamp(GetParamLong(ioBlock, GetParamAfterDesignation(ioBlock)), 0, 0xFFFF);
	ForEachDesignatedPart(ioBlock, [&](VFormObject& ioObject) { ioObject.SetFontSize(uint16_t(size)); }, [&](VFormGrid& ioGrid, const VFormObjectRef& inRef) { ioGrid.SetFontSize(inRef, size); });
}

void ObjectFontStyleGet(CommandCallBlock& ioBlock)
{
	SetResultLong(ioBlock, ReadFirstDesignated<int32_t>(ioBlock, 0, [](const VFormObject& inObject) { return int32_t(inObject.GetFontStyle()); }, [](const VFormGrid& inGrid, const VFormObjectRef& inRef) { return inGrid.GetFontStyle(inRef); }));
}

// The low byte only.
void ObjectFontStyleSet(CommandCallBlock& ioBlock)
{
	const uint8_t style = uint8_t(GetParamLong(ioBlock, GetParamAfterDesignation(ioBlock)) & 0xFF);
	ForEachDesignatedPart(ioBlock, [&](VFormObject& ioObject) { ioObject.SetFontStyle(style); }, [&](VFormGrid& ioGrid, const VFormObjectRef& inRef) { ioGrid.SetFontStyle(inRef, style); });
}

// --- Colours

// Foreground, then the optional background and alternate background, into the variables
// given.
void ObjectColorsGet(CommandCallBlock& ioBlock)
{
	int32_t next = 0;
	VFormObject* object = nullptr;
	VRefPtr<VFormObjectRef> reference(FindFormObjectByParams(ioBlock, object, next), false);
	++next;
	VQzColor colors[4] = { VQzColor::Black(), VQzColor::Black(), VQzColor::White(), VQzColor::White() };
	if (const auto* listBox = dynamic_cast<const VFormGrid*>(object); listBox && reference)
		(void)listBox->GetColors(*reference, colors[0], colors[2], colors[3]);
	else if (object)
		object->GetColors(colors);
	const VQzColor* wanted[3] = { &colors[0], &colors[2], &colors[3] };
	for (int32_t i = 0; i < 3; ++i) {
		if (IsParamGiven(ioBlock, next + i))
			SetParamLong(ioBlock, next + i, LongFromColor(*wanted[i]));
	}
}

// Foreground (also the second foreground), background, optional alternate background (the
// background when absent).
void ObjectColorsSet(CommandCallBlock& ioBlock)
{
	const int32_t next = GetParamAfterDesignation(ioBlock);
	const sLONG fore = GetParamLong(ioBlock, next);
	const sLONG back = GetParamLong(ioBlock, next + 1);
	int32_t alternate = back;
	(void)GetOptionalParamLong(ioBlock, next + 2, alternate);
	const VQzColor colors[4] = { ColorFromLong(fore), ColorFromLong(fore), ColorFromLong(back), ColorFromLong(alternate) };
	ForEachDesignatedPart(ioBlock, [&](VFormObject& ioObject) { ioObject.SetColors(colors); }, [&](VFormGrid& ioGrid, const VFormObjectRef& inRef) { ioGrid.SetColors(inRef, colors[0], colors[2], colors[3]); });
}

// Legacy colour codes: the first gives the foreground and the background, the second (the
// first when absent) the second foreground and the alternate background.
void ObjectLegacyColorsSet(CommandCallBlock& ioBlock)
{
	const int32_t next = GetParamAfterDesignation(ioBlock);
	const sLONG first = GetParamLong(ioBlock, next);
	int32_t second = first;
	(void)GetOptionalParamLong(ioBlock, next + 1, second);
	sLONG longs[2][2];
	for (int32_t i = 0; i < 2; ++i) {
		sLONG foreground = 0, background = 0;
		DecodeLegacyColorCode(i == 0 ? first : second, foreground, background);
		GetLegacyPaletteColors(foreground, background, longs[i][0], longs[i][1]);
	}
	const VQzColor colors[4] = { ColorFromLong(longs[0][0]), ColorFromLong(longs[1][0]), ColorFromLong(longs[0][1]), ColorFromLong(longs[1][1]) };
	ForEachDesignatedPart(ioBlock, [&](VFormObject& ioObject) { ioObject.SetColors(colors); }, [&](VFormGrid& ioGrid, const VFormObjectRef& inRef) { ioGrid.SetColors(inRef, colors[0], colors[2], colors[3]); });
}

// --- Alignment: the last matching object's; the success flag is set when the result is 0.

void AlignmentOfMatches(CommandCallBlock& ioBlock, sLONG (VFormObject::*inRead)() const, int32_t (VFormGrid::*inReadPart)(const VFormObjectRef&) const)
{
	sLONG result = 0;
	int32_t index = 0;
	ForEachDesignatedFormObject(ioBlock, index, [&](VFormObject& ioObject, bool, const VFormObjectRef& inRef) {
		const auto* listBox = dynamic_cast<const VFormGrid*>(&ioObject);
		if (const sLONG code = LanguageAlignmentFromObject(listBox ? (listBox->*inReadPart)(inRef) : (ioObject.*inRead)()); code != 0)
			result = code;
	});
	SetSuccessFlag(ioBlock, result == 0 ? 1 : 0);
	SetResultLong(ioBlock, result);
}

void ObjectHorizontalAlignmentGet(CommandCallBlock& ioBlock) { AlignmentOfMatches(ioBlock, &VFormObject::GetHorizontalAlignment, &VFormGrid::GetHorizontalAlignment); }

// Codes 1 to 4; 5 (justified) only for the kinds that justify (styled-document areas), none here.
void ObjectHorizontalAlignmentSet(CommandCallBlock& ioBlock)
{
	const sLONG code = GetParamLong(ioBlock, GetParamAfterDesignation(ioBlock));
	const sLONG alignment = ObjectAlignmentFromLanguage(code);
	ForEachDesignatedPart(
		ioBlock,
		[&](VFormObject& ioObject) {
			if (alignment >= 0 && (code != 5 || ioObject.GetKind() == kRecordKindStyledDocument))
				ioObject.SetHorizontalAlignment(alignment);
		},
		[&](VFormGrid& ioGrid, const VFormObjectRef& inRef) {
			if (alignment >= 0 && code != 5)
				ioGrid.SetHorizontalAlignment(inRef, alignment);
		});
}

void ObjectVerticalAlignmentGet(CommandCallBlock& ioBlock) { AlignmentOfMatches(ioBlock, &VFormObject::GetVerticalAlignment, &VFormGrid::GetVerticalAlignment); }

// Codes 1 to 4 (automatic, top, centre, bottom); any other code changes nothing.
void ObjectVerticalAlignmentSet(CommandCallBlock& ioBlock)
{
	const sLONG code = GetParamLong(ioBlock, GetParamAfterDesignation(ioBlock));
	if (code < 1 || code > 4)
		return;
	const sLONG alignment = ObjectAlignmentFromLanguage(code);
	ForEachDesignatedPart(ioBlock, [&](VFormObject& ioObject) { ioObject.SetVerticalAlignment(alignment); }, [&](VFormGrid& ioGrid, const VFormObjectRef& inRef) { ioGrid.SetVerticalAlignment(inRef, alignment); });
}

// --- Styles: the system's three automatic styles by name, else the application's style sheets.

// The language's error 82, which also names an application built with its data file linked.
constexpr int32_t kErrorStyleSheetNotFound = kErrorBuiltWithHardLink;
constexpr const char* kAutomaticStyleNames[3] = { "__automatic__", "__automatic_main_text__", "__automatic_additional_text__" };

// 1 to 3 for the automatic styles' names, 0 for any other name.
sLONG AutomaticStyleIndex(const VString& inName)
{
	for (sLONG i = 0; i < 3; ++i)
		if (inName.EqualToStringRaw(VString(kAutomaticStyleNames[i])))
			return i + 1;
	return 0;
}

VString StyleSheetName(sLONG inID)
{
	VRefPtr<VStyleSheet> sheet(GetCurrentStyleSheetManager()->RetainStyleSheetByID(inID), false);
	return sheet ? sheet->GetName() : VString();
}

void ObjectStyleSheetGet(CommandCallBlock& ioBlock)
{
	int32_t next = 0;
	const DesignatedObject first = GetFirstDesignated(ioBlock, next);
	const VFormObject* object = first.fObject;
	VString name;
	// A list box answers for the part the reference designates.
	const sLONG automatic = first.fListBox ? first.fListBox->GetAutomaticFont(*first.fReference) : object ? object->GetAutomaticStyle() : -1;
	const sLONG sheet = first.fListBox ? first.fListBox->GetStyleSheet(*first.fReference) : object ? object->GetStyleSheetID() : -1;
	if (automatic >= 1 && automatic <= 3)
		name = VString(kAutomaticStyleNames[automatic - 1]);
	else if (automatic == 0 && sheet != -1)
		name = StyleSheetName(sheet);
	SetResultString(ioBlock, name);
}

// An unknown style sheet raises 82 and changes nothing; the empty name leaves no style sheet.
void ObjectStyleSheetSet(CommandCallBlock& ioBlock)
{
	VString name;
	(void)GetParamString(ioBlock, GetParamAfterDesignation(ioBlock), name);
	if (const sLONG automatic = AutomaticStyleIndex(name); automatic != 0) {
		ForEachDesignatedPart(ioBlock, [&](VFormObject& ioObject) { ioObject.SetAutomaticStyle(automatic); }, [&](VFormGrid& ioGrid, const VFormObjectRef& inRef) { ioGrid.SetAutomaticFont(inRef, automatic); });
		return;
	}
	VRefPtr<VStyleSheet> sheet(name.IsEmpty() ? nullptr : GetCurrentStyleSheetManager()->RetainStyleSheetByName(name), false);
	const sLONG id = sheet ? sheet->GetID() : -1;
	if (!name.IsEmpty() && !sheet) {
		RaiseCommandError(kErrorStyleSheetNotFound, ioBlock);
		return;
	}
	ForEachDesignatedPart(ioBlock, [&](VFormObject& ioObject) { ioObject.SetStyleSheetID(id); }, [&](VFormGrid& ioGrid, const VFormObjectRef& inRef) { ioGrid.SetStyleSheet(inRef, id); });
}

// --- The application's style sheets

// The automatic style first, then the style sheets in name order.
void StyleSheetsList(CommandCallBlock& ioBlock)
{
	std::vector<VString> names;
	GetCurrentStyleSheetManager()->ListStyleSheetNames(names);
	names.insert(names.begin(), VString(kAutomaticStyleNames[0]));
	(void)SetParamTextArray(ioBlock, 1, names);
}

// The font of a style: an automatic one's as the painters draw it, a style sheet's by name.
void StyleSheetInfoGet(CommandCallBlock& ioBlock)
{
	VString style;
	(void)GetParamString(ioBlock, 1, style);
	VString name;
	sLONG size = 0, face = 0;
	bool found = false;
	if (const sLONG automatic = AutomaticStyleIndex(style); automatic != 0) {
		VFont font;
		if ((found = RetainThemeFont(nullptr, automatic, font))) {
			name = font.GetFamily();
			size = sLONG(font.GetSize());
			face = FontFaceToMacStyle(uint16_t(font.GetStyle()));
		}
	} else if (VRefPtr<VStyleSheet> sheet(GetCurrentStyleSheetManager()->RetainStyleSheetByName(style), false); sheet) {
		sheet->GetCurrentFontName(name);
		size = sheet->GetCurrentSize();
		face = sheet->GetCurrentFace();
		found = true;
	}
	SetParamString(ioBlock, 2, name);
	SetParamLong(ioBlock, 3, size);
	SetParamLong(ioBlock, 4, face);
	SetSuccessFlag(ioBlock, found ? 1 : 0);
}

// --- Display format: the last matching object's. A legacy coded format is typed first; a
// coded one-byte format and a typed four-byte one come back as their bytes, any other as text.
void ObjectFormatGet(CommandCallBlock& ioBlock)
{
	uBYTE format[256] = { 0 };
	int32_t index = 0;
	bool answered = false;
	ForEachDesignatedFormObject(ioBlock, index, [&](VFormObject& ioObject, bool, const VFormObjectRef& inRef) {
		const auto* listBox = dynamic_cast<const VFormGrid*>(&ioObject);
		if (!listBox) {
			ioObject.GetFormatPascal(format);
			return;
		}
		// A list box's part: its format text, or its code as a coded character.
		VString text;
		int32_t code = 0;
		bool isCode = false;
		answered = listBox->GetDisplayFormat(inRef, text, code, isCode) && isCode;
		if (answered) {
			format[0] = 1;
			format[1] = uBYTE(code);
		} else {
			StringToPascalUTF8(text, format);
		}
	});
	if (answered) {
		SetResultPascalString(ioBlock, format);
		return;
	}
	if (format[0] == 1 && format[1] < 32)
		(void)ConvertLegacyDisplayFormat(format, 0);
	const bool codedByte = format[0] == 1 && !((format[1] >= 32 && format[1] <= 100) || format[1] >= 132);
	const bool typed = format[0] == 4 && format[1] == 0;
	if (codedByte || typed) {
		SetResultPascalString(ioBlock, format);
		return;
	}
	VString text;
	ConvertFromPascalUTF8(format, text);
	SetResultString(ioBlock, text);
}

// --- Border, placeholder, orientation, focus ring

void ObjectBorderStyleGet(CommandCallBlock& ioBlock)
{
	int32_t next = 0;
	VFormObject* object = GetFirstDesignatedObject(ioBlock, next);
	SetResultLong(ioBlock, object ? object->GetBorderStyle() : 0);
}

void ObjectBorderStyleSet(CommandCallBlock& ioBlock)
{
	const sLONG style = GetParamLong(ioBlock, GetParamAfterDesignation(ioBlock));
	ForEachDesignatedObject(ioBlock, [&](VFormObject& ioObject) { ioObject.SetBorderStyle(style); });
}

void ObjectPlaceholderGet(CommandCallBlock& ioBlock)
{
	int32_t next = 0;
	VFormObject* object = GetFirstDesignatedObject(ioBlock, next);
	SetResultString(ioBlock, object ? object->GetPlaceholder() : VString());
}

void ObjectPlaceholderSet(CommandCallBlock& ioBlock)
{
	VString text;
	(void)GetParamString(ioBlock, GetParamAfterDesignation(ioBlock), text);
	ForEachDesignatedObject(ioBlock, [&](VFormObject& ioObject) { ioObject.SetPlaceholder(text); });
}

void ObjectTextOrientationGet(CommandCallBlock& ioBlock)
{
	int32_t next = 0;
	VFormObject* object = GetFirstDesignatedObject(ioBlock, next);
	SetResultLong(ioBlock, object ? object->GetTextOrientation() : 0);
}

// 0, 90, 180 or 270 degrees; any other angle changes nothing.
void ObjectTextOrientationSet(CommandCallBlock& ioBlock)
{
	const sLONG angle = GetParamLong(ioBlock, GetParamAfterDesignation(ioBlock));
	if (angle != 0 && angle != 90 && angle != 180 && angle != 270)
		return;
	ForEachDesignatedObject(ioBlock, [&](VFormObject& ioObject) { ioObject.SetTextOrientation(angle); });
}

void ObjectFocusRingHiddenGet(CommandCallBlock& ioBlock)
{
	int32_t next = 0;
	VFormObject* object = GetFirstDesignatedObject(ioBlock, next);
	SetResultBoolean(ioBlock, object && object->IsFocusRingHidden());
}

// Only inside a record-input context; the objects whose flag differs change, undrawn.
void ObjectFocusRingHiddenSet(CommandCallBlock& ioBlock)
{
	const bool hidden = GetParamBoolean(ioBlock, GetParamAfterDesignation(ioBlock));
	if (!GetCommandEntryContext(ioBlock))
		return;
	ForEachDesignatedObject(ioBlock, [&](VFormObject& ioObject) {
		if (ioObject.IsFocusRingHidden() != hidden)
			ioObject.SetFocusRingHidden(hidden);
	});
}

// --- Resizing and corner radius

void ObjectResizingGet(CommandCallBlock& ioBlock)
{
	int32_t next = 0;
	VFormObject* object = GetFirstDesignatedObject(ioBlock, next);
	uint8_t horizontal = 0, vertical = 0;
	if (object)
		object->GetResizing(horizontal, vertical);
	SetParamLong(ioBlock, next, SwapResizingCode(horizontal));
	SetParamLong(ioBlock, next + 1, SwapResizingCode(vertical));
}

// Only inside a record-input context. A horizontal code out of 0 to 2 keeps the object's; a
// vertical one leaves the object as it is.
void ObjectResizingSet(CommandCallBlock& ioBlock)
{
	const int32_t next = GetParamAfterDesignation(ioBlock);
	const int32_t horizontal = SwapResizingCode(GetParamLong(ioBlock, next));
	const int32_t vertical = SwapResizingCode(GetParamLong(ioBlock, next + 1));
	if (!GetCommandEntryContext(ioBlock))
		return;
	ForEachDesignatedObject(ioBlock, [&](VFormObject& ioObject) {
		uint8_t oldHorizontal = 0, oldVertical = 0;
		ioObject.GetResizing(oldHorizontal, oldVertical);
		const uint8_t newHorizontal = horizontal < 0 ? oldHorizontal : uint8_t(horizontal);
		ioObject.SetResizing(newHorizontal, vertical < 0 ? oldVertical : uint8_t(vertical));
	});
}

void ObjectCornerRadiusGet(CommandCallBlock& ioBlock)
{
	int32_t next = 0;
	VFormObject* object = GetFirstDesignatedObject(ioBlock, next);
	SetResultLong(ioBlock, object ? object->GetCornerRadius() : 0);
}

void ObjectCornerRadiusSet(CommandCallBlock& ioBlock)
{
	const sLONG radius = GetParamLong(ioBlock, GetParamAfterDesignation(ioBlock));
	ForEachDesignatedObject(ioBlock, [&](VFormObject& ioObject) { ioObject.SetCornerRadius(radius); });
}


// --- Help tip and print frame

void ObjectHelpTipGet(CommandCallBlock& ioBlock)
{
	SetResultString(ioBlock, ReadFirstDesignated<VString>(ioBlock, VString(), [](const VFormObject& inObject) { return inObject.GetTip(); }, [](const VFormGrid& inGrid, const VFormObjectRef& inRef) { return inGrid.GetHelpTip(inRef); }));
}

// Only inside a record-input context. The tip's literal text (the empty text leaves the object
// without one); the tip showing for the object shows the new text or closes.
void ObjectHelpTipSet(CommandCallBlock& ioBlock)
{
	VString text;
	(void)GetParamString(ioBlock, GetParamAfterDesignation(ioBlock), text);
	saisierec* entry = GetCommandEntryContext(ioBlock);
	if (!entry)
		return;
	ForEachDesignatedPart(
		ioBlock,
		[&](VFormObject& ioObject) {
			ioObject.SetHelpTip(text);
			entry->ObjectTipChanged(ioObject);
		},
		[&](VFormGrid& ioGrid, const VFormObjectRef& inRef) {
			ioGrid.SetHelpTip(inRef, text);
			entry->ObjectTipChanged(ioGrid);
		});
}

bool HasPrintFrame(const VFormObject& inObject)
{
	return inObject.IsKind(FormObjectKind::kEnterableInput) || inObject.IsKind(FormObjectKind::kNonEnterableInput) || inObject.GetKind() == kRecordKindStyledDocument;
}

// Inputs: whether their frame grows with what they print (not "fixed"); the mode is 0 then,
// else 1.
void ObjectPrintFrameGet(CommandCallBlock& ioBlock)
{
	int32_t next = 0;
	VFormObject* object = GetFirstDesignatedObject(ioBlock, next);
	const bool variable = object && HasPrintFrame(*object) && (object->GetRecord()->fOptions & kObjectOptionVariableFrame) != 0;
	SetParamBoolean(ioBlock, next, variable);
	if (IsParamGiven(ioBlock, next + 1))
		SetParamLong(ioBlock, next + 1, object && HasPrintFrame(*object) && !variable ? 1 : 0);
}

void ObjectPrintFrameSet(CommandCallBlock& ioBlock)
{
	const bool variable = GetParamBoolean(ioBlock, GetParamAfterDesignation(ioBlock));
	ForEachDesignatedObject(ioBlock, [&](VFormObject& ioObject) {
		if (ObjectDescriptionRecord* record = ioObject.GetRecord(); record && HasPrintFrame(ioObject))
			record->fOptions = variable ? (record->fOptions | kObjectOptionVariableFrame) : (record->fOptions & ~kObjectOptionVariableFrame);
	});
}

} // namespace

const CommandRow kFormObjectAppearanceRows[] = {
	{ 164, &ObjectFontSet, 0 },
	{ 165, &ObjectFontSizeSet, 0 },
	{ 166, &ObjectFontStyleSet, 0 },
	{ 194, &ObjectTitleSet, 0 },
	{ 271, &ObjectLegacyColorsSet, 0 },
	{ 628, &ObjectColorsSet, 0 },
	{ 706, &ObjectHorizontalAlignmentSet, 0 },
	{ 707, &ObjectHorizontalAlignmentGet, 0 },
	{ 894, &ObjectFormatGet, 0 },
	{ 1068, &ObjectTitleGet, 0 },
	{ 1069, &ObjectFontGet, 0 },
	{ 1070, &ObjectFontSizeGet, 0 },
	{ 1071, &ObjectFontStyleGet, 0 },
	{ 1074, &ObjectColorsGet, 0 },
	{ 1175, &ObjectResizingSet, 0 },
	{ 1176, &ObjectResizingGet, 0 },
	{ 1177, &ObjectFocusRingHiddenSet, 0 },
	{ 1178, &ObjectFocusRingHiddenGet, 0 },
	{ 1181, &ObjectHelpTipSet, 0 },
	{ 1182, &ObjectHelpTipGet, 0 },
	{ 1187, &ObjectVerticalAlignmentSet, 0 },
	{ 1188, &ObjectVerticalAlignmentGet, 0 },
	{ 1240, &ObjectPrintFrameSet, 0 },
	{ 1241, &ObjectPrintFrameGet, 0 },
	{ 1255, &StyleSheetsList, 0 },
	{ 1256, &StyleSheetInfoGet, 0 },
	{ 1257, &ObjectStyleSheetSet, 0 },
	{ 1258, &ObjectStyleSheetGet, 0 },
	{ 1262, &ObjectBorderStyleSet, 0 },
	{ 1263, &ObjectBorderStyleGet, 0 },
	{ 1283, &ObjectTextOrientationGet, 0 },
	{ 1284, &ObjectTextOrientationSet, 0 },
	{ 1295, &ObjectPlaceholderSet, 0 },
	{ 1296, &ObjectPlaceholderGet, 0 },
	{ 1323, &ObjectCornerRadiusSet, 0 },
	{ 1324, &ObjectCornerRadiusGet, 0 },
};

QZ_REGISTER_COMMAND_ROWS(FormObjectAppearanceCommands, kFormObjectAppearanceRows);
