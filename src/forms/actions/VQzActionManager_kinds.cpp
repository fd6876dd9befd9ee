// The standard actions an object of a kind may carry, as the form editor offers them.

#include "forms/actions/StandardActions.h"
#include "forms/actions/VQzActionManager.h"

#include <algorithm>

using namespace ulmo;
using namespace StandardActions;

namespace {

// Kind 16 and the default kinds of ListStandardActionsForKind draw on this list. It is built on
// the first call and then kept, so later calls only hand out a reference. Callers copy from it and
// must not expect a list of their own.
const VectorOfVString& ButtonActions()
{
	static const VectorOfVString sList = {
		kActionCancel, kActionAccept, kActionNextRecord, kActionPreviousRecord, kActionFirstRecord, kActionLastRecord,
		kActionDeleteRecord, kActionNextPage, kActionPreviousPage, kActionFirstPage, kActionLastPage, kActionEditSubrecord,
		kActionDisplaySubrecord, kActionDeleteSubrecord, kActionAddSublist, kActionAddSubrecord, kActionUndo, kActionRedo,
		kActionCut, kActionCopy, kActionPaste, kActionClear, kActionSelectAll, kActionShowClipboard, kActionDesign,
		kActionDatabaseSettings, kActionUserMode, kActionQuit, kActionDuplicate, kActionMSC, kActionOpenBackURL,
		kActionOpenForwardURL, kActionRefreshCurrentURL, kActionStopLoadingURL, kActionFontShowDialog,
		kActionSpellGrammarEnabled, kActionSpellAutoDashSubstitutionsEnabled, kActionSpellAutoQuoteSubstitutionsEnabled,
		kActionSpellAutoLanguageEnabled, kActionComputeExpressions, kActionFreezeExpressions, kActionSpellRemoveSubstitution,
		kActionSpellLearn, kActionSpellUnLearn, kActionSpellIgnore, kActionSpellForgetIgnore, kActionSpellShowDialog,
		kActionInsertImage, kActionInsertPageBreak, kActionInsertSectionBreak, VString("insertColumnBreak"),
		kActionRefreshImages, kActionPrint, kActionMerge, kActionSplit, kActionBorderCollapse, kActionSectionNameShowDialog,
		kActionHeaderRemove, kActionFooterRemove, kActionBackgroundColorShowDialog, VString("moveToFront"), VString("moveToBack"),
	};
	return sList;
}

// This is the whole offer for kinds 20 and 21, which get neither the button actions nor
// kActionGotoPage.
const VectorOfVString& ToggleActions()
{
	static const VectorOfVString sList = {
		kActionFontItalic, kActionFontBold, kActionFontUnderline, kActionFontLinethrough, kActionSpellEnabled,
		kActionVisibleReferences, kActionSpellAutoCorrectionEnabled, kActionSpellAutoSubstitutionsEnabled,
		kActionSpellVisibleSubstitutions, kActionFontSuperscript, kActionFontSubscript, kActionVisiblePageFrames,
		kActionVisibleHeaders, kActionVisibleFooters, kActionHtmlWYSIWIGEnabled, kActionVisibleBackground,
		kActionVisibleHiddenChars, kActionVisibleHorizontalRuler, kActionAvoidPageBreakInsideEnabled,
		kActionWidowAndOrphanControlEnabled, kActionSectionDifferentFirstPage, kActionSectionDifferentLeftRightPages,
	};
	return sList;
}

// The attribute actions that take values, built from their names and target prefixes.
const VectorOfVString& ValueActions()
{
	// The lambda runs once, when the static is initialized, and C++ makes concurrent first callers
	// wait until the list is complete.
	static const VectorOfVString sList = [] {
		VectorOfVString list;
		auto add = [&list](std::initializer_list<const char*> inNames) {
			for (const char* name : inNames)
				list.emplace_back(name);
		};
		// Each name goes in bare first and then once per prefix, so "margin" with the eight box
		// prefixes gives nine entries: "margin", "doc/margin", "paragraph/margin" and so on to
		// "footer/margin".
		auto prefixed = [&list](std::initializer_list<const char*> inNames, std::initializer_list<const char*> inPrefixes) {
			for (const char* name : inNames) {
				list.emplace_back(name);
				for (const char* prefix : inPrefixes)
					list.push_back(VString(prefix) + VString(name));
			}
		};
		const auto boxPrefixes = { "doc/", "paragraph/", "paragraph/inside/", "paragraph/outside/", "image/", "section/", "header/", "footer/" };
		// Unlike the box prefixes, these leave out "paragraph/inside/" and "paragraph/outside/",
		// so attributes built with them get no inside or outside form.
		const auto backgroundPrefixes = { "doc/", "paragraph/", "image/", "section/", "header/", "footer/" };
		add({ "fontSize", "color", "backgroundColor", "textUnderlineStyle", "textUnderlineColor", "textLinethroughStyle",
			"textLinethroughColor", "textShadowOffset", "textShadowColor", "textTransform", "dpi", "zoom", "userUnit", "pageMode",
			"pageSize", "pageOrientation", "section/pageOrientation", "columnCount", "section/columnCount", "columnSpacing",
			"section/columnSpacing", "columnRuleStyle", "section/columnRuleStyle", "columnRuleColor", "section/columnRuleColor",
			"columnRuleWidth", "section/columnRuleWidth", "bookmark" });
		add({ "width", "paragraph/width", "image/width", "image/height", "minWidth", "paragraph/minWidth", "image/minWidth",
			"minHeight", "paragraph/minHeight", "image/minHeight" });
		prefixed({ "margin", "padding" }, boxPrefixes);
		// The bare "backgroundColor" is already in the first group. Only the prefixed forms are
		// written out here, because prefixed() would add the bare name a second time.
		add({ "doc/backgroundColor", "paragraph/backgroundColor", "image/backgroundColor", "section/backgroundColor",
			"header/backgroundColor", "footer/backgroundColor" });
		// Seven names, each bare and with six prefixes, make 49 entries.
		prefixed({ "backgroundPositionH", "backgroundPositionV", "backgroundRepeat", "backgroundClip", "backgroundOrigin",
					 "backgroundSizeH", "backgroundSizeV" },
			backgroundPrefixes);
		prefixed({ "borderStyle", "borderColor", "borderWidth" }, boxPrefixes);
		// The radius takes the shorter prefix list, so it adds seven entries where each of the
		// other border attributes adds nine.
		prefixed({ "borderRadius" }, backgroundPrefixes);
		add({ "direction", "textAlign", "lineHeight", "listStyleType", "listStartNumber", "textIndent", "verticalAlign",
			"styleSheet", "paragraph/styleSheet", "image/styleSheet", "newLineStyleSheet", "anchorLayout",
			"anchorHorizontalAlign", "anchorVerticalAlign", "anchorOrigin", "anchorSection", "anchorPage" });
		return list;
	}();
	return sList;
}

} // namespace

