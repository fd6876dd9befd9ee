// The default titles of standard actions: a title key for the form, application, text and
// styled-document actions and for value keywords, else a readable form of the value.

#include "forms/actions/StandardActions.h"
#include "forms/actions/StyledTextServices.h"
#include "forms/actions/VQzActionManager.h"
#include "forms/actions/stCompositeAction.h"
#include "platform/base/VCriticalSection.h"
#include "platform/scribe/VDimensionCSS.h"
#include "runtime/localization/VQzLocalizationManager.h"

#include <map>

using namespace ulmo;
using namespace StandardActions;

namespace {

// The row holds the address of the action name, not a copy. The table thus needs only addresses
// when it is set up, and the strings themselves are read during a lookup.
struct FormActionTitleKey {
	const VString* fName;
	const char* fKey;
};

// In catalogue order; "editSublist" and "addSublist" have no title.
const FormActionTitleKey kFormActionTitleKeys[] = {
	{ &kActionCancel, "PL_cancel" },
	{ &kActionAccept, "PL_accept" },
	{ &kActionNextRecord, "PL_nextRecord" },
	{ &kActionPreviousRecord, "PL_previousRecord" },
	{ &kActionFirstRecord, "PL_firstRecord" },
	{ &kActionLastRecord, "PL_lastRecord" },
	{ &kActionDeleteRecord, "PL_deleteRecord" },
	{ &kActionNextPage, "PL_nextPage" },
	{ &kActionPreviousPage, "PL_previousPage" },
	{ &kActionFirstPage, "PL_firstPage" },
	{ &kActionLastPage, "PL_lastPage" },
	{ &kActionEditSubrecord, "PL_editSubrecord" },
	{ &kActionDisplaySubrecord, "PL_displaySubrecord" },
	{ &kActionDeleteSubrecord, "PL_deleteSubrecord" },
	{ &kActionAddSubrecord, "PL_addSubrecord" },
	{ &kActionGotoPage, "PL_gotoPage" },
	{ &kActionAutomaticSplitter, "PL_automaticSplitter" },
	{ &kActionUndo, "PL_undo" },
	{ &kActionRedo, "PL_redo" },
	{ &kActionCut, "PL_cut" },
	{ &kActionCopy, "PL_copy" },
	{ &kActionPaste, "PL_paste" },
	{ &kActionClear, "PL_clear" },
	{ &kActionSelectAll, "PL_selectAll" },
	{ &kActionShowClipboard, "PL_showClipboard" },
	{ &kActionDesign, "PL_returnToDesignMode" },
	{ &kActionDatabaseSettings, "PL_databaseSettings" },
	{ &kActionUserMode, "PL_user" },
	{ &kActionApplication, "PL_application" },
	{ &kActionQuit, "PL_quit" },
	{ &kActionDuplicate, "PL_duplicate" },
	{ &kActionMSC, "PL_MSC" },
	{ &kActionOpenBackURL, "PL_openBackURL" },
	{ &kActionOpenForwardURL, "PL_openNextURL" },
	{ &kActionRefreshCurrentURL, "PL_refreshCurrentURL" },
	{ &kActionStopLoadingURL, "PL_stopLoadingURL" },
};

// Both members point to string literals, which need no freeing. FillActionTitleTable turns them
// into VString pairs when the maps are built.
struct ActionTitleRow {
	const char* fText;
	const char* fKey;
};

// These rows are searched before the document rows. The start of a key matters as well as its
// spelling: "color/showDialog" has a "TE_" key and is localized by LocalizeStyledTextKey, while
// "color" has the key "Color" and goes to LocalizeXliffKey.
const ActionTitleRow kTextActionTitleRows[] = {
	{ "fontSize", "CommonSize" }, { "fontStyle", "CommonStyle" },
	{ "color", "Color" }, { "color/showDialog", "TE_ColorDialog" },
	{ "backgroundColor", "AppCommonBackgroundColor" }, { "backgroundColor/showDialog", "TE_BackColorDialog" },
	{ "spell", "SCChecking" }, { "fontItalic", "CommonItalic" },
	{ "fontBold", "CommonBold" }, { "fontUnderline", "CommonUnderline" },
	{ "fontLinethrough", "AppCommonStrikethrough" }, { "font/showDialog", "CommonShowFontDialog" },
	{ "visibleReferences", "TE_ShowReferences" }, { "computeExpressions", "TE_SetDirtyRefs" },
	{ "freezeExpressions", "TE_FreezeRefs" }, { "spell/enabled", "SCChecking" },
	{ "spell/grammarEnabled", "SCEnableGrammarChecking" }, { "spell/autoCorrectionEnabled", "SCAutoCorrection" },
	{ "spell/autoSubstitutionsEnabled", "SCTextSubstitution" }, { "spell/visibleSubstitutions", "SCShowTextSubstitution" },
	{ "spell/removeSubstitution", "SCForgetSubstitution" }, { "spell/autoDashSubstitutionsEnabled", "SCDashSubstitution" },
	{ "spell/autoQuoteSubstitutionsEnabled", "SCQuoteSubstitution" }, { "spell/learn", "SCLearn" },
	{ "spell/unLearn", "SCUnLearn" }, { "spell/ignore", "SCIgnore" },
	{ "spell/forgetIgnore", "SCForgetIgnore" }, { "spell/autoLanguageEnabled", "SCAutoLanguage" },
	{ "spell/showDialog", "SCShowDialog" },
};

// Value keywords are kept apart from action names, because the part after the question mark is
// looked up only in the value tables.
const ActionTitleRow kTextValueTitleRows[] = {
	{ "transparent", "TE_TokenTransparent" },
};

// The sides of the margin, padding and border attributes with their keys.
const ActionTitleRow kDocumentSideTitleRows[] = {
	{ "Left", "TE_TokenLeft" }, { "Right", "TE_TokenRight" }, { "Top", "TE_TokenTop" },
	{ "Bottom", "TE_TokenBottom" }, { "LeftRight", "TE_TokenLeftRight" }, { "TopBottom", "TE_TokenTopBottom" },
};
// Each of these is joined with the six sides above, which gives 30 more actions. The title of a
// joined name is that of the side alone: "marginLeft" gets "TE_TokenLeft", with no mention of the
// margin.
constexpr const char* kDocumentSidedAttributes[] = { "margin", "padding", "borderStyle", "borderColor", "borderWidth" };

// A text may be a plain name or a longer form such as "section/reset", which has its own title
// beside "section". The whole action string is tried first, so a longer row wins over the shorter
// one.
const ActionTitleRow kDocumentActionTitleRows[] = {
	{ "fontStyleQuillon", "CommonStyle" }, { "textUnderlineStyle", "TE_UnderlineStyle" },
	{ "textUnderlineColor", "TE_UnderlineColor" }, { "textUnderlineColor/showDialog", "TE_UnderlineColorDialog" },
	{ "textUnderline", "CommonUnderline" }, { "textLinethroughStyle", "TE_LinethroughStyle" },
	{ "textLinethroughColor", "TE_LinethroughColor" }, { "textLinethroughColor/showDialog", "TE_LinethroughColorDialog" },
	{ "textLinethrough", "AppCommonStrikethrough" }, { "textShadowColor", "TE_ShadowColor" },
	{ "textShadowColor/showDialog", "TE_ShadowColorDialog" }, { "textShadowOffset", "TE_ShadowOffset" },
	{ "textShadow", "TE_Shadow" }, { "textTransform", "TE_TextTransform" },
	{ "dpi", "TE_DPI" }, { "zoom", "TE_Zoom" },
	{ "pageMode", "TE_PageViewMode" }, { "pageSize", "TE_PageSize" },
	{ "pageOrientation", "TE_PageOrientation" }, { "columnCount", "TE_ColumnCount" },
	{ "columnSpacing", "TE_ColumnSpacing" }, { "columnRuleStyle", "TE_ColumnRuleStyle" },
	{ "columnRuleColor", "TE_ColumnRuleColor" }, { "columnRuleWidth", "TE_ColumnRuleWidth" },
	{ "insertColumnBreak", "TE_InsertColumnBreak" }, { "print", "TE_Print" },
	{ "userUnit", "TE_MeasurementUnit" }, { "bookmark", "TE_Bookmarks" },
	{ "width", "TE_Width" }, { "height", "TE_Height" },
	{ "minWidth", "TE_MinWidth" }, { "minHeight", "TE_MinHeight" },
	{ "margin", "TE_Margin" }, { "padding", "TE_Padding" },
	{ "backgroundImage/showDialog", "TE_Image" }, { "backgroundPositionH", "TE_HAlign" },
	{ "backgroundPositionV", "TE_VAlign" }, { "backgroundRepeat", "TE_Repeat" },
	{ "backgroundClip", "TE_Clipping" }, { "backgroundOrigin", "TE_Origin" },
	{ "backgroundSizeH", "TE_Width" }, { "backgroundSizeV", "TE_Height" },
	{ "background", "TE_Background" }, { "borderStyle", "CommonStyle" },
	{ "borderColor", "Color" }, { "borderWidth", "TE_Width" },
	{ "borderRadius", "TE_Radius" }, { "borders", "TE_Border" },
	{ "border", "TE_Border" }, { "inside", "TE_InsideOnly" },
	{ "outside", "TE_OutsideOnly" }, { "direction", "TE_Direction" },
	{ "textAlign", "TE_TextAlign" }, { "lineHeight", "TE_LineHeight" },
	{ "listStyleType", "TE_ListStyleType" }, { "listStartNumber", "TE_ListStartNumber" },
	{ "listStyleImage/showDialog", "TE_ListImage" }, { "textIndent", "TE_TextIndent" },
	{ "styleSheet", "TE_CurrentStyleSheet" }, { "styleSheet/showDialog", "TE_NewStyleSheet" },
	{ "updateStyleSheet", "TE_UpdateStyleSheet" }, { "deleteStyleSheet", "TE_DeleteStyleSheet" },
	{ "newLineStyleSheet", "TE_NewParaStyle" }, { "styleSheets", "TE_StyleSheet" },
	{ "verticalAlign", "TE_VAlign" }, { "paragraph", "TE_ParagraphProperties" },
	{ "image", "TE_ImageProperties" }, { "doc", "TE_DocumentProperties" },
	{ "section/reset", "TE_ResetDefault" }, { "section", "TE_Section" },
	{ "header", "TE_Header" }, { "footer", "TE_Footer" },
	{ "anchorLayout", "TE_AnchorLayout" }, { "moveToFront", "TE_MoveToFront" },
	{ "moveToBack", "TE_MoveToBack" }, { "anchorHorizontalAlign", "TE_AnchorAlignH" },
	{ "anchorVerticalAlign", "TE_AnchorAlignV" }, { "anchorOrigin", "TE_AnchorOrigin" },
	{ "anchorSection", "TE_AnchorSection" }, { "anchorPage", "TE_AnchorPage" },
	{ "fontSuperscript", "TE_TokenSuperscript" }, { "fontSubscript", "TE_TokenSubscript" },
	{ "insertImage", "TE_InsertImage" }, { "insertPageBreak", "TE_InsertPageBreak" },
	{ "insertSectionBreak", "TE_InsertSectionBreak" }, { "refreshImages", "TE_RefreshImages" },
	{ "visiblePageFrames", "TE_ShowPageFrames" }, { "visibleHeaders", "TE_ShowHeaders" },
	{ "visibleFooters", "TE_ShowFooters" }, { "htmlWYSIWIGEnabled", "TE_HtmlWYSIWYG" },
	{ "visibleBackground", "TE_ShowBackground" }, { "visibleHiddenChars", "TE_ShowHiddenChars" },
	{ "visibleHorizontalRuler", "TE_ShowRulerHor" }, { "avoidPageBreakInsideEnabled", "TE_AvoidPageBreakInside" },
	{ "widowAndOrphanControlEnabled", "TE_WidowAndOrphanControl" }, { "merge", "TE_Merge" },
	{ "split", "TE_UnMerge" }, { "borderCollapse", "TE_CollapseBorders" },
	{ "section/differentFirstPage", "TE_FirstPageDifferent" }, { "section/differentLeftRightPages", "TE_LeftRightPagesDifferent" },
	{ "section/name/showDialog", "TE_Rename" }, { "header/remove", "TE_RemoveHeader" },
	{ "footer/remove", "TE_RemoveFooter" },
};

// Several keywords may share a key: "auto", "currentColor", "initial" and "normal" all give
// "TE_TokenAuto", and "center" and "middle" both give "TE_TokenCenter". A title therefore can't be
// turned back into its value.
const ActionTitleRow kDocumentValueTitleRows[] = {
	{ "none", "TE_TokenNone" }, { "solid", "TE_TokenSolid" },
	{ "dotted", "TE_TokenDotted" }, { "dashed", "TE_TokenDashed" },
	{ "double", "TE_TokenDouble" }, { "semi-transparent", "TE_TokenSemiTransparent" },
	{ "word", "TE_TokenWord" }, { "currentColor", "TE_TokenAuto" },
	{ "capitalize", "TE_TokenCapitalize" }, { "uppercase", "TE_TokenUppercase" },
	{ "lowercase", "TE_TokenLowercase" }, { "small-uppercase", "TE_TokenSmallUppercase" },
	{ "auto", "TE_TokenAuto" }, { "embedded", "TE_TokenWeb" },
	{ "page", "TE_TokenPage" }, { "draft", "TE_TokenDraft" },
	{ "landscape", "TE_Landscape" }, { "portrait", "TE_Portrait" },
	{ "left", "TE_TokenLeft" }, { "right", "TE_TokenRight" },
	{ "center", "TE_TokenCenter" }, { "top", "TE_TokenTop" },
	{ "bottom", "TE_TokenBottom" }, { "middle", "TE_TokenCenter" },
	{ "no-repeat", "TE_TokenNoRepeat" }, { "repeat", "TE_TokenRepeat" },
	{ "repeat-x", "TE_TokenRepeatX" }, { "repeat-y", "TE_TokenRepeatY" },
	{ "border-box", "TE_TokenBorderBox" }, { "padding-box", "TE_TokenPaddingBox" },
	{ "content-box", "TE_TokenContentBox" }, { "paper-box", "TE_TokenPaperBox" },
	{ "cover", "TE_TokenCover" }, { "contain", "TE_TokenContain" },
	{ "groove", "TE_TokenGroove" }, { "ridge", "TE_TokenRidge" },
	{ "inset", "TE_TokenInset" }, { "outset", "TE_TokenOutset" },
	{ "justify", "TE_TokenJustified" }, { "initial", "TE_TokenAuto" },
	{ "normal", "TE_TokenAuto" }, { "disc", "TE_TokenDisc" },
	{ "circle", "TE_TokenCircle" }, { "square", "TE_TokenSquare" },
	{ "hollow-square", "TE_TokenHollowSquare" }, { "diamond", "TE_TokenDiamonds" },
	{ "club", "TE_TokenClub" }, { "decimal", "TE_TokenOLDecimal" },
	{ "decimal-leading-zero", "TE_TokenDecimalLeadingZero" }, { "lower-latin", "TE_TokenLowerLatin" },
	{ "lower-roman", "TE_TokenLowerRoman" }, { "upper-latin", "TE_TokenUpperLatin" },
	{ "upper-roman", "TE_TokenUpperRoman" }, { "lower-greek", "TE_TokenLowerGreek" },
	{ "decimal-greek", "TE_TokenDecimalGreek" }, { "armenian", "TE_TokenArmenian" },
	{ "georgian", "TE_TokenGeorgian" }, { "hebrew", "TE_TokenHebrew" },
	{ "hiragana", "TE_TokenHiragana" }, { "katakana", "TE_TokenKatakana" },
	{ "cjk-ideographic", "TE_TokenCJKIdeographic" }, { "baseline", "TE_TokenBaseline" },
	{ "super", "TE_TokenSuperscript" }, { "sub", "TE_TokenSubscript" },
	{ "all", "TE_TokenAll" }, { "current", "TE_TokenCurrent" },
	{ "currentSubSection", "TE_TokenCurrentSubSection" }, { "inline", "TE_TokenInline" },
	{ "front", "TE_TokenFront" }, { "behind", "TE_TokenBehind" },
	{ "header-box", "TE_TokenHeaderBox" }, { "footer-box", "TE_TokenFooterBox" },
};

using ActionTitleTable = std::map<VString, VString>;

// Actions and values have separate maps, and each is split into a text part and a document part.
// Lookups pass the text map first, so it wins if a text is ever in both.
struct ActionTitleTables {
	ActionTitleTable fTextActions;
	ActionTitleTable fTextValues;
	ActionTitleTable fDocumentActions;
	ActionTitleTable fDocumentValues;
};

// There is one set of tables for the whole process, empty until the first lookup that gets past
// the form actions. GetStandardActionTitle calls this with the title lock held, which matters
// because the maps are filled in place.
ActionTitleTables& GetActionTitleTables()
{
	static ActionTitleTables sTables;
	return sTables;
}

// emplace leaves an existing entry alone, so if a text is listed twice the first row counts and
// the later one is dropped without notice.
void FillActionTitleTable(ActionTitleTable& ioTable, const ActionTitleRow* inRows, size_t inCount)
{
	for (size_t i = 0; i < inCount; ++i)
		ioTable.emplace(VString(inRows[i].fText), VString(inRows[i].fKey));
}

// This is called on every lookup that reaches the tables, but does its work once: later calls only
// test two maps for emptiness.
void FillActionTitleTables(ActionTitleTables& ioTables)
{
	// The actions map stands for its values map too, so both must be filled in the same block.
	// Rows added to the values map elsewhere would not be covered by this test.
	if (ioTables.fTextActions.empty()) {
		FillActionTitleTable(ioTables.fTextActions, kTextActionTitleRows, std::size(kTextActionTitleRows));
		FillActionTitleTable(ioTables.fTextValues, kTextValueTitleRows, std::size(kTextValueTitleRows));
	}
	if (ioTables.fDocumentActions.empty()) {
		FillActionTitleTable(ioTables.fDocumentActions, kDocumentActionTitleRows, std::size(kDocumentActionTitleRows));
		const VString colorDialogKey("TE_ColorDialog");
		const VString showDialog("/showDialog");
		// The sided names come after the fixed rows, so a fixed row for a name such as
		// "paddingTop" would keep its own key over the one built here.
		for (const char* attribute : kDocumentSidedAttributes)
			for (const ActionTitleRow& side : kDocumentSideTitleRows)
				ioTables.fDocumentActions.emplace(VString(attribute) + VString(side.fText), VString(side.fKey));
		// The dialog form of the border color and of its six sides all share one key, so
		// "borderColor/showDialog" and "borderColorLeft/showDialog" have the same title.
		ioTables.fDocumentActions.emplace(VString("borderColor") + showDialog, colorDialogKey);
		for (const ActionTitleRow& side : kDocumentSideTitleRows)
			ioTables.fDocumentActions.emplace(VString("borderColor") + VString(side.fText) + showDialog, colorDialogKey);
		FillActionTitleTable(ioTables.fDocumentValues, kDocumentValueTitleRows, std::size(kDocumentValueTitleRows));
	}
}

// The first table with the text wins. When neither has it, outKey is left as it was, so a caller
// that tests the key instead of the result must pass in an empty one.
bool FindActionTitleKey(const ActionTitleTable& inFirst, const ActionTitleTable& inSecond, const VString& inText, VString& outKey)
{
	// The list holds pointers, so the maps are not copied on each search.
	for (const ActionTitleTable* table : { &inFirst, &inSecond }) {
		const auto found = table->find(inText);
		if (found != table->end()) {
			outKey = found->second;
			return true;
		}
	}
	return false;
}

// A value shown as it stands, or a CSS length written back with a blank before its unit.
void MakeValueTitle(const VString& inValue, VString& outTitle)
{
	// The raw value is set first, so both early returns below leave it as the title.
	outTitle = inValue;
	const VIndex length = inValue.GetLength();
	// Positions count from 1, so the one at length is the last character. A value that ends in a
	// digit, such as "120", has no unit to set apart and is kept. The empty value is tested first
	// because it has no last character to read.
	if (length == 0 || (inValue.GetUniChar(length) >= u'0' && inValue.GetUniChar(length) <= u'9'))
		return;
	VDimensionCSS dimension;
	// Words and other texts that don't parse as a dimension stay as they are.
	if (!VDimensionCSS::FromStringCSS(inValue, 96, false, 240, 2, dimension))
		return;
	dimension.ToStringCSS(96, outTitle);
	const VIndex written = outTitle.GetLength();
	// The blank goes before the last two characters, which are taken as the unit: a text written
	// as "12pt" has length 4, so the blank is inserted at position 3 and gives "12 pt". A
	// percentage stays unbroken, and a text of two characters or fewer has no number in front of a
	// unit.
	if (written > 2 && outTitle.GetUniChar(written) != u'%')
		outTitle.Insert(u' ', written - 1);
}

VCriticalSection& GetActionTitleLock()
{
	// As a local static the lock is constructed on first use, so it is ready however early the
	// first caller comes.
	static VCriticalSection sLock;
	return sLock;
}

} // namespace

