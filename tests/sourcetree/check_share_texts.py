#!/usr/bin/env python3
"""Every string-list item and XLIFF key the code asks for has its text in share/.

Reads the English XLIFF files of share/en.lproj (numbered lists are <group restype="x-STR#">,
keys are <trans-unit resname>), then walks src/ and tools/ for the call shapes of SHAPES, whose
list, item and key arguments are literals, named constants (constexpr or enumerators, the
caller's own file first), "a ? b : c" of those, or VString("...") of a literal; reference texts
written out (":xliff:Key", ":LIST,ITEM") count wherever they stand. An argument
that is none of these is a computed one: its call site must be named in COMPUTED, which says
which references it can make. Error numbers named in runtime/errors/LanguageErrors.h must have
their texts too (list 29, list 35, or the key "Error<n>"). Prints every reference without a
text, and every computed reference no row of COMPUTED covers; fails when there is one.

  check_share_texts.py [ROOT] [--list]    --list prints every reference found
"""
import pathlib
import re
import sys
import xml.etree.ElementTree as ET

ARGS = [a for a in sys.argv[1:] if not a.startswith("--")]
ROOT = pathlib.Path(ARGS[0]) if ARGS else pathlib.Path(__file__).resolve().parents[2]
XLIFF = "{urn:oasis:names:tc:xliff:document:1.2}"

# name of the call: ("list", list argument, item argument) with argument positions from 0 or a
# fixed list number; ("group", list argument) for a call that reads a whole list; ("named",
# name argument) for one that reads a group by its name; ("key", key argument) for an XLIFF key.
SHAPES = {
	"GetListStringOrId": ("list", 0, 1),
	"GetListStringOrDefault": ("list", 0, 1),
	"GetListString": ("list", 0, 1),
	"GetTagMessage": ("list", 0, 1),
	"LookupListString": ("list", 0, 1),
	"ShowAlertFromList": ("list", 1, 2),
	"ShowAlertFromListWithValue": ("list", 1, 2),
	"ShowOpeningAlert": ("list", 0, 1),
	"ThrowLocalizedError": ("list", 2, 3),
	"ThrowLanguageError": ("list", "91", 1),
	"ThrowLanguageErrorNoStatus": ("list", "91", 1),
	"ThrowLanguageErrorWithDetail": ("list", "91", 1),
	"ThrowLanguageErrorWithPascalDetail": ("list", "91", 1),
	"ThrowLanguageErrorWithText": ("list", "91", 1),
	"ThrowLanguageErrorWithNumber": ("list", "91", 1),
	"ThrowLanguageErrorWithName": ("list", "91", 1),
	"ThrowFileError": ("list", "91", 1),
	"ThrowPlugInError": ("list", "91", 1),
	"ThrowListMessageError": ("list", "93", 1),
	"ThrowErrorWithData": ("list", "94", 1),
	# Wrappers that pass a message index of list 91 on.
	"RaiseDatabaseError": ("list", "91", 1),
	"ThrowErrorWithPath": ("list", "91", 1),
	"RaiseToolkitFileError": ("list", "91", 1),
	"ReportDataSourceError": ("list", "91", 3),
	"GetDatabaseListString": ("list", 1, 2),
	"RefuseAlert": ("list", 0, 1),
	"ListText": ("list", 0, 1),
	"AssignListString": ("list", 0, 1),
	"GetObjectSyntaxMessage": ("list", "519", 0),
	"CheckMessage": ("list", 0, 1),
	"GetOrderedStringsOfGroup": ("named", 0),
	"WriteErrorEntry": ("list", 0, 1),
	"WriteWarningEntry": ("list", 0, 1),
	"MakeLogEntry": ("list", 0, 1),
	"GetListStrings": ("group", 0),
	"GetStringGroupOfList": ("group", 0),
	"LocalizeXliffKeyC": ("key", 0),
	"LocalizeXliffKey": ("key", 0),
	"GetXliffString": ("key", 0),
	"LocalizedKey": ("key", 0),
	"GetXliffStringOrDefault": ("key", 0),
}
# Definitions of these functions, and the raisers that pass their arguments on, are not calls.
DEFINING_FILES = {
	"src/runtime/localization/VQzLocalizationManager.cpp",
	"src/runtime/localization/VQzLocalizationManager.h",
	"src/runtime/errors/ErrorRaisers.h",
	"src/runtime/dialogs/Alerts.h",
	"src/resources/VResourceChain.h",
	"src/resources/VResourceChain.cpp",
	"src/forms/actions/StyledTextServices.cpp",
}
# Files of raisers (shapes of SHAPES) whose bodies pass their own parameters (inList, inMessage
# ...) on to each other: such an argument is covered by the raiser's callers.
PASSING_FILES = {
	"src/runtime/errors/ErrorRaisers.cpp",
}


def error_numbers():
	text = (ROOT / "src/runtime/errors/LanguageErrors.h").read_text(encoding="utf-8")
	return sorted({int(n) for n in re.findall(r"constexpr\s+[\w:]+\s+kErr\w*\s*=\s*(-?\d+)\s*;", text)})


def shown_error_numbers():
	# -1000 is an abort, never shown.
	return [n for n in error_numbers() if n != -1000]


def syntax_item_codes():
	text = (ROOT / "src/language/objects/VListSyntaxAnalyser_items.cpp").read_text(encoding="utf-8")
	body = text[text.index("uBYTE GetSyntaxItemCode"):]
	body = body[:body.index("\n}\n")]
	return sorted({int(n) for n in re.findall(r"return (\d+);", body)} - {0})


