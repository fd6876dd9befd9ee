// The styled text commands: plain and styled text, character attributes, expressions and
// links of a range of span text, and the reference display options. A styled document (an
// area's, or a document object as parameter 1) is the document area's routines' to take
// (StyledDocumentRoutines.h); else the target is the focused multi-style input's view
// (designation by name), else the value of the first matching multi-style input, else the
// variable or field of parameter 1. Positions come from 1, counting each reference as one
// character; 0 is the end of the text, -1000 and -1001 the view's selection start and end.

#include "forms/commands/FormObjectParams.h"
#include "forms/commands/StyledDocumentRoutines.h"
#include "forms/context/VFormContext.h"
#include "forms/entry/saisierec.h"
#include "forms/listbox/VFormGridObject.h"
#include "forms/objects/VFormObject.h"
#include "forms/objects/text/VFormObject_TextEdit_MultiStyle.h"
#include "language/commands/CommandBodies.h"
#include "language/context/FormulaEntryPoints.h"
#include "language/context/VDBLanguageContext.h"
#include "language/context/VQzDocSpanTextRefDelegate.h"
#include "language/datasources/VDataSource.h"
#include "language/registry/CommandRows.h"
#include "language/registry/ParameterGetters.h"
#include "language/registry/ResultSetters.h"
#include "resources/VStyledTextHelpers.h"
#include "values/LanguageValue.h"
#include "runtime/errors/LanguageErrors.h"

#include "platform/paint/VFont.h"
#include "platform/panes/VStyledTextEditView.h"
#include "platform/scribe/VCSSColor.h"
#include "platform/scribe/VDocHTMLParserSerializer.h"
#include "platform/scribe/VDocRTF.h"
#include "platform/scribe/VSpanTextContent.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <optional>
#include <vector>

using namespace ulmo;

namespace {

// Internal positions: 0-based; the special values.
constexpr sLONG kTextEnd = -1;
constexpr sLONG kSelectionStart = -1001;
constexpr sLONG kSelectionEnd = -1002;

bool IsSpecialPosition(sLONG inPosition)
{
	return inPosition == kTextEnd || inPosition == kSelectionStart || inPosition == kSelectionEnd;
}

// A language position (from 1) as an internal one.
sLONG LowerPosition(int32_t inLanguage)
{
	return sLONG(inLanguage) - 1;
}

// Where the command's text lives: a view being edited, or a value (an input's or parameter
// 1's) read and written as text.
struct StyledTextTarget {
	VFormObject_TextEdit_MultiStyle* fInput = nullptr;
	// A list box whose styled cell is being typed into: fView is its editor's.
	VFormGrid* fListBox = nullptr;
	VStyledTextEditView* fView = nullptr;
	VRefPtr<VDataSource> fSource;
	bool fKeepsRTF = false;
	// Another matching input after the first: only shown again from the value.
	bool fRedrawOnly = false;

	bool Read(VSpanTextContent& outContent)
	{
		if (fView) {
			VString spanText;
			fView->GetSpanText(spanText);
			return outContent.Read(spanText);
		}
		VString text;
		if (!fSource || fSource->GetString(text) != 0)
			return false;
		if (!fInput && VDocRTF::IsRTF(text))
			fKeepsRTF = true;
		return outContent.Read(text);
	}