// Both vectors are appended to, not replaced, and receive the same entries in the same order. A
// caller that wants only this kind's actions must pass them in empty.
void VQzActionManager::ListStandardActionsForKind(VectorOfVString& ioFirst, VectorOfVString& ioSecond, sLONG inKind) const
{
	VectorOfVString names;
	switch (inKind) {
		case 16:
			// The splitter action comes ahead of the button actions and is offered for this kind
			// alone.
			names.push_back(kActionAutomaticSplitter);
			names.insert(names.end(), ButtonActions().begin(), ButtonActions().end());
			break;
		case 19:
		case 25:
		case 29:
		case 31:
		case 37:
		case 38:
			// These kinds offer a single action, so each vector grows by two entries: the empty
			// action and this one.
			names.push_back(kActionGotoPage);
			break;
		case 20:
		case 21:
			names = ToggleActions();
			break;
		case 28:
			// Kind 28 gets the same value actions as kind 30, with the page action in front of
			// them.
			names.push_back(kActionGotoPage);
			names.insert(names.end(), ValueActions().begin(), ValueActions().end());
			break;
		case 30:
			names = ValueActions();
			break;
		default:
			// A kind not named above is no error: it gets the button actions without the splitter.
			names = ButtonActions();
			break;
	}
	// The extra 1 is for the empty action. With an empty vector and kind 19 the sum is 0 + 1 + 1 =
	// 2, so 120 is reserved; a larger sum is reserved as it is. This sets capacity only, and the
	// sizes change below.
	ioFirst.reserve(std::max<size_t>(ioFirst.size() + names.size() + 1, 120));
	ioSecond.reserve(std::max<size_t>(ioSecond.size() + names.size() + 1, 120));
	// The empty action heads the entries of this call, so in a vector that already held entries it
	// stands between the old ones and the new.
	ioFirst.push_back(kEmptyAction);
	ioSecond.push_back(kEmptyAction);
	ioFirst.insert(ioFirst.end(), names.begin(), names.end());
	ioSecond.insert(ioSecond.end(), names.begin(), names.end());
}