def progress_titles():
	text = (ROOT / "src/runtime/progress/VQzProgressIndicator.cpp").read_text(encoding="utf-8")
	return [("list", int(a), int(b)) for a, b in re.findall(r"\{\s*\d+\s*,\s*(\d+)\s*,\s*(\d+)\s*\}", text)]


def action_title_keys():
	text = (ROOT / "src/forms/actions/VQzActionManager_titles.cpp").read_text(encoding="utf-8")
	keys = set(re.findall(r'\{\s*&?[\w":/-]+\s*,\s*"([A-Za-z_]+)"\s*\}', text)) | {"TE_ClearImage", "TE_ColorDialog"}
	return [("key", k) for k in sorted(keys)]


def action_value_keys():
	text = (ROOT / "src/forms/actions/VQzActionManager_values.cpp").read_text(encoding="utf-8")
	keys = set(re.findall(r'\{\s*"[^"]*"\s*,\s*"([A-Za-z][A-Za-z_0-9]*)"\s*\}', text)) | set(re.findall(r'AppText\("([A-Za-z_0-9]+)"\)', text))
	return [("key", k) for k in sorted(keys)]


def text_command_keys():
	text = (ROOT / "src/forms/objects/text/TextCommands.cpp").read_text(encoding="utf-8")
	return [("key", k) for k in sorted(set(re.findall(r'\{ \d+, "([A-Za-z_0-9]+)", "', text)))]


def text_color_keys():
	text = (ROOT / "src/forms/objects/text/VFormObjectTextEdit_ContextMenu.cpp").read_text(encoding="utf-8")
	pairs = re.findall(r'\{ "(FrontColor_\d+)", [^,]+, "(Color_\d+)", [^}]+\}', text)
	return [("key", k) for pair in pairs for k in pair]


def key_name_items():
	text = (ROOT / "src/forms/menus/ShortcutKeys.cpp").read_text(encoding="utf-8")
	tables = re.findall(r'constexpr KeyDisplayIndex k\w+\[\] = \{(.*?)\};', text, re.S)
	items = {int(n) for table in tables for n in re.findall(r'\{\s*(?:0x)?[0-9A-Fa-f]+\s*,\s*(\d+)\s*\}', table)}
	return [("list", 9000, n) for n in sorted(items)]


def lock_message_keys():
	keys = set()
	for path in (ROOT / "src").rglob("*.cpp"):
		keys |= set(re.findall(r'"(LOCKED_CS_[A-Za-z]+)"', path.read_text(encoding="utf-8", errors="replace")))
	return [("key", k) for k in sorted(keys)]


