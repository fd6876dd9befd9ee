// The styled text commands on styled documents: the routines the commands hand their
// parameters to first. The target is the styled-document area of the running form that the
// leading form-object reference names (its document's layout, and its view for the selection
// positions), else the document object of parameter 1 (its layout, no view); anything else is
// declined. Positions come from 1, 0 being the end of the text, -1000 and -1001 the view's
// selection start and end.

#include "document/VQuillonComponent.h"
#include "document/VQuillonDocumentLayout.h"
#include "document/commands/StyledDocumentParams.h"
#include "forms/commands/FormObjectParams.h"
#include "forms/commands/StyledDocumentRoutines.h"
#include "forms/objects/VFormObject_Quillon.h"
#include "language/commands/CommandBodies.h"
#include "language/context/VQzDocSpanTextRefDelegate.h"
#include "language/registry/CommandCallBlock.h"
#include "language/registry/DesignationParameters.h"
#include "language/registry/ParameterGetters.h"
#include "language/registry/ResultSetters.h"
#include "runtime/errors/LanguageErrors.h"
#include "values/LanguageValue.h"

#include "resources/VStyledTextHelpers.h"

#include "platform/paint/VFont.h"
#include "platform/scribe/VCSSColor.h"
#include "platform/scribe/VSpanTextContent.h"
#include "platform/scribe/VTreeTextStyle.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <string>

using namespace ulmo;

