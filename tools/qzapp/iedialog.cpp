// qzapp ie dialog APP.QzB export|import|import-odbc|export-odbc [FILE|DSN] [--settings S.xml] --script
// S.json [--capture OUT.png]: the run as the language's export or import (into or from a data
// source's table for export-odbc and import-odbc) asks for it with the dialog
// flag, in the application's first process, its editor answered by the script, a JSON array
// of steps played in order against the open dialog:
//   {"set": {"VAR": VALUE, ...}}   a number or a text typed into each variable, then the
//                                  variable's event (as after the user's change)
//   {"choose": ["ARRAY", N]}       element N of a popup chosen, then its event
//   {"click": "NAME"}              a button's event; "b_OK" accepts when it is enabled,
//                                  "b_Cancel" cancels
//   {"select": ["LIST", N]}        item N of a hierarchical list ("t_Page", "t_Mode",
//                                  "l_Fields", "l_Form") selected, then its event
//   {"doubleClick": ["l_Fields", N]}  the list's N-th field taken by the current row
//   {"row": N}                     row N becomes the current row
//   {"assign": [ROW, FIELD]}       the field (of the settings' table) chosen in row ROW
//   {"width": [ROW, N]}            N typed in row ROW's width box (fixed-width text); a
//                                  refused width is listed in "refused"
//   {"answerFile": "PATH"}         the next file dialog (b_Browse, b_Save, b_Load) chooses
//                                  PATH; without an answer a file dialog is cancelled
//   {"press": [X, Y]}              a click at (X, Y) of the field area (in a width box: it
//                                  is edited)
//   {"type": "TEXT"}               each character typed, as keys of the field area ("\r"
//                                  ends a width box); one not taken is listed in "refused"
//   {"key": "NAME"}                a key by its name ("Delete", "Return", "Escape" ...)
//   {"menu": [ROW, "ITEM"]}        row ROW's menu (its fields, or a new table's field kinds)
//                                  shown and the item of that title clicked; a menu without
//                                  it is dismissed and the step listed in "refused"
//   {"drag": [X, Y, DX]}           a press at (X, Y) of the field area, the mouse moved DX
//                                  pixels across and released (a row's edge moves with it)
//   {"formats": [ROW, "ITEM"]}     row ROW's right click: its display formats shown and the
//                                  item of that title clicked, as "menu" does
//   {"scroll": X}                  the field area's rows and preview scrolled sideways to X
//                                  pixels (within the rows' extent)
//   {"capture": "PATH"}            the dialog's window as a PNG
//   {"wait": MS}                   the dialog shown, untouched, for that long (to be looked at
//                                  from outside, on a display)
//   {"awaitUser": "PATH"}          the dialog drawn and PATH written, then left to the user
//                                  until they close it (the steps after it never play)
//   {"print": {"long": [...], "text": [...], "array": [...], "enabled": [...], "visible": [...]}}
//                                  what those variables and objects show, kept in order
// It prints one JSON object: "opened", "accepted", "prints" (one object per print step),
// "refused" (the steps the editor refused),
// "rows" (the rows the editor ended with), "ok" (the run's result), "error" (the language
// error), "file" and "settings" (the bag the run ended with, as XML). A script that ends
// without closing the dialog cancels it. QZ_DISPLAY=sdl shows the dialog in a window while
// the steps play. --capture writes the window after the last step of a script that leaves
// the dialog open (a "capture" step, before). Exit status: 0 played (the
// run's result is in the output), 2 a wrong command line or script.

#include "QzAppBuild.h"

#include "app/win32/ShellTraps.h"
#include "runtime/windows/VQzWindowManager.h"
#include "widgets/painters/VI_Manager.h"