	// The content put back: the view in one undo group, the value as span text or RTF.
	bool Write(const VSpanTextContent& inContent)
	{
		if (fView) {
			sLONG start = 0, end = 0;
			fView->GetSelection(start, end);
			VNoDrawStyledTextEdit noDraw(fView);
			fView->BeginGroupUndo();
			const bool done = fView->SetSpanText(inContent.Write());
			fView->SetSelection(start, end);
			fView->EndGroupUndo();
			if (fInput)
				fInput->InvalidateCache();
			if (fListBox)
				fListBox->InvalidateCache();
			return done;
		}
		VString text = inContent.Write();
		if (fKeepsRTF)
			ConvertSpanTextToRTF(text);
		if (!fSource || fSource->SetString(text) != 0)
			return false;
		if (fInput) {
			fInput->ValueChanging();
			fInput->InvalidateCache();
		}
		return true;
	}
};

struct Designation {
	bool fByName = false;
	int32_t fNext = 1; // the parameter after the designation
};

Designation ReadDesignation(CommandCallBlock& ioBlock)
{
	int32_t index = 0;
	const LanguageValue* cell = nullptr;
	VString name;
	GetParamObjectOrName(ioBlock, index, cell, name);
	return { cell == nullptr, index + 1 };
}

bool IsFocused(CommandCallBlock& ioBlock, const VFormObject& inObject)
{
	saisierec* entry = GetCommandEntryContext(ioBlock);
	return entry && entry->GetCurrentObject() == &inObject;
}

// The multi-style inputs the designation matches, each with its path; with inAll every one
// (the setters), else the one a getter reads. None: parameter 1's variable or field.
std::vector<StyledTextTarget> FindTargets(CommandCallBlock& ioBlock, const Designation& inDesignation, bool inAll, bool inForReading)
{
	std::vector<StyledTextTarget> targets;
	StyledTextTarget focused;
	int32_t index = 0;
	ForEachDesignatedFormObject(ioBlock, index, [&](VFormObject& ioObject, bool, const VFormObjectRef& inRef) {
		// The focused list box's styled cell being typed into, designated by its column's name
		// or the list box's.
		if (auto* grid = dynamic_cast<VFormGrid*>(&ioObject)) {
			int32_t column = 0, row = 0;
			const GridItem part = grid->FindDesignatedItem(inRef);
			if (!inDesignation.fByName || !IsFocused(ioBlock, *grid) || !grid->HasTextEditor() || !grid->IsEditorStyled() || !grid->GetEditedCell(column, row))
				return;
			if (part.fKind != kGridPartListBox && !(part.fKind == kGridPartColumn && part.fColumn == column))
				return;
			StyledTextTarget target;
			target.fListBox = grid;
			target.fView = grid->GetEditedTextView();
			if (!inAll)
				focused = target;
			else
				targets.push_back(std::move(target));
			return;
		}
		auto* input = dynamic_cast<VFormObject_TextEdit_MultiStyle*>(&ioObject);
		if (!input)
			return;
		StyledTextTarget target;
		target.fInput = input;
		if (inDesignation.fByName && input->HasView() && IsFocused(ioBlock, *input)) {
			target.fView = input->GetActiveView();
			if (!inAll) {
				focused = target;
				return;
			}
		} else {
			target.fSource = VRefPtr<VDataSource>(input->GetDataSource());
			target.fKeepsRTF = input->StoresRTF();
			// The value is written once, through the first input that shows it.
			target.fRedrawOnly = std::any_of(targets.begin(), targets.end(), [](const StyledTextTarget& inOther) { return !inOther.fView; });
		}
		targets.push_back(std::move(target));
	});
	if (!inAll) {
		if (focused.fView)
			return { focused };
		// A getter reads an input's value only when designated by name.
		if (!inDesignation.fByName || targets.empty())
			targets.clear();
		else
			targets.resize(1);
	}
	// An object that is no styled document (the routines take those) holds no styled text.
	if (targets.empty() && !inDesignation.fByName && GetParamKind(ioBlock, 1) == lkObject)
		return targets;
	if (targets.empty() && !inDesignation.fByName) {
		StyledTextTarget parameter;
		parameter.fSource.Adopt(GetParamDataSource(ioBlock, 1, inForReading));
		if (parameter.fSource)
			targets.push_back(std::move(parameter));
	}
	return targets;
}

// A range of internal positions read by the command, resolved on a content.
struct StyledRange {
	sLONG fStart = 0;
	sLONG fEnd = kTextEnd;

	// An end before the start only as a special value.
	bool IsValid() const { return fEnd >= fStart || IsSpecialPosition(fEnd); }

	// The range in uniform positions of the target's content: false when a position cannot be
	// resolved; a selection position without a view raises 59.
	bool Resolve(CommandCallBlock& ioBlock, const StyledTextTarget& inTarget, const VSpanTextContent& inContent, sLONG& outStart, sLONG& outEnd) const
	{
		return ResolvePosition(ioBlock, inTarget, inContent, fStart, outStart) && ResolvePosition(ioBlock, inTarget, inContent, fEnd, outEnd);
	}