# Computed references: (file, call name, argument text as written) -> the references it makes,
# or ("wrapper", NAME) for the body of a function NAME that passes its own arguments on: NAME
# must then be a shape itself, so that its callers are walked.
COMPUTED = {
	# "_Qz Get Qz App localized string": whatever list and item, or key, the method names.
	("src/language/commands/ApplicationFileCommands.cpp", "GetListString", "GetParamLong(ioBlock, 1)"): lambda: [],
	("src/language/commands/ApplicationFileCommands.cpp", "LocalizeXliffKey", "key"): lambda: [],
	# A plug-in's localized text (637): whatever list and item, or key, the plug-in names.
	("src/plugins/selectors/TextValueSelectors.cpp", "GetListString", "classic.long3"): lambda: [],
	("src/plugins/selectors/TextValueSelectors.cpp", "GetXliffString", "key"): lambda: [],
	# A special user's name: the method processes' user (list 218, item 1).
	("src/network/users/VQzServerUser.cpp", "GetListStringOrId", "inListId"): lambda: [("list", 218, 1)],
	# A display format's ":list,item" reference: whatever string of the database's own localization it names.
	("src/database/application/VApplicationDatabases.cpp", "GetListString", "inList"): lambda: [],
	# The legacy data import's log: its templates and titles, and the messages of its errors.
	("src/database/legacy/VImportLog.cpp", "GetListString", "inList"):
		lambda: [("list", 1200, i) for i in range(1, 12)] + [("list", 1201, n) for n in (1, 2, 3, 4, 5, 6, 7, 11, 12, 13, 14, 15, 16, 18, 19, 20, 21, 23, 24, 25, 26, 27, 31, 35, 36)],
	# The quick report header and footer dialog's popups: its bands, units and codes.
	("src/forms/quickreport/VQRDelegate_HeaderFooter.cpp", "GetListString", "inIndex"): lambda: [("list", 852, i) for i in range(38, 46)],
	# The quick report columns' predefined formats (dates, pictures, times) and operation labels.
	("src/printing/quickreport/VQRDocument_Column.cpp", "GetListStringOrDefault", "inList"):
		lambda: [("list", 73, i) for i in range(1, 9)] + [("list", 75, i) for i in range(1, 8)] + [("list", 148, i) for i in range(1, 6)] + [("list", 135, i) for i in range(1, 7)],
	# The print manager's texts: the printer wait's progress, the held jobs' names, the page texts.
	("src/printing/PrintingProcesses.cpp", "GetListStringOrDefault", "inList"):
		lambda: [("list", 173, i) for i in (1, 2, 3)] + [("list", 852, 60)],
	# The client's upgrade from its server: its question and progress texts.
	("src/network/client/ClientUpgrade.cpp", "LocalizeXliffKeyC", "inKey"): lambda: [("key", k) for k in (
		"AskUpgradeClient", "AppCommonUpdatingClient", "FilesDownloaded", "ExpandApplication", "FinalizeInstallation",
		"AppCommonDownloadingFiles", "AppCommonExpandingArchiveFile")],
	# A read-only built client's failed connection: its messages and their buttons.
	("src/database/opening/ApplicationOpener.cpp", "LocalizeXliffKeyC", "inKey"): lambda: [("key", k) for k in (
		"ClientConnectionToServerFailed", "ClientConnectionToServerFailedUserPicksAlternateServer", "CommonQuit", "CommonSelect")],
	("src/printing/PrintingProcesses.cpp", "LocalizeXliffKeyC", "inKey"): lambda: [("key", "AppCommonPrintingPage"), ("key", "AppCommonPrintProcessingPage")],
	# A server's shutdown notice: the key chosen by the user counts and the time given.
	("src/app/server/ShutdownNoticeDecision.cpp", "LocalizeXliffKey", "decision.fTextKey"): lambda: [("key", k) for k in (
		"TheServerIsShuttingDown", "TheServerWillShutDown", "TheServerWillShutDownWithSleeping", "TheServerWillShutDownOneClient",
		"TheServerWillShutDownOneClientWithSleeping")],
	# The administration window's questions before an action on the selected users or processes.
	("src/monitor/window/VQzMonitorDialog_actions.cpp", "LocalizedKey", "inQuestionKey"): lambda: [("key", "MONI_MSG_" + k) for k in (
		"UsersMessage", "UsersDeconnect", "ProcessKill", "ProcessDebug")],
	# The multi graph's curve labels by process type: a type without a text reads "Type N".
	("src/monitor/window/VQzMonitorDialog_refresh.cpp", "LocalizeXliffKeyC", '("MONI_PROCESS_Type" + number).c_str()'): lambda: [],
	# The import/export engine's messages by the kind of the failure.
	("src/importexport/engine/IE.cpp", "ThrowLocalizedError", "index"): lambda: [("list", 441, i) for i in (2, 3, 4, 5, 6, 7)],
	# The import/export editors' choices by key: delimiters, paddings, platforms, notations, the
	# encoding the process sets; their page labels, row modes and format names by list.
	("src/importexport/editor/ImportExportDelegate.cpp", "LocalizeXliffKeyC", "inKey"): lambda: [("key", "ImpExp_" + k) for k in (
		"Delimiter_Tab", "Delimiter_Semicolon", "Delimiter_Comma", "Delimiter_Space", "Delimiter_None", "Delimiter_Other", "Delimiter_Return",
		"Delimiter_Return_Linefeed", "Delimiter_Linefeed", "Delimiter_Zero", "Platform_Automatic", "Platform_Mac", "Platform_Windows", "Platform_Unix",
		"Platform_Custom", "Notation_Characters", "Notation_Decimal", "Notation_Hexadecimal")] + [("key", "DefinedProgrammatically")],
	("src/importexport/editor/ImportExportDelegate.cpp", "GetListStringOrId", "inList"):
		lambda: [("list", 432, i) for i in range(1, 5)] + [("list", 433, i) for i in (1, 2)] + [("list", 435, i) for i in range(1, 8)],
	# The display formats the editors' popups offer for texts, numbers and booleans, and the
	# date and time formats by their numbers.
	("src/importexport/editor/FieldArea.cpp", "GetListStringOrId", "inList"):
		lambda: [("list", 156, i) for i in range(1, 4)] + [("list", 157, i) for i in range(1, 5)] + [("list", 450, i) for i in range(1, 4)]
		+ [("list", 73, i) for i in range(1, 9)] + [("list", 148, i) for i in range(1, 6)],
	# The editors' delimiter and padding popups, by their keys.
	("src/importexport/editor/DelimiterControls.cpp", "LocalizeXliffKeyC", "inTable.fEntries[i].fKey"): lambda: [("key", "ImpExp_" + k) for k in (
		"Delimiter_Tab", "Delimiter_Semicolon", "Delimiter_Comma", "Delimiter_Space", "Delimiter_None", "Delimiter_Other", "Delimiter_Return",
		"Delimiter_Return_Linefeed", "Delimiter_Linefeed", "Delimiter_Zero")],
	# The field menu's entry that maps no field, on import and on export, and the format
	# menu's entry of no format.
	("src/importexport/editor/FieldMenu.cpp", "GetListStringOrId", "inList"): lambda: [("list", 440, 10), ("list", 440, 11), ("list", 1095, 58)],
	# The name of the run's format in its progress title.
	("src/importexport/engine/IE.cpp", "GetListStringOrId", "GetFormat() + 1"): lambda: [("list", 431, i) for i in range(1, 9)],
	# The names of the two special fonts of style sheets.
	("src/resources/VStyleSheet.cpp", "GetListStringOrId", "inItem"): lambda: [("list", 805, 1), ("list", 805, 2)],
	# The default font and size of each platform a new style sheet gets.
	("src/resources/VStyleSheetManager.cpp", "LocalizeXliffKeyC", "inFontKey"): lambda: [("key", f"k_Default_{p}_Font") for p in ("OSX", "WXP", "W2K", "WinVista")],
	("src/resources/VStyleSheetManager.cpp", "LocalizeXliffKeyC", "inSizeKey"): lambda: [("key", f"k_Default_{p}_Size") for p in ("OSX", "WXP", "W2K", "WinVista")],
	# The text commands' title keys, and the colours of the text context menu.
	("src/forms/objects/text/TextCommands.cpp", "LocalizeXliffKey", "keyText"): text_command_keys,
	("src/forms/objects/text/VFormObjectTextEdit_ContextMenu.cpp", "LocalizeXliffKeyC", "inBackground ? entry.fBackKey : entry.fTextKey"): text_color_keys,
	# The display names of shortcut keys.
	("src/forms/menus/ShortcutKeys.cpp", "GetListStringOrId", "inIndex"): key_name_items,
	# The title keys of the action title tables.
	("src/forms/actions/VQzActionManager_titles.cpp", "LocalizeXliffKeyC", "entry.fKey"): action_title_keys,
	("src/forms/actions/VQzActionManager_titles.cpp", "LocalizeXliffKey", "key"): action_title_keys,
	# The title keys of the value lists and colour lists.
	("src/forms/actions/VQzActionManager_values.cpp", "LocalizeXliffKeyC", "inEntries[index].fKey"): action_value_keys,
	("src/forms/actions/VQzActionManager_values.cpp", "LocalizeXliffKeyC", "inKey"): action_value_keys,
	# The SOAP client's messages, one for each failure it reports.
	("src/web/soap/VSOAPClient.cpp", "GetListStringOrDefault", "inMessage"):
		lambda: [("list", 94, i) for i in (1, 2, 3, 5, 6, 7, 8, 9, 10, 11)],
	# XML command errors: 1 parse problems, 2 every other.
	("src/xml/dom/VXMLMgr.cpp", "ThrowLocalizedError", "inDescriptionIndex"):
		lambda: [("list", 93, 1), ("list", 93, 2)],
	("src/runtime/errors/VErrorQz.cpp", "GetListStringOrId", "token"):
		lambda: [("list", 143, c) for c in syntax_item_codes()],
	("src/runtime/errors/VErrorQz.cpp", "GetListStringOrId", "number - 1000"):
		lambda: [("list", 35, n - 1000) for n in shown_error_numbers() if n >= 1000],
	("src/runtime/errors/VErrorQz.cpp", "LookupListString", "number"):
		lambda: [("list", 29, n) for n in shown_error_numbers() if 0 < n < 1000],
	# No compiled code raises its runtime errors yet: nothing asks for list 159.
	("src/runtime/errors/VErrorQz.cpp", "GetListStringOrId", "-GetErrorNumber() - 20000"): lambda: [],
	("src/runtime/errors/ErrorMessages.cpp", "LookupListString", "entry.fIndex + 1"):
		lambda: [("list", 90, i + 1) for _, i in standard_texts()],
	("src/runtime/errors/ErrorMessages.cpp", "LookupListString", "inNumber - 1000"):
		lambda: [("list", 35, n - 1000) for n in shown_error_numbers() if n >= 1000],
	("src/runtime/errors/ErrorMessages.cpp", "LookupListString", "inNumber"):
		lambda: [("list", 29, n) for n in shown_error_numbers() if 0 < n < 1000],
	("src/runtime/errors/ErrorMessages.cpp", "LookupListString", "n - 1000"):
		lambda: [("list", 35, n - 1000) for n in shown_error_numbers() if n >= 1000],
	("src/runtime/errors/ErrorMessages.cpp", "LookupListString", "n"):
		lambda: [("list", 29, n) for n in shown_error_numbers() if 0 < n < 1000],
	("src/runtime/progress/VQzProgressIndicator.cpp", "GetListStringOrId", "title.fList"): progress_titles,
	# The keys of negative numbers: walked with the error numbers below.
	("src/runtime/errors/ErrorMessages.cpp", "GetXliffString", 'VString::Printf("Error%d", int(n))'): lambda: [],
	("src/runtime/formats/DateTimeText.cpp", "GetXliffString", "key"):
		lambda: [("key", f"Month{m}") for m in range(1, 13)] + [("key", f"MonthAbbreviated{m}") for m in range(1, 13)],
	("src/runtime/formats/DateTimeText.cpp", "LookupListString", "inIndex"): lambda: [("list", 149, i) for i in (1, 2, 3, 4, 5, 6, 8, 9, 10)],
	("src/runtime/formats/DateTimeText.cpp", "GetXliffStringOrDefault", "inKey"): ("wrapper", "LocalizedKey"),
	("src/monitor/window/VQzMonitorDialog_actions.cpp", "LocalizeXliffKeyC", "inKey"): ("wrapper", "LocalizedKey"),
	("src/runtime/localization/XliffDefaults.cpp", "GetXliffString", "VString(inKey)"): ("wrapper", "GetXliffStringOrDefault"),
	# The web server's start errors: ERR_ with the component and the number of each code it reports.
	("src/web/server/VWebServer.cpp", "GetXliffString", "VString(key)"):
		lambda: [("key", "ERR_HTTP_1029"), ("key", "ERR_HTTP_1030"), ("key", "ERR_HTTP_1012")],
	# The texts of the graph rules a template graph breaks.
	("src/xml/graphs/GraphTemplates.cpp", "GetXliffString", "key"): lambda: [("key", "graphError%d" % n) for n in range(1, 15)],
	("src/language/registry/LanguageCatalog.cpp", "GetListString", "k"): lambda: [("list", 34, k) for k in range(1, 17)],
	# The document kinds the desktop opens: groups of four, the last one's extension empty.
	("src/app/application/FileAssociations.cpp", "GetListString", "inIndex"): lambda: [("list", 181, i) for i in range(1, 17)],
	# User mode's window title: the table's counts (121 1, 27 8), a query in the input form (33 1),
	# no table (33 5), a record open (33 9).
	("src/app/usermode/UserMode.cpp", "GetListString", "inList"):
		lambda: [("list", 121, 1), ("list", 27, 8), ("list", 33, 1), ("list", 33, 5), ("list", 33, 9)],
	# The print-form chooser's markers: output (1), input (2), both (17).
	("src/app/usermode/PrintFormDialog.cpp", "GetListString", "inIndex"): lambda: [("list", 19, 1), ("list", 19, 2), ("list", 19, 17)],
	# The headers of the Open recent menu.
	("src/forms/menus/RecentDatabasesMenu.cpp", "GetXliffStringOrDefault", "inKey"):
		lambda: [("key", "Local databases"), ("key", "Remote databases")],
	("src/language/commands/SystemInfoCommands.cpp", "ResolveReference", "reference"): lambda: [],  # the method's own key
	("src/language/objects/ConstantThemes.cpp", "GetXliffString", "inResName"): lambda: [],  # the theme files' own keys
	("src/database/application/VCodeDescriptor.cpp", "GetListStringOrId", "inList"): ("wrapper", "ListText"),
	("src/runtime/text/VSharedString.cpp", "GetListStringOrId", "inList"): ("wrapper", "AssignListString"),
	("src/language/context/FormulaEntryPoints.cpp", "GetListStringOrId", "index"): lambda: [("list", 872, i) for i in formula_check_items()],
	# The method line check's messages.
	# The commands' syntax texts, optional: the syntax is drawn from the command's items when
	# the key has none.
	("src/design/language/ArgumentSyntax.cpp", "LocalizeXliffKey", 'VString("cmd" + std::to_string(inCommand))'): lambda: [],
	("src/design/forms/PropertyThemes.cpp", "LocalizeXliffKey", "inKey"): lambda: [],  # the property list file's own keys
	("src/forms/descriptions/FormPropertyLists.cpp", "LocalizeXliffKey", "name.GetString()"): lambda: [],  # the property list file's own keys
	("src/design/language/LineChecks.cpp", "GetListStringOrId", "inMessage"): lambda: [("list", 872, i) for i in line_check_items()],
	("src/language/objectsyntax/VQzParser.cpp", "GetListStringOrId", "inCode"): ("wrapper", "GetObjectSyntaxMessage"),
	("src/language/objectsyntax/VQzParser.cpp", "GetObjectSyntaxMessage", "error.fCode"): lambda: [("list", 519, i) for i in object_syntax_codes()],
	("src/database/opening/VApplicationOpening_data.cpp", "ShowAlertFromList", "inList"): ("wrapper", "RefuseAlert"),
	("src/runtime/formats/DisplayFormats.cpp", "GetDatabaseListString", "list"): lambda: [],  # a format's own reference
	# LocalizedName's body: each caller gives the folder's name to use when the list has none.
	("src/resources/SpecialFolders.cpp", "GetListString", "inIndex"): lambda: [],
	("src/runtime/dialogs/Alerts.cpp", "GetListStringOrId", "inRecord.fList"): ("wrapper", "ShowAlertFromList"),
	# The list-pair alerts (56: 5 followed by 6 or 7); a confirmation's list and item are its caller's.
	("src/forms/dialogs/AlertDialogs.cpp", "GetListStringOrId", "inList"): lambda: [("list", 56, 5), ("list", 56, 6), ("list", 56, 7)],
	# The quick alert's and the are-you-sure dialog's keys are their callers'.
	("src/forms/dialogs/AlertDialogs.cpp", "LocalizeXliffKey", "inText"): lambda: [],
	("src/forms/dialogs/AlertDialogs.cpp", "GetXliffStringOrDefault", "inXliffKey.ToUTF8().c_str()"): lambda: [],
	# A server method's error message (100 11); the error texts are those of a server's numbers.
	("src/runtime/dialogs/Notifications.cpp", "GetListStringOrId", "inList"): lambda: [("list", 100, 11)],
	# The design locks' message keys, given as literals to the lock operations.
	("src/runtime/dialogs/LockDialogs.cpp", "LocalizeXliffKey", "inKey"): lock_message_keys,
	("src/runtime/dialogs/Alerts.cpp", "GetListStringOrId", "inList"): ("wrapper", "ShowAlertFromListWithValue"),
	# The range alerts of typed numbers: one item a number class.
	("src/forms/entry/EnteredText.cpp", "ShowAlertFromList", "alert"): lambda: [("list", 80, i) for i in (3, 4, 5)],
	# A plain alert's text: the ":xliff:" literals given to it are walked where they are written.
	("src/runtime/dialogs/Alerts.cpp", "ResolveReference", "inText"): lambda: [],
	("src/forms/menus/VTreeMenuItem.cpp", "ResolveReference", "outTitle"): lambda: [],  # the menu item's own title
	("src/forms/menus/VTreeMenu_contextual.cpp", "ResolveReference", "title"): lambda: [],  # the menu item's own title
	("src/forms/editors/ControlArrayAccess.cpp", "ResolveReference", "text"): lambda: [],  # the array element's own reference
	("src/forms/menus/VTreeMenuManager_items.cpp", "ResolveReference", "inText"): lambda: [],  # a menu's or item's own title
	("src/forms/objects/DynamicTitles.cpp", "ResolveReference", "title"): lambda: [],  # an object's own title
	("src/forms/listbox/gridview/VGridView.cpp", "ResolveReference", "ioText"): lambda: [],  # a list box cell's own texts: titles, true and false texts, list items
	("src/language/context/VTreeDatabaseServices.cpp", "ResolveReference", "inText"): lambda: [],  # a list item's own text
	("src/widgets/treeview/TreeListMenus.cpp", "ResolveReference", "text"): lambda: [],  # a list item's own text
	("src/forms/layout/LayoutObject_drawing.cpp", "ResolveReference", "ioText"): lambda: [],  # a layout object's own text or format
	# A form picture's subform that shows no form: why.
	("src/forms/layout/SubFormObject.cpp", "GetListStringOrDefault", "item"): lambda: [("list", 8021, 46), ("list", 8021, 47)],
	# A pass-through: its callers name their own lists, walked where they call it.
	("src/database/application/VQzDatabase_lookups.cpp", "GetListString", "inList"): lambda: [],
	# The method's own list numbers.
	("src/language/commands/ResourceCommands.cpp", "GetListString", "id"): lambda: [],
	("src/language/commands/ResourceCommands.cpp", "GetListStrings", "id"): lambda: [],
	# A dialog array filled from whatever string list its caller names.
	("src/forms/dialogs/DialogVariables.cpp", "GetListStrings", "inList"): lambda: [],
	("src/forms/layout/VLayoutObjectFontSpec.cpp", "LocalizeXliffKeyC", "kKeys[inTheme - 1]"):
		lambda: [("key", k) for k in ("PL_automatic", "PL_automatic_main", "PL_automatic_additional")],
	# A JSON reference of a form description, not a text reference.
	("src/platform/base/VJSONPointerResolver.cpp", "ResolveReference", "reference"): lambda: [],
	("src/runtime/formats/DateTimeText.cpp", "ListText", "inValue < 2 ? inSingular : inSingular + 3"):
		lambda: [("list", 149, i) for i in range(1, 7)],
	("src/language/interpreter/MethodTextCheck.cpp", "GetListStringOrId", "inList"): ("wrapper", "CheckMessage"),
	("src/language/interpreter/MethodTextCheck.cpp", "CheckMessage", "balance.fBalance.fClosedNothing ? balance.fClosesNothing : balance.fNotClosed"):
		lambda: [("list", 872, i) for i in range(1, 7)],
	# The wrappers' own bodies: their callers are walked as shapes of their own.
	("src/database/access/VDBBaseContext.cpp", "ThrowLanguageErrorWithName", "inMessage"): ("wrapper", "RaiseDatabaseError"),
	("src/language/registry/FileParameters.cpp", "ThrowLanguageErrorWithText", "inMessage"): ("wrapper", "ThrowErrorWithPath"),
	("src/language/registry/FileParameters.cpp", "ThrowFileError", "inMessage"): ("wrapper", "RaiseToolkitFileError"),
	("src/language/registry/CommandCallBlock.cpp", "ThrowLanguageError", "textIndex"): lambda: [("list", 91, 110)],
	# The picture compressions' failures, by the command family's message.
	("src/language/commands/PictureCommands.cpp", "ThrowLanguageError", "inMessage"): lambda: [("list", 91, i) for i in (97, 98, 99)],
	# The tag language's messages: the loop error states, and a script's language error.
	("src/web/tags/VQzTagsParser.cpp", "GetListStringOrId", "inList"): ("wrapper", "GetTagMessage"),
	("src/web/tags/VQzTagsParser_blocks.cpp", "GetTagMessage", "kMessages[state - 1][0]"):
		lambda: [("list", 29, 59), ("list", 29, 36), ("list", 29, 52), ("list", 29, 21), ("list", 90, 31), ("list", 90, 48)],
	("src/web/server/ExecuteURLMethod.cpp", "GetTagMessage", "contextError"):
		lambda: [("list", 29, n) for n in shown_error_numbers() if 0 < n < 1000],
	# The data tools' step titles and log entries, by the step or the entry written.
	("src/database/maintenance/CompactDataTools.cpp", "GetListStringOrId", "inList"):
		lambda: [("list", 8009, i) for i in (4, 5, 11)] + [("list", 8000, 6), ("list", 8000, 9), ("list", 1012, 69), ("list", 1012, 70)],
	("src/database/maintenance/CompactDataTools.cpp", "LocalizeXliffKey", "VString(inXliffReference + prefix.GetLength())"):
		lambda: [("key", "Exe_CompactingFailed"), ("key", "Exe_CompactingFailedUsertCanceled")],
	("src/database/maintenance/GenericDataTools.cpp", "GetListStringOrId", "inList"):
		lambda: [("list", 8009, i) for i in (1, 12, 13)] + [("list", 8011, i) for i in (12, 13, 14, 19, 29, 30, 31)],
	("src/database/maintenance/VerifyDataTools.cpp", "WriteErrorEntry", "inList"): lambda: [("list", 8011, 29)],
	("src/database/maintenance/VerifyDataTools.cpp", "WriteWarningEntry", "inList"): lambda: [("list", 8011, 30), ("list", 8011, 31)],
	("src/database/maintenance/VerifyDataTools.cpp", "GetListStringOrId", "inIndex"): lambda: [("list", 8009, i) for i in (2, 3, 8, 9, 10)],
	# The users and groups' faults: reported ones as errors, repaired ones as warnings.
	("src/database/maintenance/VerifyDataTools.cpp", "WriteErrorEntry", "inEntry.fMessage"): lambda: [("list", 8020, i) for i in (1, 2, 4, 5, 6, 11, 12, 13, 14)],
	("src/database/maintenance/VerifyDataTools.cpp", "WriteWarningEntry", "inEntry.fMessage"): lambda: [("list", 8020, i) for i in range(7, 15)],
}