// This hands out the very lock that GetStandardActionTitle takes. Another thread that holds it
// keeps title lookups waiting, so it should be held briefly.
VCriticalSection& GetStandardActionsLock()
{
	return GetActionTitleLock();
}

// The form actions are tried first by parsed name, then a value after a question mark, then the
// action itself. The result is true exactly when outTitle ends up not empty, so false covers both
// an unknown action and a key that localizes to nothing.
bool VQzActionManager::GetStandardActionTitle(const VString& inAction, VString& outTitle)
{
	// The lock is held until return, through the filling of the tables and the localization, so no
	// thread can search a map while another is still filling it.
	StLocker<VCriticalSection> locker(&GetActionTitleLock());
	const stCompositeAction parsed(inAction);
	const VString& name = parsed.GetName();
	// The parsed name is compared, not the whole action string. A match ends the lookup here even
	// if its title is empty, so the tables below are never a second chance for a form action.
	for (const FormActionTitleKey& entry : kFormActionTitleKeys) {
		if (*entry.fName == name) {
			LocalizeXliffKeyC(entry.fKey, outTitle);
			return !outTitle.IsEmpty();
		}
	}

	ActionTitleTables& tables = GetActionTitleTables();
	FillActionTitleTables(tables);
	// The caller's string may hold an older title, and it would survive if no key were found
	// below.
	outTitle.Clear();
	VString key;
	// Positions start at 1, so this is true when a question mark occurs anywhere. For such an
	// action the title describes the value and not the attribute.
	if (inAction.FindUniChar(u'?') >= 1) {
		// Clearing the background image has a title of its own. Without this test "none" would be
		// found in the document values and give the general "TE_TokenNone".
		if (parsed.value == VString("none") && parsed.name == VString("backgroundImage"))
			key = VString("TE_ClearImage");
		else
			FindActionTitleKey(tables.fTextValues, tables.fDocumentValues, parsed.value, key);
		// No keyword matched, as with a length or a number, so the title is made from the value
		// itself and needs no localization.
		if (key.IsEmpty()) {
			MakeValueTitle(parsed.value, outTitle);
			return !outTitle.IsEmpty();
		}
	} else if (!FindActionTitleKey(tables.fTextActions, tables.fDocumentActions, inAction, key)) {
		// The whole string had no row, so a second form is tried. If the parse reports a value,
		// the name with "/showDialog" is used: the name "color" leads to "color/showDialog" and so
		// to "TE_ColorDialog". Otherwise simpleName is used.
		const VString second = parsed.hasValue ? parsed.name + VString("/showDialog") : parsed.simpleName;
		// The result can be ignored because key stays empty when nothing is found, and the test
		// below then skips the localization.
		FindActionTitleKey(tables.fTextActions, tables.fDocumentActions, second, key);
	}
	if (!key.IsEmpty()) {
		// The prefix of the key alone decides which localizer is asked. A new row must therefore
		// have a key that starts with "TE_" if its text belongs to the styled-text titles, and one
		// that doesn't if it belongs with the others, such as "CommonBold" or "SCLearn".
		if (key.BeginsWith(VString("TE_"), true))
			LocalizeStyledTextKey(key, outTitle);
		else
			LocalizeXliffKey(key, outTitle);
	}
	return !outTitle.IsEmpty();
}