	static bool ResolvePosition(CommandCallBlock& ioBlock, const StyledTextTarget& inTarget, const VSpanTextContent& inContent, sLONG inPosition, sLONG& outPosition)
	{
		if (inPosition >= 0) {
			outPosition = inPosition;
			return true;
		}
		if (inPosition == kTextEnd) {
			outPosition = inContent.GetLength();
			return true;
		}
		if (inPosition != kSelectionStart && inPosition != kSelectionEnd)
			return false;
		if (!inTarget.fView) {
			RaiseCommandError(kErrorInvalidArgument, ioBlock);
			return false;
		}
		sLONG start = 0, end = 0;
		inTarget.fView->GetSelection(start, end);
		outPosition = inTarget.fView->CharPosToUniform(inPosition == kSelectionStart ? start : end);
		return true;
	}
};

// The target's content and the range resolved on it; false when either fails.
bool ReadTargetRange(CommandCallBlock& ioBlock, StyledTextTarget& ioTarget, const StyledRange& inRange, VSpanTextContent& outContent, sLONG& outStart, sLONG& outEnd)
{
	return ioTarget.Read(outContent) && inRange.Resolve(ioBlock, ioTarget, outContent, outStart, outEnd);
}

// Optional start and end at inFirst: none gives the whole text, a start alone an empty range
// there (with inStartAloneToEnd: from it to the end).
StyledRange ReadOptionalRange(CommandCallBlock& ioBlock, int32_t inFirst, bool inStartAloneToEnd)
{
	StyledRange range;
	int32_t start = 0, end = 0;
	if (!GetOptionalParamLong(ioBlock, inFirst, start))
		return range;
	range.fStart = LowerPosition(start);
	if (GetOptionalParamLong(ioBlock, inFirst + 1, end))
		range.fEnd = LowerPosition(end);
	else
		range.fEnd = inStartAloneToEnd ? kTextEnd : range.fStart;
	return range;
}

// Optional start and end at inFirst; missing ones give the designated object's selection
// (the whole text without one, or for a selection that ends before it starts).
StyledRange ReadRangeOrSelection(CommandCallBlock& ioBlock, int32_t inFirst)
{
	int32_t start = 0, end = 0;
	if (GetOptionalParamLong(ioBlock, inFirst, start)) {
		if (!GetOptionalParamLong(ioBlock, inFirst + 1, end))
			end = 0;
		return { LowerPosition(start), LowerPosition(end) };
	}
	start = -1;
	end = -2;
	VFormContext* form = GetCommandFormContext(ioBlock);
	int32_t next = 0;
	VRefPtr<VFormObjectRef> reference(form ? GetParamFormObjectRef(ioBlock, next) : nullptr, false);
	if (form && reference)
		GetDesignatedObjectSelection(ioBlock, *form, *reference, start, end);
	if (end < start || start < 1)
		return {};
	return { LowerPosition(start), LowerPosition(end) };
}

// The command's change applied to each target: the content read, the range resolved, the
// change made; a target whose content changed is written back. The success flag: every
// target read, resolved and written (false without one).
using StyledChange = std::function<bool(StyledTextTarget&, VSpanTextContent&, sLONG, sLONG)>;

void ChangeStyledText(CommandCallBlock& ioBlock, const Designation& inDesignation, const StyledRange& inRange, const StyledChange& inChange)
{
	if (!inRange.IsValid()) {
		SetSuccessFlag(ioBlock, 0);
		return;
	}
	std::vector<StyledTextTarget> targets = FindTargets(ioBlock, inDesignation, true, false);
	bool ok = !targets.empty();
	for (StyledTextTarget& target : targets) {
		if (target.fRedrawOnly) {
			target.fInput->ValueChanging();
			target.fInput->InvalidateCache();
			continue;
		}
		VSpanTextContent content;
		sLONG start = 0, end = 0;
		if (!ReadTargetRange(ioBlock, target, inRange, content, start, end)) {
			ok = false;
			continue;
		}
		if (inChange(target, content, start, end) && !target.Write(content))
			ok = false;
	}
	SetSuccessFlag(ioBlock, ok ? 1 : 0);
}

// The getters' target, content and resolved range; false (the success flag cleared) when
// any of them is missing.
bool ReadStyledText(CommandCallBlock& ioBlock, const Designation& inDesignation, const StyledRange& inRange, StyledTextTarget& outTarget, VSpanTextContent& outContent, sLONG& outStart, sLONG& outEnd)
{
	if (inRange.IsValid()) {
		std::vector<StyledTextTarget> targets = FindTargets(ioBlock, inDesignation, false, true);
		if (!targets.empty()) {
			outTarget = std::move(targets.front());
			if (ReadTargetRange(ioBlock, outTarget, inRange, outContent, outStart, outEnd))
				return true;
		}
	}
	SetSuccessFlag(ioBlock, 0);
	return false;
}

// A formula's text in normal form, trimmed; empty when it does not parse.
VString NormalizeFormulaText(CommandCallBlock& ioBlock, const VString& inText)
{
	VString text(inText);
	if (!GetSpanTextRefDelegate().NormalizeExpression(text, GetCommandContext(ioBlock), false))
		text.Clear();
	return text;
}

// True when the document routine took the call (a styled document's), the success flag then
// set as it says.
using DocumentRoutine = bool (IStyledDocumentRoutines::*)(CommandCallBlock&, bool, bool&);

bool TakenByDocumentRoutine(CommandCallBlock& ioBlock, DocumentRoutine inRoutine)
{
	bool ok = true;
	if (!(StyledDocumentRoutinesSlot().Get().*inRoutine)(ioBlock, true, ok))
		return false;
	SetSuccessFlag(ioBlock, ok ? 1 : 0);
	return true;
}

// --- Text

// 1136 and 1115: the range replaced by the plain text, or by the styled text's content.
void ReplaceRangeText(CommandCallBlock& ioBlock, bool inStyled)
{
	if (TakenByDocumentRoutine(ioBlock, inStyled ? &IStyledDocumentRoutines::SetDocumentStyledText : &IStyledDocumentRoutines::SetDocumentPlainText))
		return;
	const Designation designation = ReadDesignation(ioBlock);
	VString text;
	(void)GetParamString(ioBlock, designation.fNext, text);
	VSpanTextContent inserted;
	if (inStyled && !inserted.Read(text)) {
		SetSuccessFlag(ioBlock, 0);
		return;
	}
	const StyledRange range = ReadOptionalRange(ioBlock, designation.fNext + 1, false);
	ChangeStyledText(ioBlock, designation, range, [&](StyledTextTarget&, VSpanTextContent& ioContent, sLONG inStart, sLONG inEnd) {
		if (inStyled)
			ioContent.ReplaceWithContent(inStart, inEnd, inserted.GetParagraph());
		else
			ioContent.ReplaceWithText(inStart, inEnd, text);
		return true;
	});
}

void StyledTextPlainSet(CommandCallBlock& ioBlock)
{
	ReplaceRangeText(ioBlock, false);
}

void StyledTextSet(CommandCallBlock& ioBlock)
{
	ReplaceRangeText(ioBlock, true);
}

// An option word of 1092: 0, or five 2-bit fields in 10 bits, none of them 3.
bool IsValidTextFormatOptions(int32_t inOptions)
{
	if (inOptions == 0)
		return true;
	if (inOptions < 0 || inOptions >= 1024)
		return false;
	for (int field = 0; field < 5; ++field)
		if (((inOptions >> (2 * field)) & 3) == 3)
			return false;
	return true;
}

// 1092: the whole text as plain text; the option word shows each reference kind as its value
// (1, expressions computed first) or as its source (2).
void StyledTextPlainGet(CommandCallBlock& ioBlock)
{
	const Designation designation = ReadDesignation(ioBlock);
	int32_t options = 0;
	uLONG word = 0x800;
	if (GetOptionalParamLong(ioBlock, designation.fNext, options)) {
		if (!IsValidTextFormatOptions(options)) {
			RaiseCommandError(kErrorInvalidArgument, ioBlock);
			SetSuccessFlag(ioBlock, 0);
			return;
		}
		word = (uLONG(options) & ~0x100u) | 0x400u | 0x800u;
	}
	if (TakenByDocumentRoutine(ioBlock, &IStyledDocumentRoutines::GetDocumentPlainText))
		return;
	std::vector<StyledTextTarget> targets = FindTargets(ioBlock, designation, false, true);
	VSpanTextContent content;
	bool read = false;
	if (!targets.empty()) {
		read = targets.front().Read(content);
	} else if (!designation.fByName) {
		VString text;
		read = GetParamString(ioBlock, 1, text) && content.Read(text);
	}
	if (!read) {
		SetResultString(ioBlock, VString());
		SetSuccessFlag(ioBlock, 0);
		return;
	}
	if ((word & 3) == 1) {
		VSpanExpressionCache cache;
		(void)content.EvalExpressions(0, kTextEnd, GetCommandContext(ioBlock), &cache);
	}
	SetResultString(ioBlock, content.GetPlainText(word & kShowRefsSourceBits));
	SetSuccessFlag(ioBlock, 1);
}

// 1116: the range's span text; an empty range gives the empty text and false.
void StyledTextGet(CommandCallBlock& ioBlock)
{
	if (TakenByDocumentRoutine(ioBlock, &IStyledDocumentRoutines::GetDocumentStyledText))
		return;
	const Designation designation = ReadDesignation(ioBlock);
	const StyledRange range = ReadOptionalRange(ioBlock, designation.fNext, true);
	SetResultString(ioBlock, VString());
	if (range.fStart == range.fEnd) {
		SetSuccessFlag(ioBlock, 0);
		return;
	}
	StyledTextTarget target;
	VSpanTextContent content;
	sLONG start = 0, end = 0;
	if (!ReadStyledText(ioBlock, designation, range, target, content, start, end))
		return;
	VSpanTextContent part(content.Extract(start, end));
	SetResultString(ioBlock, part.Write());
	SetSuccessFlag(ioBlock, 1);
}

// --- Attributes

enum : int32_t {
	kAttributeBold = 1,
	kAttributeItalic,
	kAttributeStrikethrough,
	kAttributeUnderline,
	kAttributeFontName,
	kAttributeFontSize,
	kAttributeTextColor,
	kAttributeBackColor,
};

// The record's face of each face code.
ulmo::sLONG* TextStyleAttributes::*FaceOfCode(int32_t inCode)
{
	switch (inCode) {
	case kAttributeBold: return &TextStyleAttributes::fBold;
	case kAttributeItalic: return &TextStyleAttributes::fItalic;
	case kAttributeStrikethrough: return &TextStyleAttributes::fStrikeout;
	case kAttributeUnderline: return &TextStyleAttributes::fUnderline;
	default: return nullptr;
	}
}

// A colour parameter: a CSS colour text, or an RGB number made opaque.
bool ReadColorParam(CommandCallBlock& ioBlock, int32_t inNumber, VColor& outColor)
{
	VString text;
	if (GetParamStringIfText(ioBlock, inNumber, text))
		return ParseCSSColor(text, true, outColor);
	outColor = VColor::FromRGBColor(uint32_t(GetParamLong(ioBlock, inNumber)));
	return true;
}

int32_t ColorToLong(const VColor& inColor)
{
	return (int32_t(inColor.fRed) << 16) | (int32_t(inColor.fGreen) << 8) | int32_t(inColor.fBlue);
}

// 1093: start, end, then pairs of attribute code and value.
void StyledTextAttributesSet(CommandCallBlock& ioBlock)
{
	if (TakenByDocumentRoutine(ioBlock, &IStyledDocumentRoutines::SetDocumentTextAttributes))
		return;
	const Designation designation = ReadDesignation(ioBlock);
	const int32_t first = designation.fNext;
	StyledRange range{ LowerPosition(GetParamLong(ioBlock, first)), LowerPosition(GetParamLong(ioBlock, first + 1)) };
	// The values the record points at, one of each attribute: a later pair wins.
	VString name;
	double size = 0;
	sLONG faces[kAttributeBackColor + 1] = {};
	VColor colors[2];
	TextStyleAttributes attributes;
	for (int32_t pair = first + 2; pair + 1 <= ioBlock.count; pair += 2) {
		const int32_t code = GetParamLong(ioBlock, pair);
		const int32_t value = pair + 1;
		if (sLONG* TextStyleAttributes::*face = FaceOfCode(code)) {
			faces[code] = GetParamLong(ioBlock, value) != 0 ? 1 : 0;
			attributes.*face = &faces[code];
		} else if (code == kAttributeFontName) {
			(void)GetParamString(ioBlock, value, name);
			if (VFont::FontExists(name))
				attributes.fFontName = &name;
		} else if (code == kAttributeFontSize) {
			size = double(GetParamLong(ioBlock, value));
			attributes.fFontSize = &size;
		} else if (code == kAttributeTextColor || code == kAttributeBackColor) {
			const bool fore = code == kAttributeTextColor;
			if (ReadColorParam(ioBlock, value, colors[fore ? 0 : 1]))
				(fore ? attributes.fForeColor : attributes.fBackColor) = &colors[fore ? 0 : 1];
		}
	}
	if (attributes.IsEmpty()) {
		SetSuccessFlag(ioBlock, range.IsValid() ? 1 : 0);
		return;
	}
	ChangeStyledText(ioBlock, designation, range, [&](StyledTextTarget&, VSpanTextContent& ioContent, sLONG inStart, sLONG inEnd) {
		(void)SetSpanTextStyleAttributes(ioContent, attributes, inStart, inEnd);
		return true;
	});
}

// 1094: start, end, then pairs of attribute code and variable; what varies over the range
// reads as an empty font name, size -1, 2 for the faces, black text on white.
void StyledTextAttributesGet(CommandCallBlock& ioBlock)
{
	if (TakenByDocumentRoutine(ioBlock, &IStyledDocumentRoutines::GetDocumentTextAttributes))
		return;
	const Designation designation = ReadDesignation(ioBlock);
	const int32_t first = designation.fNext;
	const StyledRange range{ LowerPosition(GetParamLong(ioBlock, first)), LowerPosition(GetParamLong(ioBlock, first + 1)) };
	StyledTextTarget target;
	VSpanTextContent content;
	sLONG start = 0, end = 0;
	if (!ReadStyledText(ioBlock, designation, range, target, content, start, end))
		return;
	// Each variable by its code, written in the order of the codes' table above.
	std::vector<int32_t> variables(kAttributeBackColor + 1, 0);
	for (int32_t pair = first + 2; pair + 1 <= ioBlock.count; pair += 2) {
		const int32_t code = GetParamLong(ioBlock, pair);
		if (code >= kAttributeBold && code <= kAttributeBackColor)
			variables[size_t(code)] = pair + 1;
	}
	VString name;
	double size = 0;
	sLONG faces[kAttributeBackColor + 1] = {};
	VColor fore, back;
	TextStyleAttributes attributes;
	attributes.fFontName = variables[kAttributeFontName] ? &name : nullptr;
	attributes.fFontSize = variables[kAttributeFontSize] ? &size : nullptr;
	attributes.fForeColor = variables[kAttributeTextColor] ? &fore : nullptr;
	attributes.fBackColor = variables[kAttributeBackColor] ? &back : nullptr;
	for (const int32_t code : { kAttributeBold, kAttributeItalic, kAttributeUnderline, kAttributeStrikethrough })
		attributes.*FaceOfCode(code) = variables[size_t(code)] ? &faces[code] : nullptr;
	GetSpanTextStyleAttributes(content, attributes, start, end);
	if (const int32_t at = variables[kAttributeFontName])
		SetParamString(ioBlock, at, name);
	if (const int32_t at = variables[kAttributeFontSize])
		SetParamLong(ioBlock, at, int32_t(size));
	if (const int32_t at = variables[kAttributeTextColor])
		SetParamLong(ioBlock, at, ColorToLong(fore));
	if (const int32_t at = variables[kAttributeBackColor])
		SetParamLong(ioBlock, at, ColorToLong(back));
	for (const int32_t code : { kAttributeBold, kAttributeItalic, kAttributeUnderline, kAttributeStrikethrough })
		if (const int32_t at = variables[size_t(code)])
			SetParamLong(ioBlock, at, faces[code]);
	SetSuccessFlag(ioBlock, 1);
}

// --- References

// 1281 and 1280: a reference replaces the range; on a view whose references show, an
// expression is evaluated in the view's context.
void InsertReference(CommandCallBlock& ioBlock, const Designation& inDesignation, const VSpanTextRef& inRef, int32_t inFirstPosition)
{
	StyledRange range = ReadOptionalRange(ioBlock, inFirstPosition, false);
	if (range.fEnd == kTextEnd && ioBlock.count >= inFirstPosition + 1)
		range.fEnd = range.fStart; // an end of 0: an empty range at the start
	ChangeStyledText(ioBlock, inDesignation, range, [&](StyledTextTarget& ioTarget, VSpanTextContent& ioContent, sLONG inStart, sLONG inEnd) {
		VSpanTextRef reference = inRef;
		if (ioTarget.fView && ioTarget.fView->IsStyled() && reference.GetKind() == kSpanTextRef_Expression) {
			VSpanExpressionCache cache = ioTarget.fView->GetExpressionCache();
			reference.EvalExpression(GetCommandContext(ioBlock), &cache);
		}
		ioContent.ReplaceWithSpanRef(inStart, inEnd, reference);
		return true;
	});
}

void StyledTextExpressionInsert(CommandCallBlock& ioBlock)
{
	if (TakenByDocumentRoutine(ioBlock, &IStyledDocumentRoutines::InsertDocumentExpression))
		return;
	const Designation designation = ReadDesignation(ioBlock);
	VString text;
	(void)GetParamString(ioBlock, designation.fNext, text);
	InsertReference(ioBlock, designation, VSpanTextRef(kSpanTextRef_Expression, NormalizeFormulaText(ioBlock, text), VString(" ")), designation.fNext + 1);
}

// 1280: label, URL, start, end.
void StyledTextLinkInsert(CommandCallBlock& ioBlock)
{
	if (TakenByDocumentRoutine(ioBlock, &IStyledDocumentRoutines::InsertDocumentLink))
		return;
	const Designation designation = ReadDesignation(ioBlock);
	VString label, url;
	(void)GetParamString(ioBlock, designation.fNext, label);
	(void)GetParamString(ioBlock, designation.fNext + 1, url);
	InsertReference(ioBlock, designation, VSpanTextRef(kSpanTextRef_URL, url, label), designation.fNext + 2);
}

// 1285: the expressions of the range computed in every matching input's view that shows
// references; values in variables are not computed.
void StyledTextExpressionsCompute(CommandCallBlock& ioBlock)
{
	if (TakenByDocumentRoutine(ioBlock, &IStyledDocumentRoutines::ComputeDocumentExpressions))
		return;
	const Designation designation = ReadDesignation(ioBlock);
	const StyledRange range = ReadRangeOrSelection(ioBlock, designation.fNext);
	if (!GetCommandEntryContext(ioBlock) || !range.IsValid()) {
		SetSuccessFlag(ioBlock, 0);
		return;
	}
	bool ok = true;
	for (StyledTextTarget& target : FindTargets(ioBlock, designation, true, true)) {
		if (!target.fView || !target.fView->IsStyled())
			continue;
		VSpanTextContent content;
		sLONG start = 0, end = 0;
		if (!ReadTargetRange(ioBlock, target, range, content, start, end)) {
			ok = false;
			break;
		}
		target.fView->EvalExpressions(target.fView->UniformToCharPos(start), target.fView->UniformToCharPos(end));
		target.fInput->InvalidateCache();
	}
	SetSuccessFlag(ioBlock, ok ? 1 : 0);
}

// 1282: the expressions of the range replaced by their values (computed first in the
// language context; on a view only when a parameter follows the range).
void StyledTextExpressionsFreeze(CommandCallBlock& ioBlock)
{
	if (TakenByDocumentRoutine(ioBlock, &IStyledDocumentRoutines::FreezeDocumentExpressions))
		return;
	const Designation designation = ReadDesignation(ioBlock);
	const StyledRange range = ReadRangeOrSelection(ioBlock, designation.fNext);
	const bool evaluate = ioBlock.count >= designation.fNext + 2;
	ChangeStyledText(ioBlock, designation, range, [&](StyledTextTarget& ioTarget, VSpanTextContent& ioContent, sLONG inStart, sLONG inEnd) {
		if (!ioTarget.fView || evaluate) {
			VSpanExpressionCache cache;
			(void)ioContent.EvalExpressions(inStart, inEnd, GetCommandContext(ioBlock), &cache);
		}
		return ioContent.FreezeExpressions(inStart, inEnd);
	});
}

// The first reference of the kind in the range, the search going on after each other one.
VSpanRefAtRange FindReferenceOfKind(const VSpanTextContent& inContent, sLONG inStart, sLONG inEnd, eSpanTextRef inKind)
{
	for (sLONG from = inStart; from < std::max(inEnd, inStart + 1);) {
		const VSpanRefAtRange found = inContent.GetReferenceAtRange(from, inEnd < from ? from : inEnd);
		if (found.fKind == kSpanTextRef_None || found.fKind == inKind)
			return found;
		from = found.fEnd;
	}
	return {};
}

// 1287: the source of the first expression of the range, in normal form.
void StyledTextExpressionGet(CommandCallBlock& ioBlock)
{
	if (TakenByDocumentRoutine(ioBlock, &IStyledDocumentRoutines::GetDocumentExpression))
		return;
	const Designation designation = ReadDesignation(ioBlock);
	const StyledRange range = ReadRangeOrSelection(ioBlock, designation.fNext);
	SetResultString(ioBlock, VString());
	StyledTextTarget target;
	VSpanTextContent content;
	sLONG start = 0, end = 0;
	if (!ReadStyledText(ioBlock, designation, range, target, content, start, end))
		return;
	const VSpanRefAtRange found = FindReferenceOfKind(content, start, end, kSpanTextRef_Expression);
	if (found.fKind != kSpanTextRef_Expression) {
		SetSuccessFlag(ioBlock, 0);
		return;
	}
	SetResultString(ioBlock, NormalizeFormulaText(ioBlock, found.fRef->GetReference()));
	SetSuccessFlag(ioBlock, 1);
}

// 1288: label and URL variables, then the range: the first link's text and address.
void StyledTextLinkGet(CommandCallBlock& ioBlock)
{
	if (TakenByDocumentRoutine(ioBlock, &IStyledDocumentRoutines::GetDocumentExpressionValue))
		return;
	const Designation designation = ReadDesignation(ioBlock);
	const int32_t label = designation.fNext, url = designation.fNext + 1;
	const StyledRange range = ReadRangeOrSelection(ioBlock, designation.fNext + 2);
	StyledTextTarget target;
	VSpanTextContent content;
	sLONG start = 0, end = 0;
	VSpanRefAtRange found;
	if (ReadStyledText(ioBlock, designation, range, target, content, start, end))
		found = FindReferenceOfKind(content, start, end, kSpanTextRef_URL);
	const bool any = found.fKind == kSpanTextRef_URL;
	SetParamString(ioBlock, label, any ? found.fRef->GetValue() : VString());
	SetParamString(ioBlock, url, any ? found.fRef->GetReference() : VString());
	SetSuccessFlag(ioBlock, any ? 1 : 0);
}

} // namespace