#include "database/application/VQzDatabase_application.h"
#include "forms/dialogs/DialogVariables.h"
#include "forms/dialogs/FileDialog.h"
#include "forms/dialogs/VQzDialog.h"
#include "forms/objects/VFormObject_Plugin.h"
#include "importexport/editor/FieldArea.h"
#include "importexport/editor/ImportExportDelegate.h"
#include "importexport/editor/ImportExportEditor.h"
#include "importexport/editor/ImportExportRuns.h"
#include "importexport/engine/IE_Records.h"
#include "language/context/VDBLanguageContext.h"
#include "platform/base/VFile.h"
#include "platform/base/VValueBag.h"
#include "platform/paint/VGraphicContext.h"
#include "platform/panes/KeyNames.h"
#include "platform/panes/VContextualMenu.h"
#include "platform/panes/VMenu.h"
#include "platform/panes/VModalEventSink.h"
#include "platform/panes/VWindow.h"
#include "runtime/tasks/ProcessSeams.h"
#include "runtime/tasks/VQzTask.h"
#include "widgets/hierlist/VTree.h"
#include "widgets/hierlist/VTreeItem.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdio>
#include <deque>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <thread>

using namespace ulmo;
using json = nlohmann::ordered_json;

namespace {

struct ScriptError {
	std::string fWhat;
};

std::string TextOf(const VString& inText) { return inText.ToUTF8(); }

json DescribeArray(VQzDialog& inDialog, const std::string& inName)
{
	json items = json::array();
	DialQzRec* record = inDialog.GetDialogRecord();
	for (sLONG i = 1; i <= CountDialogArrayElements(record, inName.c_str()); ++i) {
		VString text;
		GetDialogArrayElementString(record, inName.c_str(), i, text);
		items.push_back(TextOf(text));
	}
	return json{ { "current", GetDialogArrayCurrentElement(record, inName.c_str()) }, { "items", items } };
}

// The dialog's plug-in area object that shows the field area (none while no page shows it).
VFormObject_Plugin* FindFieldAreaObject(VQzDialog& inDialog, const ImportExportDelegate& inController)
{
	for (const char* name : { "ImportView", "ExportView", "ImportViewODBC", "ExportViewODBC" })
		if (auto* area = dynamic_cast<VFormObject_Plugin*>(inDialog.FindFormObject(name)); area && area->GetAreaHandler() == &inController.GetFieldArea())
			return area;
	return nullptr;
}

// The rows with their place in the field area, in pixels.
json DescribeRows(const ImportExportDelegate& inController)
{
	json rows = json::array();
	IE_PlugIn& area = inController.GetFieldArea();
	area.SyncRows();
	for (size_t i = 0; i < inController.GetRows().size(); ++i) {
		const IE_Field& row = *inController.GetRows()[i];
		sWORD table = 0;
		sWORD field = 0;
		VString variable;
		row.GetItemTarget(table, field, variable);
		const IE_ItemView& view = area.GetItemView(i);
		json described{ { "title", TextOf(row.GetTitle()) }, { "name", TextOf(view.GetRowName()) }, { "kind", row.GetKind() }, { "table", table }, { "field", field }, { "width", row.GetWidth() }, { "left", view.GetLeft() }, { "pixels", view.GetWidth() }, { "tip", TextOf(area.GetTipAt(view.GetLeft() + view.GetWidth() / 2, 5)) }, { "box", view.GetWidthBoxCommand() }, { "chars", area.IsFixedWidth() ? area.GetRowChars(i) : 0 } };
		if (const auto* odbc = dynamic_cast<const IE_ODBCExportItemView*>(&view)) {
			// The data source's column on the row's second line, and its tip.
			described["column"] = TextOf(odbc->GetTargetColumn().fName);
			described["column tip"] = TextOf(area.GetTipAt(view.GetLeft() + view.GetWidth() / 2, area.GetLineHeight() + 8));
		}
		described["icon"] = view.GetTypeIcon();
		if (view.GetWidthBoxCommand() != 0) {
			// The middle of the width box, where a press edits it.
			const ulmo::VRect box = area.GetWidthBoxRect(i);
			described["box at"] = json::array({ int(box.fLeft + box.GetWidth() / 2), int(box.fTop + box.GetHeight() / 2) });
		}
		rows.push_back(std::move(described));
	}
	return rows;
}

// The file dialogs answered from the script, in order; none left cancels.
class ScriptedFileDialogs : public IFileDialogRunner {
public:
	bool RunFileDialogRequest(const VFileDialogRequest& /*inRequest*/, std::vector<VFilePath>& outPaths) override
	{
		if (fAnswers.empty())
			return false;
		outPaths.push_back(VFilePath(VString(fAnswers.front().c_str())));
		fAnswers.pop_front();
		return true;
	}
	std::deque<std::string> fAnswers;
};

class ScriptedEditorHost : public IImportExportEditorHost {
public:
	ScriptedEditorHost(json inScript, std::string inCapture)
		: fScript(std::move(inScript))
		, fCapture(std::move(inCapture))
	{
	}