namespace {

// Internal positions: 0-based; the special values.
constexpr sLONG kTextEnd = -1;
constexpr sLONG kSelectionStart = -1001;
constexpr sLONG kSelectionEnd = -1002;
// An end of -9999: the start (1136, 1115), the end of the text (1116).
constexpr sLONG kEndCode = -10000;

bool IsSpecialPosition(sLONG inPosition)
{
	return inPosition == kTextEnd || inPosition == kSelectionStart || inPosition == kSelectionEnd;
}

// The document a routine works on: the object whose layout it acquires, and the area's view
// when the target is an area.
struct DocumentTarget {
	VRefPtr<VQuillonDocumentObject> fDocument;
	VQuillonAreaView* fView = nullptr;
	int32_t fNext = 1; // the parameter after the target
};

// The area record: the area's document, and its view for the selection positions; false when
// it shows none.
bool MakeAreaDocumentInterface(VFormObject_Quillon& inArea, DocumentTarget& outTarget)
{
	VQuillonAreaView* view = inArea.GetView();
	if (!view)
		return false;
	outTarget.fDocument = GetAreaDocumentObject(inArea);
	outTarget.fView = outTarget.fDocument ? view : nullptr;
	return outTarget.fDocument != nullptr;
}

// The parameter record: the document object of parameter N (no view); false when it holds
// none.
bool MakeParamDocumentInterface(CommandCallBlock& ioBlock, int32_t inNumber, DocumentTarget& outTarget)
{
	VRefPtr<VJSONObject> object(GetParamObject(ioBlock, inNumber, true), false);
	outTarget.fDocument = VRefPtr<VQuillonDocumentObject>(VQuillonComponent::GetDocumentObject(object.Get()));
	outTarget.fNext = inNumber + 1;
	return outTarget.fDocument != nullptr;
}

// The routine's target: the styled-document area the leading form-object reference names,
// else the document object of parameter 1; false to decline the call.
bool FindDocumentTarget(CommandCallBlock& ioBlock, DocumentTarget& outTarget)
{
	// Only a designation by name or an object can name a styled document.
	const bool byName = IsParamStar(ioBlock, 1);
	if (!byName && GetParamKind(ioBlock, 1) != lkObject)
		return false;
	if (GetCommandFormContext(ioBlock)) {
		int32_t next = 1;
		VRefPtr<VFormObjectRef> reference(GetParamFormObjectRef(ioBlock, next), false);
		if (reference) {
			outTarget.fNext = next;
			bool attached = false;
			if (VFormObject_Quillon* area = FindQuillonAreaByRef(ioBlock, *reference, attached); area && MakeAreaDocumentInterface(*area, outTarget))
				return true;
		}
	}
	return !byName && MakeParamDocumentInterface(ioBlock, 1, outTarget);
}

// A special position made a position of the layout: the end of the text, or the view's
// selection (in the body: a header or footer with the focus says nothing of it, whose end
// stands for it). False, language error 59 raised unless quiet, without a view.
bool ResolveSpecialPosition(CommandCallBlock& ioBlock, const DocumentTarget& inTarget, const VQuillonDocumentLayout& inLayout, bool inQuiet, sLONG& ioPosition)
{
	const sLONG length = inLayout.GetTextLength();
	if (ioPosition >= 0 || ioPosition == kTextEnd) {
		ioPosition = ioPosition == kTextEnd ? length : ioPosition;
		return true;
	}
	if (ioPosition != kSelectionStart && ioPosition != kSelectionEnd)
		return false;
	if (!inTarget.fView) {
		if (!inQuiet)
			RaiseCommandError(kErrorInvalidArgument, ioBlock);
		return false;
	}
	sLONG start = 0, end = 0;
	inTarget.fView->GetSelection(start, end);
	if (inTarget.fView->GetFocusPart())
		start = end = length;
	ioPosition = std::min(ioPosition == kSelectionStart ? start : end, length);
	return true;
}

// The range made positions of the layout; false for an end before the start that is no
// special position, or a position that cannot be resolved.
bool ResolveRange(CommandCallBlock& ioBlock, const DocumentTarget& inTarget, const VQuillonDocumentLayout& inLayout, bool inQuiet, sLONG& ioStart, sLONG& ioEnd)
{
	if (ioEnd < ioStart && !IsSpecialPosition(ioEnd))
		return false;
	return ResolveSpecialPosition(ioBlock, inTarget, inLayout, inQuiet, ioStart) && ResolveSpecialPosition(ioBlock, inTarget, inLayout, inQuiet, ioEnd);
}

// Optional start and end at inFirst (internal positions): none gives the whole text, an end
// of -9999 an empty range at the start; false for a start without an end.
bool ReadOptionalRange(CommandCallBlock& ioBlock, int32_t inFirst, sLONG& outStart, sLONG& outEnd)
{
	int32_t start = 0, end = 0;
	outStart = 0;
	outEnd = kTextEnd;
	if (!GetOptionalParamLong(ioBlock, inFirst, start))
		return true;
	if (!GetOptionalParamLong(ioBlock, inFirst + 1, end))
		return false;
	outStart = sLONG(start) - 1;
	outEnd = end == kEndCode + 1 ? outStart : sLONG(end) - 1;
	return true;
}

// Optional start and end at ioNext (internal positions), ioNext moved past them: a missing
// end is the end of the text; none at all the area view's selection (the whole text while a
// header or footer has the focus, or without a view).
void ReadRangeParams(CommandCallBlock& ioBlock, int32_t& ioNext, sLONG& outStart, sLONG& outEnd, const DocumentTarget& inTarget)
{
	int32_t start = 0, end = 0;
	outStart = 0;
	outEnd = kTextEnd;
	if (GetOptionalParamLong(ioBlock, ioNext, start)) {
		++ioNext;
		outStart = sLONG(start) - 1;
		if (GetOptionalParamLong(ioBlock, ioNext, end)) {
			++ioNext;
			outEnd = sLONG(end) - 1;
		}
		return;
	}
	if (inTarget.fView && !inTarget.fView->GetFocusPart())
		inTarget.fView->GetSelection(outStart, outEnd);
}

// The style selectors of 1093 and 1094.
enum : int32_t {
	kSelectorBold = 1,
	kSelectorItalic,
	kSelectorStrikeout,
	kSelectorUnderline,
	kSelectorFontName,
	kSelectorFontSize,
	kSelectorTextColor,
	kSelectorBackColor,
};

// A colour value: a text in CSS colour syntax, or an RGB number made opaque.
bool ReadColorParam(CommandCallBlock& ioBlock, int32_t inNumber, VColor& outColor)
{
	VString text;
	if (GetParamStringIfText(ioBlock, inNumber, text))
		return ParseCSSColor(text, true, outColor);
	outColor = VColor::FromRGBColor(uint32_t(GetParamLong(ioBlock, inNumber)));
	return true;
}

int32_t RGBToLongColor(const VColor& inColor)
{
	return (int32_t(inColor.fRed) << 16) | (int32_t(inColor.fGreen) << 8) | int32_t(inColor.fBlue);
}

// The style the pairs of selector and value from inFirst make (a later pair wins).
VDocCharacterStyle ReadStyleSelectors(CommandCallBlock& ioBlock, int32_t inFirst)
{
	VDocCharacterStyle style;
	for (int32_t pair = inFirst; pair + 1 <= ioBlock.count; pair += 2) {
		const int32_t value = pair + 1;
		switch (GetParamLong(ioBlock, pair)) {
		case kSelectorBold: style.fBold = GetParamLong(ioBlock, value) != 0; break;
		case kSelectorItalic: style.fItalic = GetParamLong(ioBlock, value) != 0; break;
		case kSelectorStrikeout: style.fStrikeout = GetParamLong(ioBlock, value) != 0; break;
		case kSelectorUnderline: style.fUnderline = GetParamLong(ioBlock, value) != 0; break;
		case kSelectorFontName: {
			VString name;
			(void)GetParamString(ioBlock, value, name);
			if (VFont::FontExists(name))
				style.fFontName = name;
			break;
		}
		case kSelectorFontSize: {
			const int32_t size = GetParamLong(ioBlock, value);
			style.fFontSize = size < 1 ? 12.0 : double(size);
			break;
		}
		case kSelectorTextColor:
		case kSelectorBackColor: {
			VColor color;
			if (ReadColorParam(ioBlock, value, color))
				(GetParamLong(ioBlock, pair) == kSelectorTextColor ? style.fColor : style.fBackColor) = color;
			break;
		}
		default: break;
		}
	}
	return style;
}

// An address as URL-encoded: printable ASCII without blanks, each "%" followed by two
// hexadecimal digits.
bool IsEncodedURL(const VString& inURL)
{
	const std::u16string_view url = inURL.View();
	for (size_t i = 0; i < url.size(); ++i) {
		const char16_t c = url[i];
		if (c <= u' ' || c >= 0x7F || c == u'"' || c == u'<' || c == u'>')
			return false;
		if (c == u'%' && (i + 2 >= url.size() || !std::isxdigit(int(url[i + 1])) || !std::isxdigit(int(url[i + 2]))))
			return false;
	}
	return !url.empty();
}

// The first reference of the kind in the stretch, the search going on after each other one.
VSpanRefAtRange FindReferenceOfKind(const VQuillonDocumentLayout& inLayout, sLONG inStart, sLONG inEnd, eSpanTextRef inKind)
{
	for (sLONG from = inStart; from < std::max(inEnd, inStart + 1);) {
		const VSpanRefAtRange found = inLayout.GetReferenceAtRange(from, inEnd < from ? from : inEnd);
		if (found.fKind == kSpanTextRef_None || found.fKind == inKind)
			return found;
		from = found.fEnd;
	}
	return {};
}

class VStyledDocumentRoutines final : public IStyledDocumentRoutines {
public:
	bool SetDocumentPlainText(CommandCallBlock& ioBlock, bool inQuiet, bool& ioOk) override
	{
		return ReplaceRange(ioBlock, inQuiet, ioOk, [](VQuillonDocumentLayout& ioLayout, const VString& inText, sLONG inStart, sLONG inEnd) {
			(void)ioLayout.ReplaceText(inText, inStart, inEnd);
			return true;
		});
	}