int32_t ReferenceKindToContentType(eSpanTextRef inKind)
{
	switch (inKind) {
	case kSpanTextRef_None:
		return 0;
	case kSpanTextRef_Expression:
		return 2;
	case kSpanTextRef_URL:
		return 1;
	case kSpanTextRef_User:
		return 5;
	case kSpanTextRef_Image:
	case kSpanTextRef_Other:
		return 4;
	}
	return 0;
}

namespace {

// 1286: start, end, start and end variables: the content type of the range and the bounds
// of the reference there (of the first style run for plain text).
void StyledTextContentType(CommandCallBlock& ioBlock)
{
	if (TakenByDocumentRoutine(ioBlock, &IStyledDocumentRoutines::GetDocumentReferenceAt))
		return;
	const Designation designation = ReadDesignation(ioBlock);
	const int32_t first = designation.fNext;
	const StyledRange range = ReadRangeOrSelection(ioBlock, first);
	StyledTextTarget target;
	VSpanTextContent content;
	sLONG start = 0, end = 0;
	if (!ReadStyledText(ioBlock, designation, range, target, content, start, end)) {
		SetResultLong(ioBlock, 0);
		return;
	}
	const VSpanRefAtRange found = content.GetReferenceAtRange(start, end);
	int32_t type = ReferenceKindToContentType(found.fKind);
	sLONG from = start, to = 0;
	if (found.fKind == kSpanTextRef_None) {
		to = content.GetUniformStyleEnd(start);
	} else {
		if (start < found.fStart || end > found.fEnd)
			type = kContentTypeMixed;
		from = start < found.fStart ? start : found.fStart;
		to = start < found.fStart ? found.fStart : found.fEnd;
	}
	if (ioBlock.count >= first + 2)
		SetParamLong(ioBlock, first + 2, int32_t(from + 1));
	if (ioBlock.count >= first + 3)
		SetParamLong(ioBlock, first + 3, int32_t(to + 1));
	SetResultLong(ioBlock, type);
	SetSuccessFlag(ioBlock, 1);
}

// --- Display options: option 1, references shown as their sources.

constexpr int32_t kOptionShowSources = 1;

// 1290: pairs of option and variable, read from the first matching input's view.
void StyledTextOptionsGet(CommandCallBlock& ioBlock)
{
	if (TakenByDocumentRoutine(ioBlock, &IStyledDocumentRoutines::GetDocumentTextOptions))
		return;
	const Designation designation = ReadDesignation(ioBlock);
	VStyledTextEditView* view = nullptr;
	for (StyledTextTarget& target : FindTargets(ioBlock, designation, true, true))
		if (target.fInput && target.fInput->HasView()) {
			view = target.fInput->GetActiveView();
			break;
		}
	bool ok = view != nullptr;
	for (int32_t pair = designation.fNext; ok && pair + 1 <= ioBlock.count; pair += 2) {
		if (GetParamLong(ioBlock, pair) != kOptionShowSources) {
			ok = false;
			break;
		}
		SetParamBoolean(ioBlock, pair + 1, (view->GetShowRefs() & kShowRefsSourceBits) != 0);
	}
	SetSuccessFlag(ioBlock, ok ? 1 : 0);
}

// 1289: pairs of option and value, set on every matching input's view that shows references.
void StyledTextOptionsSet(CommandCallBlock& ioBlock)
{
	if (TakenByDocumentRoutine(ioBlock, &IStyledDocumentRoutines::SetDocumentTextOptions))
		return;
	const Designation designation = ReadDesignation(ioBlock);
	std::optional<bool> showSources;
	for (int32_t pair = designation.fNext; pair <= ioBlock.count; pair += 2) {
		if (pair + 1 > ioBlock.count || GetParamLong(ioBlock, pair) != kOptionShowSources) {
			SetSuccessFlag(ioBlock, 0);
			return;
		}
		showSources = GetParamLong(ioBlock, pair + 1) != 0;
	}
	if (showSources && GetCommandEntryContext(ioBlock)) {
		for (StyledTextTarget& target : FindTargets(ioBlock, designation, true, true)) {
			VStyledTextEditView* view = target.fInput ? target.fInput->GetActiveView() : nullptr;
			if (!view || !view->IsStyled())
				continue;
			view->ShowRefs(*showSources ? kShowRefsSources : kShowRefsValues);
			target.fInput->InvalidateCache();
		}
	}
	SetSuccessFlag(ioBlock, 1);
}

const CommandRow kStyledTextRows[] = {
	{ 1092, &StyledTextPlainGet },
	{ 1093, &StyledTextAttributesSet },
	{ 1094, &StyledTextAttributesGet },
	{ 1115, &StyledTextSet },
	{ 1116, &StyledTextGet },
	{ 1136, &StyledTextPlainSet },
	{ 1280, &StyledTextLinkInsert },
	{ 1281, &StyledTextExpressionInsert },
	{ 1282, &StyledTextExpressionsFreeze },
	{ 1285, &StyledTextExpressionsCompute },
	{ 1286, &StyledTextContentType },
	{ 1287, &StyledTextExpressionGet },
	{ 1288, &StyledTextLinkGet },
	{ 1289, &StyledTextOptionsSet },
	{ 1290, &StyledTextOptionsGet },
};

} // namespace

QZ_DEFINE_SERVICE_SLOT(IStyledDocumentRoutines, VNoStyledDocumentRoutines, StyledDocumentRoutinesSlot);

QZ_REGISTER_COMMAND_ROWS(StyledTextCommands, kStyledTextRows);