	bool RunEditor(VQzDialog& ioDialog, ImportExportDelegate& ioController) override
	{
		fOpened = true;
		if (!ioDialog.OpenDefault(1, 4))
			return false;
		IFileDialogRunner* files = FileDialogRunnerSlot().Install(&fFiles);
		// One step each idle pass of the running form; past the last one the dialog is
		// captured and, when the script left it open, cancelled.
		size_t next = 0;
		ioController.SetIdleWork([&](VQzDialog& ioRunning) {
			if (ioRunning.IsAccepted() || ioRunning.IsCancelled() || fHeld)
				return;
			if (next < fScript.size()) {
				try {
					Play(ioRunning, ioController, fScript[next++]);
					ioController.RedrawFieldArea();
				} catch (const ScriptError& error) {
					fError = error.fWhat;
					ioRunning.Cancel();
				}
				ioRunning.RefreshIfChanged();
				return;
			}
			if (!fCapture.empty())
				WritePNG(ioRunning, fCapture);
			fRows = DescribeRows(ioController);
			ioRunning.Cancel();
		});
		ioDialog.SetIdlePeriod(-1, 0);
		ioDialog.RunModal();
		ioController.SetIdleWork(nullptr);
		(void)FileDialogRunnerSlot().Install(files);
		if (ioDialog.IsAccepted())
			fRows = DescribeRows(ioController);
		fAccepted = ioDialog.IsAccepted();
		return fAccepted;
	}

	const std::string& GetError() const { return fError; }

	json Report() const { return json{ { "opened", fOpened }, { "accepted", fAccepted }, { "prints", fPrints }, { "rows", fRows }, { "refused", fRefused } }; }

private:
	static void WritePNG(VQzDialog& inDialog, const std::string& inPath)
	{
		if (VWindow* window = inDialog.GetWindow(); !window || VWindowMgr::Get().WriteWindowPNG(window, VString(inPath.c_str()), false) != VE_OK)
			std::fprintf(stderr, "qzapp: cannot write %s\n", inPath.c_str());
	}