	bool SetDocumentStyledText(CommandCallBlock& ioBlock, bool inQuiet, bool& ioOk) override
	{
		return ReplaceRange(ioBlock, inQuiet, ioOk, [](VQuillonDocumentLayout& ioLayout, const VString& inText, sLONG inStart, sLONG inEnd) {
			VSpanTextContent parsed;
			if (!parsed.Read(inText))
				return false;
			(void)ioLayout.ReplaceWithFragment(parsed.GetParagraph(), inStart, inEnd, nullptr);
			return true;
		});
	}

	bool GetDocumentPlainText(CommandCallBlock& ioBlock, bool, bool& ioOk) override
	{
		DocumentTarget target;
		if (!FindDocumentTarget(ioBlock, target))
			return false;
		// The option word as the command made it valid: each reference kind shown as its value
		// (expressions computed first) or as its source.
		int32_t options = 0;
		uLONG word = 0x800;
		if (GetOptionalParamLong(ioBlock, target.fNext, options))
			word = (uLONG(options) & ~0x100u) | 0x400u | 0x800u;
		VQuillonDocumentLayout* layout = nullptr;
		stQuillonGetDocumentInterface reading(target.fDocument.Get(), layout, true);
		if (!layout) {
			SetResultString(ioBlock, VString());
			ioOk = false;
			return true;
		}
		VSpanTextContent copy(layout->CreateFragment(0, layout->GetTextLength()));
		if ((word & 3) == 1) {
			VSpanExpressionCache cache;
			(void)EvaluateDocumentExpressions(copy, GetCommandContext(ioBlock), 0, -1, &cache);
		}
		VString text = copy.GetPlainText(word & kShowRefsSourceBits);
		// Computed values: without the zero-width spaces that keep empty ones in place.
		if ((word & 3) == 1) {
			std::u16string plain(text.View());
			std::erase(plain, u'\u200B');
			text = VString(std::u16string_view(plain));
		}
		SetResultString(ioBlock, text);
		return true;
	}