# Lists a translation may add and English leaves out.
OPTIONAL_LISTS = {
	8: "the commands' names in a translation; English uses the grammar's own",
}


def standard_texts():
	text = (ROOT / "src/runtime/errors/ErrorMessages.cpp").read_text(encoding="utf-8")
	table = text[text.index("kStandardTexts[]"):]
	table = table[:table.index("};")]
	return [(int(a), int(b)) for a, b in re.findall(r"\{\s*(\d+)\s*,\s*(\d+)\s*\}", table)]


def formula_check_items():
	text = (ROOT / "src/language/context/FormulaEntryPoints.cpp").read_text(encoding="utf-8")
	body = text[text.index("int32_t GetFormulaCheckMessageIndex"):]
	body = body[:body.index("\n}\n")]
	return sorted({int(n) for n in re.findall(r"return (\d+);", body)} - {0})


def line_check_items():
	text = (ROOT / "src/design/language/LineChecks.cpp").read_text(encoding="utf-8")
	return sorted({int(n) for n in re.findall(r"check\.fMessage = (\d+);", text)})


def object_syntax_codes():
	text = (ROOT / "src/language/objectsyntax/ObjectSyntax.y").read_text(encoding="utf-8")
	return sorted({int(n) for n in re.findall(r"RecordParseError\([^,]+,\s*(\d+)\s*\)", text)})