	void Play(VQzDialog& ioDialog, ImportExportDelegate& ioController, const json& inStep)
	{
		if (!inStep.is_object() || inStep.size() != 1)
			throw ScriptError{ "a step is an object of one member" };
		const std::string verb = inStep.begin().key();
		const json& argument = inStep.begin().value();
		DialQzRec* record = ioDialog.GetDialogRecord();
		if (verb == "set" && argument.is_object()) {
			for (const auto& [name, value] : argument.items()) {
				if (value.is_number_integer())
					ioDialog.SetLongVariable(name.c_str(), value.get<sLONG>());
				else if (value.is_string())
					ioDialog.SetTextVariable(name.c_str(), VString(value.get<std::string>().c_str()));
				else
					throw ScriptError{ "set wants numbers and texts" };
				ioController.OnObjectCommand(&ioDialog, nullptr, VString(name.c_str()));
			}
		} else if (verb == "choose" && argument.is_array() && argument.size() == 2) {
			const std::string name = argument[0].get<std::string>();
			SetDialogArrayCurrentElement(record, name.c_str(), argument[1].get<sLONG>());
			ioController.OnObjectCommand(&ioDialog, nullptr, VString(name.c_str()));
		} else if (verb == "click" && argument.is_string()) {
			const std::string name = argument.get<std::string>();
			if (name == "b_Cancel") {
				ioDialog.Cancel();
			} else if (ioDialog.IsObjectEnabled(name.c_str(), false)) {
				ioController.OnObjectCommand(&ioDialog, nullptr, VString(name.c_str()));
				if (name == "b_OK")
					ioDialog.Accept();
			}
		} else if (verb == "select" && argument.is_array() && argument.size() == 2) {
			const VString name(argument[0].get<std::string>().c_str());
			VTree* list = ioController.GetListOfVariable(name);
			VTreeItem* item = list ? list->PeekItem(argument[1].get<int32_t>()) : nullptr;
			if (!item)
				throw ScriptError{ "no such item: " + inStep.dump() };
			list->SetCurrentItem(item);
			ioController.OnObjectCommand(&ioDialog, nullptr, name);
		} else if (verb == "doubleClick" && argument.is_array() && argument.size() == 2) {
			ioController.ChooseListItem(argument[1].get<sLONG>());
		} else if (verb == "row" && argument.is_number_integer()) {
			ioController.SetCurrentRow(size_t(std::max(1, argument.get<int>()) - 1));
		} else if (verb == "assign" && argument.is_array() && argument.size() == 2) {
			ioController.AssignFieldToRow(ioController.GetSettings()->fTable, argument[1].get<sWORD>(), size_t(std::max(1, argument[0].get<int>()) - 1));
		} else if (verb == "answerFile" && argument.is_string()) {
			fFiles.fAnswers.push_back(argument.get<std::string>());
		} else if (verb == "wait" && argument.is_number_unsigned()) {
			VWindowMgr::Get().WaitForInput(0); // drawn first
			std::this_thread::sleep_for(std::chrono::milliseconds(std::min<unsigned>(argument.get<unsigned>(), 60000)));
		} else if (verb == "width" && argument.is_array() && argument.size() == 2) {
			if (!ioController.GetFieldArea().Notify(kIEFirstWidthBoxCommand + std::max(1, argument[0].get<int>()) - 1, argument[1].get<sLONG>()))
				fRefused.push_back(inStep);
		} else if (verb == "press" && argument.is_array() && argument.size() == 2) {
			IE_PlugIn& area = ioController.GetFieldArea();
			area.MouseDown(argument[0].get<int32_t>(), argument[1].get<int32_t>(), 1);
			area.MouseUp();
		} else if ((verb == "type" || verb == "key") && argument.is_string()) {
			const std::string text = argument.get<std::string>();
			std::vector<std::pair<uint32_t, uint32_t>> keys;
			if (verb == "type") {
				for (unsigned char c : text)
					keys.emplace_back(c, 0);
			} else if (uint32_t key = 0, modifiers = 0; FindKeyOfName(text, key, modifiers)) {
				keys.emplace_back(key, modifiers);
			} else {
				throw ScriptError{ "no such key: " + text };
			}
			VFormObject_Plugin* object = FindFieldAreaObject(ioDialog, ioController);
			for (const auto& [key, modifiers] : keys)
				if (!(object ? object->KeyDown(key, modifiers) == kKeyHandled : ioController.GetFieldArea().KeyDown(key, modifiers)))
					fRefused.push_back(json{ { verb, text } });
		} else if (verb == "menu" && argument.is_array() && argument.size() == 2 && argument[1].is_string()) {
			const size_t row = size_t(std::max(1, argument[0].get<int>()) - 1);
			IE_PlugIn& area = ioController.GetFieldArea();
			area.SyncRows();
			if (row >= area.CountRows())
				throw ScriptError{ "no such row: " + inStep.dump() };
			if (!ChooseInNextMenu(argument[1].get<std::string>(), [&] { area.ShowFieldMenu(row, area.GetItemView(row).GetLeft() + 10, 10); }))
				fRefused.push_back(inStep);
		} else if (verb == "formats" && argument.is_array() && argument.size() == 2 && argument[1].is_string()) {
			const size_t row = size_t(std::max(1, argument[0].get<int>()) - 1);
			IE_PlugIn& area = ioController.GetFieldArea();
			area.SyncRows();
			if (row >= area.CountRows())
				throw ScriptError{ "no such row: " + inStep.dump() };
			const int32_t x = area.GetItemView(row).GetLeft() + 30;
			if (!ChooseInNextMenu(argument[1].get<std::string>(), [&] { (void)area.ContextClick(x, 8); }))
				fRefused.push_back(inStep);
		} else if (verb == "scroll" && argument.is_number_integer()) {
			ioController.GetFieldArea().ScrollTo(argument.get<int32_t>());
			ioController.RedrawFieldArea();
		} else if (verb == "areaClick" && argument.is_array() && argument.size() == 2) {
			// A click at a point of the area through its form object, as the window's mouse
			// reaches it (the bars take it there).
			VFormObject_Plugin* object = FindFieldAreaObject(ioDialog, ioController);
			if (!object)
				throw ScriptError{ "no field area shown: " + inStep.dump() };
			const MacRect rect = object->GetRect();
			const int16_t x = int16_t(rect.fLeft + argument[0].get<int>()), y = int16_t(rect.fTop + argument[1].get<int>());
			object->MouseDown(x, y, 0, 1);
			object->MouseUp(x, y, 0);
		} else if (verb == "wheel" && argument.is_array() && argument.size() == 3) {
			// Notches at a point of the area (positive away from the user), through its form
			// object as the window's wheel reaches it.
			VFormObject_Plugin* object = FindFieldAreaObject(ioDialog, ioController);
			if (!object)
				throw ScriptError{ "no field area shown: " + inStep.dump() };
			const MacRect rect = object->GetRect();
			const int16_t x = int16_t(rect.fLeft + argument[0].get<int>()), y = int16_t(rect.fTop + argument[1].get<int>());
			if (!object->MouseWheelAt(x, y, 0, argument[2].get<double>(), false))
				fRefused.push_back(inStep);
		} else if (verb == "drag" && argument.is_array() && argument.size() == 3) {
			IE_PlugIn& area = ioController.GetFieldArea();
			const int32_t x = argument[0].get<int32_t>();
			area.MouseDown(x, argument[1].get<int32_t>(), 1);
			area.MouseMove(x + argument[2].get<int32_t>());
			area.MouseUp();
		} else if (verb == "awaitUser" && argument.is_string()) {
			VWindowMgr::Get().WaitForInput(0); // drawn first
			std::ofstream(argument.get<std::string>()) << "shown\n";
			fHeld = true;
		} else if (verb == "capture" && argument.is_string()) {
			WritePNG(ioDialog, argument.get<std::string>());
		} else if (verb == "print" && argument.is_object()) {
			json seen = json::object();
			for (const auto& name : argument.value("long", json::array()))
				seen[name.get<std::string>()] = ioDialog.GetLongVariable(name.get<std::string>().c_str());
			for (const auto& name : argument.value("text", json::array()))
				seen[name.get<std::string>()] = TextOf(ioDialog.GetTextVariable(name.get<std::string>().c_str()));
			for (const auto& name : argument.value("array", json::array()))
				seen[name.get<std::string>()] = DescribeArray(ioDialog, name.get<std::string>());
			for (const auto& name : argument.value("enabled", json::array()))
				seen["enabled " + name.get<std::string>()] = ioDialog.IsObjectEnabled(name.get<std::string>().c_str(), false);
			for (const auto& name : argument.value("visible", json::array()))
				seen["visible " + name.get<std::string>()] = ioDialog.IsObjectVisible(name.get<std::string>().c_str(), false);
			seen["page"] = ioDialog.GetCurrentPage();
			seen["rows"] = DescribeRows(ioController);
			seen["current row"] = ioController.GetCurrentRow() + 1;
			IE_PlugIn& area = ioController.GetFieldArea();
			area.GetFileView().UpdateExtent();
			seen["char width"] = area.GetCharWidth();
			seen["scroll origin"] = area.GetScrollOrigin();
			seen["preview height"] = area.GetFileView().GetExtentHeight();
			seen["vertical origin"] = area.GetVerticalOrigin();
			seen["first line"] = area.GetFileView().GetFirstVisibleLine() + 1;
			seen["whole lines"] = area.GetFileView().CountWholeVisibleLines();
			seen["last line"] = area.GetFileView().GetLastWholeLine() + 1;
			seen["preview view height"] = area.GetFileView().GetHeight();
			// The preview's texts drawn within its view, top to bottom (the area drawn again at
			// its place in the form).
			if (VFormObject_Plugin* object = FindFieldAreaObject(ioDialog, ioController)) {
				ulmo::VRecordingGraphicContext drawn;
				const MacRect rect = object->GetRect();
				area.DrawArea(drawn, rect);
				const IE_FileView& preview = area.GetFileView();
				const double top = rect.fTop + preview.GetTop(), bottom = top + preview.GetHeight();
				json texts = json::array();
				for (const ulmo::VDrawCall& call : drawn.GetCalls())
					if (call.fOperation == "DrawText" && call.fArguments.size() >= 2) {
						const double y = call.fTransform.TransformPoint({ call.fArguments[0], call.fArguments[1] }).fY;
						if (y > top && y <= bottom)
							texts.push_back(call.fText);
					}
				seen["preview texts"] = texts;
			}
			for (const bool vertical : { false, true }) {
				const oldulmo::VScrollBar& bar = area.GetScrollBar(vertical);
				if (!bar.IsNeeded())
					continue;
				const auto box = [](const VRect& inRect) { return json::array({ inRect.fLeft, inRect.fTop, inRect.fRight, inRect.fBottom }); };
				seen[vertical ? "vertical bar" : "horizontal bar"] = json{ { "rect", box(bar.GetRect()) }, { "thumb", box(bar.GetThumbRect()) } };
			}
			seen["edited box"] = area.GetEditedWidthBox() == std::string::npos ? 0 : int(area.GetEditedWidthBox()) + 1;
			seen["box text"] = area.GetWidthBoxText();
			fPrints.push_back(seen);
		} else {
			throw ScriptError{ "unknown or malformed step: " + inStep.dump() };
		}
	}

