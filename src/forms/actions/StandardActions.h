#pragma once

// The catalogue of standard action names and the operations on action strings: a name, then
// optionally "?" and key=value pairs joined by "&" ("fontSize?value=12pt"). The names are
// constants built once; consumers compare with them, never with literals of their own.

#include "platform/base/VString.h"

#include <map>

// The actions of forms, windows and the application.
#define QZ_FORM_ACTION_NAMES(X) \
	X(kActionCancel, "cancel") \
	X(kActionAccept, "accept") \
	X(kActionNextRecord, "nextRecord") \
	X(kActionPreviousRecord, "previousRecord") \
	X(kActionFirstRecord, "firstRecord") \
	X(kActionLastRecord, "lastRecord") \
	X(kActionDeleteRecord, "deleteRecord") \
	X(kActionNextPage, "nextPage") \
	X(kActionPreviousPage, "previousPage") \
	X(kActionFirstPage, "firstPage") \
	X(kActionLastPage, "lastPage") \
	X(kActionEditSublist, "editSublist") \
	X(kActionEditSubrecord, "editSubrecord") \
	X(kActionDisplaySubrecord, "displaySubrecord") \
	X(kActionDeleteSubrecord, "deleteSubrecord") \
	X(kActionAddSublist, "addSublist") \
	X(kActionAddSubrecord, "addSubrecord") \
	X(kActionGotoPage, "gotoPage") \
	X(kActionAutomaticSplitter, "automaticSplitter") \
	X(kActionUndo, "undo") \
	X(kActionRedo, "redo") \
	X(kActionCut, "cut") \
	X(kActionCopy, "copy") \
	X(kActionPaste, "paste") \
	X(kActionClear, "clear") \
	X(kActionSelectAll, "selectAll") \
	X(kActionShowClipboard, "showClipboard") \
	X(kActionDesign, "design") \
	X(kActionDatabaseSettings, "databaseSettings") \
	X(kActionUserMode, "userMode") \
	X(kActionApplication, "application") \
	X(kActionQuit, "quit") \
	X(kActionDuplicate, "duplicate") \
	X(kActionMSC, "msc") \
	X(kActionOpenBackURL, "openBackURL") \
	X(kActionOpenForwardURL, "openForwardURL") \
	X(kActionRefreshCurrentURL, "refreshCurrentURL") \
	X(kActionStopLoadingURL, "stopLoadingURL")

// The styled-document actions that are constants.
#define QZ_DOCUMENT_ACTION_NAMES(X) \
	X(kActionFontBold, "fontBold") \
	X(kActionFontItalic, "fontItalic") \
	X(kActionFontUnderline, "fontUnderline") \
	X(kActionFontLinethrough, "fontLinethrough") \
	X(kActionFontSuperscript, "fontSuperscript") \
	X(kActionFontSubscript, "fontSubscript") \
	X(kActionFontShowDialog, "font/showDialog") \
	X(kActionVisibleReferences, "visibleReferences") \
	X(kActionComputeExpressions, "computeExpressions") \
	X(kActionFreezeExpressions, "freezeExpressions") \
	X(kActionSpellEnabled, "spell/enabled") \
	X(kActionSpellGrammarEnabled, "spell/grammarEnabled") \
	X(kActionSpellAutoCorrectionEnabled, "spell/autoCorrectionEnabled") \
	X(kActionSpellAutoSubstitutionsEnabled, "spell/autoSubstitutionsEnabled") \
	X(kActionSpellVisibleSubstitutions, "spell/visibleSubstitutions") \
	X(kActionSpellRemoveSubstitution, "spell/removeSubstitution") \
	X(kActionSpellAutoDashSubstitutionsEnabled, "spell/autoDashSubstitutionsEnabled") \
	X(kActionSpellAutoQuoteSubstitutionsEnabled, "spell/autoQuoteSubstitutionsEnabled") \
	X(kActionSpellLearn, "spell/learn") \
	X(kActionSpellUnLearn, "spell/unLearn") \
	X(kActionSpellIgnore, "spell/ignore") \
	X(kActionSpellForgetIgnore, "spell/forgetIgnore") \
	X(kActionSpellAutoLanguageEnabled, "spell/autoLanguageEnabled") \
	X(kActionSpellShowDialog, "spell/showDialog") \
	X(kActionInsertImage, "insertImage") \
	X(kActionInsertPageBreak, "insertPageBreak") \
	X(kActionInsertSectionBreak, "insertSectionBreak") \
	X(kActionRefreshImages, "refreshImages") \
	X(kActionPrint, "print") \
	X(kActionVisiblePageFrames, "visiblePageFrames") \
	X(kActionVisibleHeaders, "visibleHeaders") \
	X(kActionVisibleFooters, "visibleFooters") \
	X(kActionHtmlWYSIWIGEnabled, "htmlWYSIWIGEnabled") \
	X(kActionVisibleBackground, "visibleBackground") \
	X(kActionVisibleHiddenChars, "visibleHiddenChars") \
	X(kActionVisibleHorizontalRuler, "visibleHorizontalRuler") \
	X(kActionAvoidPageBreakInsideEnabled, "avoidPageBreakInsideEnabled") \
	X(kActionWidowAndOrphanControlEnabled, "widowAndOrphanControlEnabled") \
	X(kActionMerge, "merge") \
	X(kActionSplit, "split") \
	X(kActionBorderCollapse, "borderCollapse") \
	X(kActionSectionDifferentFirstPage, "section/differentFirstPage") \
	X(kActionSectionDifferentLeftRightPages, "section/differentLeftRightPages") \
	X(kActionSectionNameShowDialog, "section/name/showDialog") \
	X(kActionHeaderRemove, "header/remove") \
	X(kActionFooterRemove, "footer/remove") \
	X(kActionBackgroundColorShowDialog, "backgroundColor/showDialog")