def expand(row):
	if isinstance(row, tuple):
		if row[1] not in SHAPES:
			raise SystemExit(f"COMPUTED names the wrapper {row[1]}, which is no shape of SHAPES")
		return []
	return row()


def read_share():
	lists, keys, named = {}, {}, {}
	for path in sorted((ROOT / "share/en.lproj").glob("*.xlf")):
		root = ET.parse(path).getroot()
		for group in root.iter(XLIFF + "group"):
			if group.get("restype") == "x-STR#":
				items = lists.setdefault(int(group.get("resname")), {})
			elif group.get("resname"):
				named.setdefault(group.get("resname"), []).extend(u.findtext(XLIFF + "source") or "" for u in group.iter(XLIFF + "trans-unit"))
			if group.get("restype") == "x-STR#":
				for unit in group.iter(XLIFF + "trans-unit"):
					items[int(unit.get("resname"))] = unit.findtext(XLIFF + "source") or ""
		for unit in root.iter(XLIFF + "trans-unit"):
			name = unit.get("resname")
			if name is not None:
				keys[name] = unit.findtext(XLIFF + "source") or ""
	return lists, keys, named


def strip_comments(text):
	text = re.sub(r"/\*.*?\*/", lambda m: "\n" * m.group(0).count("\n"), text, flags=re.S)
	return re.sub(r"//[^\n]*", "", text)