	bool GetDocumentStyledText(CommandCallBlock& ioBlock, bool inQuiet, bool& ioOk) override
	{
		DocumentTarget target;
		if (!FindDocumentTarget(ioBlock, target))
			return false;
		// A start alone, or an end of -9999: from it to the end; an empty range gives the empty
		// text and false.
		sLONG start = 0, end = kTextEnd;
		int32_t from = 0, to = 0;
		if (GetOptionalParamLong(ioBlock, target.fNext, from)) {
			start = sLONG(from) - 1;
			end = GetOptionalParamLong(ioBlock, target.fNext + 1, to) && to != kEndCode + 1 ? sLONG(to) - 1 : kTextEnd;
		}
		SetResultString(ioBlock, VString());
		VQuillonDocumentLayout* layout = nullptr;
		stQuillonGetDocumentInterface reading(target.fDocument.Get(), layout, true);
		if (start == end || !layout || !ResolveRange(ioBlock, target, *layout, inQuiet, start, end)) {
			ioOk = false;
			return true;
		}
		const std::optional<VDocParagraph> paragraph = layout->CreateParagraph(start, end);
		if (!paragraph)
			ioOk = false;
		else
			SetResultString(ioBlock, VSpanTextContent(*paragraph).Write());
		return true;
	}

	bool SetDocumentTextAttributes(CommandCallBlock& ioBlock, bool inQuiet, bool& ioOk) override
	{
		return OnRange(ioBlock, inQuiet, ioOk, false, kBothPositions, 0, [&](const DocumentTarget&, VQuillonDocumentLayout& ioLayout, sLONG inStart, sLONG inEnd, int32_t inNext) {
			const VDocCharacterStyle style = ReadStyleSelectors(ioBlock, inNext);
			if (style.Mask() != 0)
				(void)ioLayout.ApplyStyle(VTreeTextStyle(style, style.Mask(), inStart, inEnd), true);
			return true;
		});
	}

	bool GetDocumentTextAttributes(CommandCallBlock& ioBlock, bool inQuiet, bool& ioOk) override
	{
		return OnRange(ioBlock, inQuiet, ioOk, true, kBothPositions, 0, [&](const DocumentTarget&, VQuillonDocumentLayout& ioLayout, sLONG inStart, sLONG inEnd, int32_t inNext) {
			// An empty range tells the style typing there takes: the character's before it,
			// unless that one ends a paragraph.
			if (inStart == inEnd && inStart > 0 && ioLayout.GetUniChar(inStart - 1) != kDocParagraphBreak)
				--inStart;
			uLONG mixed = 0;
			const VDocCharacterStyle style = ioLayout.RetainStyles(inStart, inEnd, true)->CreateUniformStyleOnRange(0, inEnd - inStart, mixed);
			VString name;
			double size = 0;
			sLONG faces[kSelectorBackColor + 1] = {};
			VColor fore, back;
			TextStyleAttributes attributes{ &name, &size, &faces[kSelectorBold], &faces[kSelectorItalic], &faces[kSelectorUnderline], &faces[kSelectorStrikeout], &fore, &back };
			ReadTextStyleAttributes(attributes, style, mixed);
			for (int32_t pair = inNext; pair + 1 <= ioBlock.count; pair += 2) {
				const int32_t selector = GetParamLong(ioBlock, pair), variable = pair + 1;
				if (selector == kSelectorFontName)
					SetParamString(ioBlock, variable, name);
				else if (selector == kSelectorFontSize)
					SetParamLong(ioBlock, variable, int32_t(size));
				else if (selector == kSelectorTextColor || selector == kSelectorBackColor)
					SetParamLong(ioBlock, variable, RGBToLongColor(selector == kSelectorTextColor ? fore : back));
				else if (selector >= kSelectorBold && selector <= kSelectorUnderline)
					SetParamLong(ioBlock, variable, faces[selector]);
			}
			return true;
		});
	}