// The entity actions, on a variable holding an entity object.
#define QZ_ENTITY_ACTION_NAMES(X) \
	X(kActionNextEntity, "NextEntity") \
	X(kActionPreviousEntity, "PreviousEntity") \
	X(kActionFirstEntity, "FirstEntity") \
	X(kActionLastEntity, "LastEntity") \
	X(kActionSaveEntity, "SaveEntity") \
	X(kActionDropEntity, "DropEntity") \
	X(kActionReloadEntity, "ReloadEntity")

// Keys and the placeholder title that carry actions.
#define QZ_ACTION_KEY_NAMES(X) \
	X(kStandardActionNameKey, "Qz_standard_action_name") \
	X(kStandardActionCodeKey, "Qz_standard_action") \
	X(kActionTitlePlaceholder, "Qz_action_title") \
	X(kStandardActionTreeName, "__Qz_StandardAction_Tree_Internal_Name__")

namespace StandardActions {
#define QZ_DECLARE_ACTION_NAME(inName, inText) extern const ulmo::VString inName;
QZ_FORM_ACTION_NAMES(QZ_DECLARE_ACTION_NAME)
QZ_DOCUMENT_ACTION_NAMES(QZ_DECLARE_ACTION_NAME)
QZ_ENTITY_ACTION_NAMES(QZ_DECLARE_ACTION_NAME)
QZ_ACTION_KEY_NAMES(QZ_DECLARE_ACTION_NAME)
#undef QZ_DECLARE_ACTION_NAME
// No standard action.
extern const ulmo::VString kEmptyAction;
} // namespace StandardActions

using ActionParameterMap = std::map<ulmo::VString, ulmo::VString>;

// The name part: the text before the first "?", all of it when there is none.
ulmo::VString ParseActionString(const ulmo::VString& inAction);
// Adds the pairs after the first "?" (the first occurrence of a key wins; pairs without "="
// are skipped); the map's size afterwards, 0 when the string has no "?".
size_t ParseActionParameters(const ulmo::VString& inAction, ActionParameterMap& ioParameters);
// The text of "value", else of "index"; false, the out value untouched, when neither is given.
bool GetActionParameterText(const ulmo::VString& inAction, ulmo::VString& outText);
bool GetActionParameterLong(const ulmo::VString& inAction, ulmo::sLONG& outValue);
// Appends the non-empty segments of the name before its last "/"; the list's size afterwards.
size_t SplitActionPath(const ulmo::VString& inAction, ulmo::VectorOfVString& ioSegments);
// Whether the name parts are the same character sequences.
bool SameActionName(const ulmo::VString& inFirst, const ulmo::VString& inSecond);