CONSTANT = re.compile(r"(?:constexpr|const)\s+[\w:]+\s+(k\w+)\s*=\s*(-?\d+)\s*;|(?<![\w.])(k\w+)\s*=\s*(-?\d+)\s*[,}]")
TEXT_CONSTANT = re.compile(r"(?:constexpr|const)\s+char\s*(?:const\s*)?\*?\s*(?:const\s+)?(k\w+)(?:\[\])?\s*=\s*\"([^\"]*)\"")


def constants_of(text):
	found = {}
	for m in CONSTANT.finditer(text):
		name, value = (m.group(1), m.group(2)) if m.group(1) else (m.group(3), m.group(4))
		found.setdefault(name, set()).add(int(value))
	for m in TEXT_CONSTANT.finditer(text):
		found.setdefault(m.group(1), set()).add(m.group(2))
	return found


def call_args(text, start):
	"""Arguments of the call whose "(" is at start, split at top-level commas, and the end."""
	depth, args, current, i = 0, [], [], start
	while i < len(text):
		c = text[i]
		if c == '"':
			j = i + 1
			while j < len(text) and text[j] != '"':
				j += 2 if text[j] == "\\" else 1
			current.append(text[i:j + 1])
			i = j + 1
			continue
		if c in "([{":
			depth += 1
			if depth > 1:
				current.append(c)
		elif c in ")]}":
			depth -= 1
			if depth == 0:
				args.append("".join(current).strip())
				return args, i
			current.append(c)
		elif c == "," and depth == 1:
			args.append("".join(current).strip())
			current = []
		else:
			current.append(c)
		i += 1
	return args, i