	bool InsertDocumentExpression(CommandCallBlock& ioBlock, bool inQuiet, bool& ioOk) override
	{
		return OnRange(ioBlock, inQuiet, ioOk, false, kRangeParams, 1, [&](const DocumentTarget& inTarget, VQuillonDocumentLayout& ioLayout, sLONG inStart, sLONG inEnd, int32_t) {
			VString source;
			(void)GetParamString(ioBlock, inTarget.fNext, source);
			if (!GetSpanTextRefDelegate().NormalizeExpression(source, GetCommandContext(ioBlock), false))
				return false;
			// Shown in an area: computed at once; else its value waits for a computation.
			VDBLanguageContext* context = inTarget.fView ? GetCommandContext(ioBlock) : nullptr;
			(void)ioLayout.ReplaceWithSpanRef(VSpanTextRef(kSpanTextRef_Expression, source, VString(" ")), inStart, inEnd, context);
			return true;
		});
	}

	bool InsertDocumentLink(CommandCallBlock& ioBlock, bool inQuiet, bool& ioOk) override
	{
		return OnRange(ioBlock, inQuiet, ioOk, false, kRangeParams, 2, [&](const DocumentTarget& inTarget, VQuillonDocumentLayout& ioLayout, sLONG inStart, sLONG inEnd, int32_t) {
			VString label, url;
			(void)GetParamString(ioBlock, inTarget.fNext, label);
			(void)GetParamString(ioBlock, inTarget.fNext + 1, url);
			if (!IsEncodedURL(url))
				return false;
			(void)ioLayout.ReplaceWithSpanRef(VSpanTextRef(kSpanTextRef_URL, url, label), inStart, inEnd, GetCommandContext(ioBlock));
			return true;
		});
	}

	bool ComputeDocumentExpressions(CommandCallBlock& ioBlock, bool inQuiet, bool& ioOk) override
	{
		return OnRange(ioBlock, inQuiet, ioOk, false, kRangeParams, 0, [&](const DocumentTarget&, VQuillonDocumentLayout& ioLayout, sLONG inStart, sLONG inEnd, int32_t) {
			VSpanExpressionCache cache;
			(void)ioLayout.EvaluateExpressions(GetCommandContext(ioBlock), inStart, inEnd, &cache);
			return true;
		});
	}

	bool FreezeDocumentExpressions(CommandCallBlock& ioBlock, bool inQuiet, bool& ioOk) override
	{
		return OnRange(ioBlock, inQuiet, ioOk, false, kRangeParams, 0, [&](const DocumentTarget& inTarget, VQuillonDocumentLayout& ioLayout, sLONG inStart, sLONG inEnd, int32_t inNext) {
			// Shown in an area, the values shown are frozen unless asked to compute them first.
			if (!inTarget.fView || inNext <= ioBlock.count) {
				VSpanExpressionCache cache;
				(void)ioLayout.EvaluateExpressions(GetCommandContext(ioBlock), inStart, inEnd, &cache);
			}
			(void)ioLayout.FreezeExpressions(inStart, inEnd);
			return true;
		});
	}

