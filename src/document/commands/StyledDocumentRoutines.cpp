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
#include "language/registry/CommandCallBlock.h"
#include "language/registry/DesignationParameters.h"
#include "language/registry/ParameterGetters.h"
#include "language/registry/ResultSetters.h"
#include "runtime/errors/LanguageErrors.h"
#include "values/LanguageValue.h"

#include "platform/scribe/VSpanTextContent.h"

#include <algorithm>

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

// The document a routine works on: the object whose layout it acquires, and the area's view
// when the target is an area.
struct DocumentTarget {
	VRefPtr<VQuillonDocumentObject> fDocument;
	VQuillonAreaView* fView = nullptr;
	int32_t fNext = 1; // the parameter after the target
};

// The routine's target; false to decline the call.
bool MakeAreaOrParamDocumentInterface(CommandCallBlock& ioBlock, DocumentTarget& outTarget)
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
			if (VFormObject_Quillon* area = FindQuillonAreaByRef(ioBlock, *reference, attached); area && area->GetView()) {
				outTarget.fDocument = GetAreaDocumentObject(*area);
				if (outTarget.fDocument) {
					outTarget.fView = area->GetView();
					return true;
				}
			}
		}
	}
	if (byName)
		return false;
	VRefPtr<VJSONObject> object(GetParamObject(ioBlock, 1, true), false);
	outTarget.fDocument = VRefPtr<VQuillonDocumentObject>(VQuillonComponent::GetDocumentObject(object.Get()));
	outTarget.fNext = 2;
	return outTarget.fDocument != nullptr;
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

// Optional start and end at inFirst (internal positions): none gives the whole text, a start
// alone an empty range there.
void ReadOptionalRange(CommandCallBlock& ioBlock, int32_t inFirst, sLONG& outStart, sLONG& outEnd)
{
	int32_t start = 0, end = 0;
	outStart = 0;
	outEnd = kTextEnd;
	if (!GetOptionalParamLong(ioBlock, inFirst, start))
		return;
	outStart = sLONG(start) - 1;
	outEnd = GetOptionalParamLong(ioBlock, inFirst + 1, end) ? sLONG(end) - 1 : outStart;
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
		if (!MakeAreaOrParamDocumentInterface(ioBlock, target))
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
			(void)copy.EvalExpressions(0, copy.GetLength(), GetCommandContext(ioBlock), &cache);
		}
		SetResultString(ioBlock, copy.GetPlainText(word & kShowRefsSourceBits));
		return true;
	}

	bool GetDocumentStyledText(CommandCallBlock& ioBlock, bool inQuiet, bool& ioOk) override
	{
		DocumentTarget target;
		if (!MakeAreaOrParamDocumentInterface(ioBlock, target))
			return false;
		// A start alone: from it to the end; an empty range gives the empty text and false.
		sLONG start = 0, end = kTextEnd;
		int32_t from = 0, to = 0;
		if (GetOptionalParamLong(ioBlock, target.fNext, from)) {
			start = sLONG(from) - 1;
			end = GetOptionalParamLong(ioBlock, target.fNext + 1, to) ? sLONG(to) - 1 : kTextEnd;
		}
		SetResultString(ioBlock, VString());
		VQuillonDocumentLayout* layout = nullptr;
		stQuillonGetDocumentInterface reading(target.fDocument.Get(), layout, true);
		if (start == end || !layout || !ResolveRange(ioBlock, target, *layout, inQuiet, start, end)) {
			ioOk = false;
			return true;
		}
		SetResultString(ioBlock, VSpanTextContent(layout->CreateParagraph(start, end)).Write());
		return true;
	}

private:
	// text, start, end after the target: the range replaced as inReplace does it, one undo
	// state of the view the document is attached to.
	template <class Replace>
	static bool ReplaceRange(CommandCallBlock& ioBlock, bool inQuiet, bool& ioOk, const Replace& inReplace)
	{
		DocumentTarget target;
		if (!MakeAreaOrParamDocumentInterface(ioBlock, target))
			return false;
		VString text;
		(void)GetParamString(ioBlock, target.fNext, text);
		sLONG start = 0, end = 0;
		ReadOptionalRange(ioBlock, target.fNext + 1, start, end);
		VQuillonDocumentLayout* layout = nullptr;
		stQuillonGetDocumentInterface writing(target.fDocument.Get(), layout, false);
		if (!layout || !ResolveRange(ioBlock, target, *layout, inQuiet, start, end) || !inReplace(*layout, text, start, end))
			ioOk = false;
		return true;
	}
};

VStyledDocumentRoutines sStyledDocumentRoutines;
[[maybe_unused]] const bool sStyledDocumentRoutinesInstalled = (StyledDocumentRoutinesSlot().Install(&sStyledDocumentRoutines), true);

} // namespace