	// The menu the action shows answered as a user would: a click on the item of that title
	// (its first level), or the menu dismissed when it has none. Whether it was clicked.
	static bool ChooseInNextMenu(const std::string& inTitle, const std::function<void()>& inAction)
	{
		bool clicked = false;
		StModalLoopIdle answer([&] {
			VContextualMenu* menu = VContextualMenu::GetTracking();
			if (!menu)
				return false;
			const VMenu* open = menu->GetOpenMenu(0);
			for (sLONG i = 1; open && i <= CountShownMenuItems(*open); ++i) {
				if (GetShownMenuItem(*open, i)->GetTitle().ToUTF8() == inTitle) {
					const VRect item = menu->GetShownItemRect(0, i);
					VWindowMgr::Get().InjectMouseDown({ item.fLeft + 5, item.fTop + 5 });
					VWindowMgr::Get().InjectMouseUp({ item.fLeft + 5, item.fTop + 5 });
					clicked = true;
					return true;
				}
			}
			menu->Dismiss();
			return true;
		});
		inAction();
		return clicked;
	}

	json fScript;
	ScriptedFileDialogs fFiles;
	std::string fCapture;
	std::string fError;
	bool fOpened = false;
	bool fAccepted = false;
	bool fHeld = false; // left to the user
	json fPrints = json::array();
	json fRefused = json::array();
	json fRows = json::array();
};

std::string ReadWhole(const std::string& inPath, bool& outRead)
{
	std::ifstream in(inPath, std::ios::binary);
	outRead = bool(in);
	return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

int CommandImportExportDialog(const std::vector<std::string>& inArgs)
{
	const char* usage = "usage: qzapp ie dialog APP.QzB export|import|import-odbc|export-odbc [FILE|DSN] [--settings S.xml] --script S.json [--capture OUT.png]\n";
	std::vector<std::string> positional;
	std::string settingsPath, scriptPath, capture;
	for (size_t i = 0; i < inArgs.size(); ++i) {
		if (inArgs[i] == "--settings" && i + 1 < inArgs.size())
			settingsPath = inArgs[++i];
		else if (inArgs[i] == "--script" && i + 1 < inArgs.size())
			scriptPath = inArgs[++i];
		else if (inArgs[i] == "--capture" && i + 1 < inArgs.size())
			capture = inArgs[++i];
		else if (inArgs[i].rfind("--", 0) == 0)
			return std::fputs(usage, stderr), 2;
		else
			positional.push_back(inArgs[i]);
	}
	if (positional.size() < 2 || positional.size() > 3 || (positional[1] != "export" && positional[1] != "import" && positional[1] != "import-odbc" && positional[1] != "export-odbc") || scriptPath.empty())
		return std::fputs(usage, stderr), 2;
	const bool isExport = positional[1] == "export";
	const bool fromSource = positional[1] == "import-odbc";
	const bool toSource = positional[1] == "export-odbc";
	bool read = false;
	json script = json::parse(ReadWhole(scriptPath, read), nullptr, false);
	if (!read || !script.is_array())
		return qzapp::Fail(scriptPath + ": the script is no JSON array of steps");
	std::string settingsText;
	if (!settingsPath.empty() && (settingsText = ReadWhole(settingsPath, read), !read))
		return qzapp::Fail(settingsPath + ": the settings cannot be read");
	ScriptedEditorHost host(std::move(script), capture);
	// A desk for the editor's window: the display's (QZ_DISPLAY=sdl) or a headless screen.
	VWindowMgr& server = VWindowMgr::Get();
	VString noDisplay;
	server.StartBackend(&noDisplay);
	if (server.GetScreens().empty())
		server.SetScreens({ VRect::FromSize(0, 0, 1280, 1024) });
	VQzWindowManager windows;
	VQzWindowManager::SetApplicationManager(&windows);
	(void)InstallShellTraps();
	VI_Manager::Create();
	struct StDesk {
		~StDesk()
		{
			VI_Manager::Destroy();
			RemoveShellTraps();
			VQzWindowManager::SetApplicationManager(nullptr);
		}
	} desk;
	return RunInApplicationProcess({ positional[0] }, [&](VQzDatabase_application_impl* inDatabase, VQzTask* inProcess) {
		if (!inDatabase)
			return qzapp::Fail(positional[0] + ": the application cannot be opened");
		if (!ProcessContextsSlot().Get().AttachToMainProcess(inDatabase, inProcess) || !inProcess->GetOwnLanguageContext())
			return qzapp::Fail("the application's process has no language context");
		VDBLanguageContext* context = inProcess->GetOwnLanguageContext();
		VRefPtr<VValueBag> settings(settingsText.empty() ? new VValueBag : ReadSettingsBag(context, settingsText.data(), settingsText.size()), false);
		if (!settings)
			return qzapp::Fail(settingsPath + ": these are no import/export settings");
		VRefPtr<VFile> file(positional.size() == 3 && !fromSource && !toSource ? new VFile(qzapp::Text(positional[2])) : nullptr, false);
		IImportExportEditorHost* previous = SetImportExportEditorHost(&host);
		VString path;
		const VString source(positional.size() == 3 && (fromSource || toSource) ? positional[2].c_str() : "");
		const bool ok = fromSource ? ImportFromODBC(context, source, settings.Get(), true, path)
						: toSource ? ExportToODBC(context, source, settings.Get(), true, path)
								   : isExport ? ExportToFile(context, file.Get(), 0, settings.Get(), true, path) : ImportFromFile(context, file.Get(), settings.Get(), true, path);
		(void)SetImportExportEditorHost(previous);
		if (!host.GetError().empty())
			return std::fprintf(stderr, "qzapp: %s\n", host.GetError().c_str()), 2;
		VString xml;
		settings->DumpXML(xml, VString(kIESettingsRoot), true);
		json report = host.Report();
		report["ok"] = ok;
		report["error"] = qzapp::RaisedLanguageError(context);
		report["file"] = TextOf(path);
		report["settings"] = TextOf(xml);
		std::cout << report.dump(1) << "\n";
		return 0;
	}, true);
}