	bool GetDocumentReferenceAt(CommandCallBlock& ioBlock, bool inQuiet, bool& ioOk) override
	{
		const auto none = [&] { SetResultLong(ioBlock, 0); };
		return OnRange(ioBlock, inQuiet, ioOk, true, kRangeParams, 0, [&](const DocumentTarget&, VQuillonDocumentLayout& ioLayout, sLONG inStart, sLONG inEnd, int32_t inNext) {
			const VSpanRefAtRange found = ioLayout.GetReferenceAtRange(inStart, inEnd);
			const bool any = found.fKind != kSpanTextRef_None;
			sLONG boundStart = found.fStart, boundEnd = found.fEnd;
			if (inNext + 1 <= ioBlock.count && (!any || inStart < boundStart)) {
				// Plain text up to the next reference, or to the end of its first style run.
				const sLONG length = ioLayout.GetTextLength();
				if (!any) {
					const VSpanRefAtRange next = ioLayout.GetReferenceAtRange(inStart, length);
					boundStart = next.fKind == kSpanTextRef_None ? length : next.fStart;
				}
				boundStart = std::min(boundStart, ioLayout.RetainStyles(inStart, length, false)->GetFirstUniformStyleRange(inStart));
			}
			int32_t type = ReferenceKindToContentType(found.fKind);
			if (any && (inStart < found.fStart || inEnd > found.fEnd))
				type = kContentTypeMixed;
			sLONG from = inStart, to = boundStart;
			if (any && inStart >= boundStart) {
				from = boundStart;
				to = boundEnd;
			}
			if (inNext <= ioBlock.count)
				SetParamLong(ioBlock, inNext, int32_t(from + 1));
			if (inNext + 1 <= ioBlock.count)
				SetParamLong(ioBlock, inNext + 1, int32_t(to + 1));
			SetResultLong(ioBlock, type);
			return true;
		}, none);
	}

	bool GetDocumentExpression(CommandCallBlock& ioBlock, bool inQuiet, bool& ioOk) override
	{
		const auto none = [&] { SetResultString(ioBlock, VString()); };
		return OnRange(ioBlock, inQuiet, ioOk, true, kRangeParams, 0, [&](const DocumentTarget&, VQuillonDocumentLayout& ioLayout, sLONG inStart, sLONG inEnd, int32_t) {
			none();
			const VSpanRefAtRange found = FindReferenceOfKind(ioLayout, inStart, inEnd, kSpanTextRef_Expression);
			VString source = found.fRef ? found.fRef->GetReference() : VString();
			if (found.fKind != kSpanTextRef_Expression || !GetSpanTextRefDelegate().NormalizeExpression(source, GetCommandContext(ioBlock), false))
				return false;
			SetResultString(ioBlock, source);
			return true;
		}, none);
	}

	bool GetDocumentExpressionValue(CommandCallBlock& ioBlock, bool inQuiet, bool& ioOk) override
	{
		DocumentTarget probe;
		const auto none = [&] {
			SetParamString(ioBlock, probe.fNext, VString());
			SetParamString(ioBlock, probe.fNext + 1, VString());
		};
		return OnRange(ioBlock, inQuiet, ioOk, true, kRangeParams, 2, [&](const DocumentTarget& inTarget, VQuillonDocumentLayout& ioLayout, sLONG inStart, sLONG inEnd, int32_t) {
			const VSpanRefAtRange found = FindReferenceOfKind(ioLayout, inStart, inEnd, kSpanTextRef_URL);
			if (found.fKind != kSpanTextRef_URL) {
				none();
				return false;
			}
			SetParamString(ioBlock, inTarget.fNext, found.fRef->GetValue());
			SetParamString(ioBlock, inTarget.fNext + 1, found.fRef->GetReference());
			return true;
		}, none, &probe);
	}

	bool GetDocumentTextOptions(CommandCallBlock& ioBlock, bool, bool& ioOk) override
	{
		return OnOptions(ioBlock, ioOk, [&](VQuillonDocumentLayout& ioLayout, int32_t inPair) {
			SetParamBoolean(ioBlock, inPair + 1, (ioLayout.GetReferenceDisplay() & kShowRefsSourceBits) != 0);
		}, false);
	}