def resolve(arg, local, shared):
	"""The values an argument can have, or None when it is computed."""
	arg = arg.strip()
	m = re.fullmatch(r"\((.*)\)", arg)
	if m:
		return resolve(m.group(1), local, shared)
	m = re.fullmatch(r"[^?]+\?(.+):(.+)", arg)
	if m:
		a, b = resolve(m.group(1), local, shared), resolve(m.group(2), local, shared)
		return None if a is None or b is None else a | b
	if re.fullmatch(r"-?\d+", arg):
		return {int(arg)}
	m = re.fullmatch(r'(?:ulmo::)?VString\(\s*"([^"]*)"\s*\)|"([^"]*)"', arg)
	if m:
		return {m.group(1) if m.group(1) is not None else m.group(2)}
	m = re.fullmatch(r"(?:ulmo::)?VString\(\s*(k\w+)\s*\)|(k\w+)", arg)
	if m:
		name = m.group(1) or m.group(2)
		if name in local:
			return local[name]
		if name in shared and len(shared[name]) == 1:
			return shared[name]
	return None


def main():
	lists, keys, named = read_share()
	sources = sorted(p for d in ("src", "tools") for p in (ROOT / d).rglob("*") if p.suffix in (".h", ".cpp"))
	texts = {p: strip_comments(p.read_text(encoding="utf-8")) for p in sources}
	shared = {}
	for p, text in texts.items():
		if p.suffix == ".h":
			for name, values in constants_of(text).items():
				shared.setdefault(name, set()).update(values)
	wanted = []  # (reference, where)
	problems = []
	used_computed = set()
	call = re.compile(r"(?<![\w])(" + "|".join(sorted(SHAPES, key=len, reverse=True)) + r"|ResolveReference)\s*\(")
	for p, text in texts.items():
		rel = p.relative_to(ROOT).as_posix()
		local = constants_of(text)
		# Reference texts written out: ":xliff:Key" and ":LIST,ITEM".
		for m in re.finditer(r'":xliff:(\w+)"', text):
			wanted.append((("key", m.group(1)), f"{rel}:{text.count(chr(10), 0, m.start()) + 1}"))
		for m in re.finditer(r'":(\d+),(\d+)"', text):
			wanted.append((("list", int(m.group(1)), int(m.group(2))), f"{rel}:{text.count(chr(10), 0, m.start()) + 1}"))
		if rel in DEFINING_FILES:
			continue
		for m in call.finditer(text):
			name = m.group(1)
			# A declaration or definition (a type before the name) is no call.
			before = text[max(0, m.start() - 40):m.start()]
			if re.search(r"(?:bool|void|VString|VError|sLONG)\s+(?:\w+::)?$", before):
				continue
			args, _ = call_args(text, m.end() - 1)
			line = text.count("\n", 0, m.start()) + 1
			where = f"{rel}:{line}"
			if name == "ResolveReference":
				if args and resolve(args[0], local, shared) is None and not args[0].startswith("VString::Printf"):
					key = (rel, name, args[0])
					if key in COMPUTED:
						used_computed.add(key)
						wanted.extend((r, where) for r in expand(COMPUTED[key]))
					else:
						problems.append(f"{where}: {name} of a computed reference {args[0]!r}: add it to COMPUTED")
				continue
			shape = SHAPES[name]
			positions = shape[1:]
			values = []
			for pos in positions:
				if isinstance(pos, str):
					values.append({int(pos)})
					continue
				if pos >= len(args):  # a defaulted argument: the wrapper's own row covers it
					values = None
					break
				v = resolve(args[pos], local, shared)
				if v is None and rel in PASSING_FILES and re.fullmatch(r"in[A-Z]\w*", args[pos]):
					values = None
					break
				if v is None:
					key = (rel, name, args[pos])
					if key in COMPUTED:
						used_computed.add(key)
						wanted.extend((r, where) for r in expand(COMPUTED[key]))
					else:
						problems.append(f"{where}: {name} with a computed argument {args[pos]!r}: add it to COMPUTED")
					values = None
					break
				values.append(v)
			if values is None:
				continue
			if shape[0] == "list":
				for lst in values[0]:
					# 0 given to ReportDataSourceError stands for its default (its body's row).
					for item in values[1] - ({0} if name == "ReportDataSourceError" else set()):
						wanted.append((("list", lst, item), where))
			elif shape[0] == "group":
				for lst in values[0]:
					wanted.append((("group", lst), where))
			elif shape[0] == "named":
				for name in values[0]:
					wanted.append((("named", name), where))
			else:
				for key in values[0]:
					wanted.append((("key", key), where))
	# The error numbers' own texts: the standard ones, list 29 or 35, else the key Error<n>.
	standard = {a for a, _ in standard_texts()}
	for n in shown_error_numbers():
		if 0 < n < 1000:
			wanted.append((("list", 29, n), "src/runtime/errors/LanguageErrors.h"))
		elif n >= 1000:
			wanted.append((("list", 35, n - 1000), "src/runtime/errors/LanguageErrors.h"))
		elif n <= -9001 or -n not in standard:
			wanted.append((("key", f"Error{n}"), "src/runtime/errors/LanguageErrors.h"))
	for key in COMPUTED:
		if key not in used_computed:
			problems.append(f"{key[0]}: the COMPUTED row for {key[1]}({key[2]}) matches no call any more: remove it")

	seen = set()
	for ref, where in wanted:
		if ref in seen:
			continue
		seen.add(ref)
		if "--list" in sys.argv:
			print(ref, where)
		if ref[0] == "list":
			_, lst, item = ref
			text = lists.get(lst, {}).get(item)
			if text is None or text.strip() == "":
				problems.append(f"{where}: list {lst} item {item} has no text in share/en.lproj")
		elif ref[0] == "group":
			if not lists.get(ref[1]) and ref[1] not in OPTIONAL_LISTS:
				problems.append(f"{where}: list {ref[1]} has no items in share/en.lproj")
		elif ref[0] == "named":
			if not named.get(ref[1]):
				problems.append(f"{where}: the group {ref[1]} has no texts in share/en.lproj")
		else:
			text = keys.get(ref[1])
			if text is None or text.strip() == "":
				problems.append(f"{where}: the key {ref[1]} has no text in share/en.lproj")
	for p in problems:
		print(p)
	print(f"{len(seen)} references, {len(problems)} problems")
	return 1 if problems else 0


if __name__ == "__main__":
	sys.exit(main())