	bool SetDocumentTextOptions(CommandCallBlock& ioBlock, bool, bool& ioOk) override
	{
		return OnOptions(ioBlock, ioOk, [&](VQuillonDocumentLayout& ioLayout, int32_t inPair) {
			(void)ioLayout.ShowReferences(GetParamLong(ioBlock, inPair + 1) != 0 ? kShowRefsSources : kShowRefsValues);
		}, true);
	}

private:
	// Option 1, references shown as their sources: the only display option.
	static constexpr int32_t kOptionShowSources = 1;

	// The pairs of option and value (or variable) after the target, each handed to inPair
	// (layout, the pair's first parameter) when an area's view shows the document. Any other
	// option, or one without its value, clears the success; so does reading without a view,
	// while writing then succeeds doing nothing.
	template <class Pair>
	static bool OnOptions(CommandCallBlock& ioBlock, bool& ioOk, const Pair& inPair, bool inWriting)
	{
		DocumentTarget target;
		if (!FindDocumentTarget(ioBlock, target))
			return false;
		VQuillonDocumentLayout* layout = nullptr;
		stQuillonGetDocumentInterface use(target.fDocument.Get(), layout, true);
		if (!layout || (!target.fView && !inWriting)) {
			ioOk = false;
			return true;
		}
		for (int32_t pair = target.fNext; pair <= ioBlock.count; pair += 2) {
			if (pair + 1 > ioBlock.count || GetParamLong(ioBlock, pair) != kOptionShowSources) {
				ioOk = false;
				return true;
			}
			if (target.fView)
				inPair(*layout, pair);
		}
		return true;
	}

	enum RangeForm { kBothPositions, kRangeParams };

	// The target's layout acquired for the command, the range at inRangeAt after the target
	// read in its form and resolved, then inBody(target, layout, start, end, the parameter
	// after the range), whose answer is the success; a target without layout or a range that
	// does not resolve clears it, after inFailed. With ioTarget the target is kept there.
	template <class Body, class Failed = void (*)()>
	static bool OnRange(CommandCallBlock& ioBlock, bool inQuiet, bool& ioOk, bool inReadOnly, RangeForm inForm, int32_t inRangeAt, const Body& inBody, const Failed& inFailed = [] {}, DocumentTarget* ioTarget = nullptr)
	{
		DocumentTarget own;
		DocumentTarget& target = ioTarget ? *ioTarget : own;
		if (!FindDocumentTarget(ioBlock, target))
			return false;
		int32_t next = target.fNext + inRangeAt;
		sLONG start = 0, end = 0;
		if (inForm == kRangeParams) {
			ReadRangeParams(ioBlock, next, start, end, target);
		} else {
			start = sLONG(GetParamLong(ioBlock, next)) - 1;
			end = sLONG(GetParamLong(ioBlock, next + 1)) - 1;
			next += 2;
		}
		VQuillonDocumentLayout* layout = nullptr;
		stQuillonGetDocumentInterface use(target.fDocument.Get(), layout, inReadOnly);
		if (!layout || !ResolveRange(ioBlock, target, *layout, inQuiet, start, end)) {
			inFailed();
			ioOk = false;
			return true;
		}
		ioOk = inBody(static_cast<const DocumentTarget&>(target), *layout, start, end, next);
		return true;
	}

	// text, start, end after the target: the range replaced as inReplace does it, one undo
	// state of the view the document is attached to.
	template <class Replace>
	static bool ReplaceRange(CommandCallBlock& ioBlock, bool inQuiet, bool& ioOk, const Replace& inReplace)
	{
		DocumentTarget target;
		if (!FindDocumentTarget(ioBlock, target))
			return false;
		VString text;
		(void)GetParamString(ioBlock, target.fNext, text);
		sLONG start = 0, end = 0;
		const bool read = ReadOptionalRange(ioBlock, target.fNext + 1, start, end);
		VQuillonDocumentLayout* layout = nullptr;
		stQuillonGetDocumentInterface writing(target.fDocument.Get(), layout, false);
		if (!read || !layout || !ResolveRange(ioBlock, target, *layout, inQuiet, start, end) || !inReplace(*layout, text, start, end))
			ioOk = false;
		return true;
	}
};

VStyledDocumentRoutines sStyledDocumentRoutines;
[[maybe_unused]] const bool sStyledDocumentRoutinesInstalled = (StyledDocumentRoutinesSlot().Install(&sStyledDocumentRoutines), true);

} // namespace
