// qzform render FORM.json OUT.png [--page N] [--values V.json] [--calls]
// qzform run FORM.json SCRIPT.json [--png OUT.png] [--calls] [--rects] [--values V.json]
// qzform run --app APP.QzB --table T (--add | --modify | --dialog) FORM SCRIPT...
// qzform show FORM.json [--values V.json] [--capture OUT.png] [--events N] [--wait-ms MS]
// A value given as {"array": KIND, "values": [...]} (or as a bare array) is written as a
// language array of that kind (text, long, real, boolean, date, picture, object).
// The form's running objects in a headless window of the window server, in a language context
// of a bare database (objects bound to variables read and write process variables; "run" and
// "show" refuse a form bound to fields, which runs in its application, with --app). "render"
// draws the page (after the values are written) into a PNG, and with --calls prints its draw
// calls as JSON lines. "run" plays the script, a JSON array of steps:
//   {"click": "NAME"} or {"click": [X, Y]}     a click at the object's centre or a form point
//   {"doubleClick": ...}, {"move": ...}         likewise
//   {"altClick": ...}                           a click with the Alt key down
//   {"down": ...}, {"up": ...}                  the button alone: a drag is down, moves, up
//   {"capture": "PATH"}                         the window's back buffer as a PNG
//   {"resize": [W, H]}                          the user resizes the window's content
//   {"choose": N}                               a click on row N of the open drop-down list
//   {"key": "Tab"|"Shift+Tab"|"Return"|"Backspace"|"Delete"|"Left"|"Right"|"Home"|"End"|"Escape"|"F1".."F15"}
//   {"text": "TEXT"}                            each UTF-16 unit typed, in order (NUL and
//                                               unpaired surrogates too)
//   {"copy": true}, {"cut": ...}, {"paste": ...}  the editing action, as a menu item gives it
//   {"action": "NAME"}                          a standard action, likewise
//   {"compose": "TEXT"}, {"commit": "TEXT"}     an input method's preedit, its commit
//   {"select": [A, B]}                          a selection in the focused input
//   {"textCommand": "Style:Bold"}               a text command of the focused input's menu
//   {"setOrder": [NAMES]}, {"dumpOrder": true}  the current page's tab order
//   {"wait": TICKS}                             idle passes (the form's timer) for that long
//   {"idle": N}                                 N of the form's idle passes (its objects' own)
//   {"later": TICKS}                            the clocks clicks are timed by moved on that far at
//                                               once, no time passing for the form's timer: the
//                                               next click does not pair with the last one
//   {"set": {NAME: VALUE, ...}}                 values written (as in the values file), then
//                                               the objects refreshed as after a method
//   {"answer": true|false}                      the answer to the next question asked
//   {"clickRow": ["NAME", ROW, "box"|"text"]}   a click on a row of a hierarchical list
//   {"dragRow": ["NAME", FROM, TO]}             a row's text dragged onto another row's
//   {"drag": [[X, Y], ..., [X, Y]]}             a press, moves through the points, a release
//   {"drag": {"points": [...], "capture": PATH}} the same, the window written before the release
// and prints one JSON object: "events" (object and event name, in order), "ending", "values"
// (every control's value: a bound input's variable, another input's text; passwords left
// out), "texts" (what each input shows through its display format), "focus", "orders" (each
// dumpOrder's names), "clipboard", "page" (the current page) and "listboxes" (each list box's
// selection by row, its selection array, its columns' cells as text (the first 1000 rows), its headers' titles, an object
// column's cells' units, the edited cell and
// its editor's text, its open drop-down list, its footers' values, the rows it hides, its break rows, where its cells are scrolled to, its sort column, its row
// arrays and its last row move). "show" opens the form in a titled window on the display (QZ_DISPLAY=sdl), prints
// {"ready": ...} once it shows, each event as it comes (with the value after onDataChange),
// and the final values and focus when N events came, the time is over or the window closed.

#include "QzForm.h"

#include "app/ProgramEntry.h"
#include "app/scheduler/VQzScheduler.h"
#include "app/scheduler/VSystemEventSource.h"
#include "app/usermode/NewStructureResources.h"
#include "database/access/StructureAccess.h"
#include "language/parser/StructureCodeNames.h"
#include "database/access/VDBTableContext.h"
#include "database/application/VQzDatabase_application.h"
#include "database/opening/VApplicationStartUp.h"
#include "database/opening/VDatabaseStartupParameters.h"
#include "values/VLanguageParameterList.h"
#include "platform/base/VFile.h"
#include "platform/base/VProcess.h"
#include "platform/base/VSystem.h"
#include "runtime/tasks/ProcessSeams.h"
#include "runtime/tasks/VQzTask.h"
#include "runtime/tasks/VQzTaskManager.h"
#include "database/access/VDBBaseContext.h"
#include "database/application/VQzDatabase.h"
#include "forms/context/VFormComposition.h"
#include "forms/context/FormWindowGeometry.h"
#include "forms/context/VFormContext.h"
#include "language/datasources/VDataSource.h"
#include "language/datasources/VDataSource_array.h"
#include "forms/descriptions/FormEvents.h"
#include "forms/listbox/GridClickClock.h"
#include "forms/listbox/VFormGridObject.h"
#include "forms/listbox/cells/VGridCellValue.h"
#include "forms/listbox/cells/VGridInputControl.h"
#include "forms/listbox/gridview/GridData.h"
#include "forms/listbox/gridview/GridVariable.h"
#include "forms/listbox/gridview/VGridColumn.h"
#include "forms/listbox/gridview/VGridView.h"
#include "forms/listbox/kinds/VFormGrid_Array.h"
#include "forms/descriptions/VFormGeometry.h"
#include "forms/descriptions/VJSONForm.h"
#include "platform/base/VJSONArray.h"
#include "platform/paint/VJSONPicture.h"
#include "platform/paint/VPictureProxyCache.h"
#include "forms/objects/VFormObject_Control.h"
#include "forms/objects/text/VFormObjectTextEdit_ContextMenu.h"
#include "forms/objects/IFormDropDownList.h"
#include "forms/objects/VFormObject_PopUpMenu.h"
#include "forms/objects/VFormObject_Tree.h"
#include "platform/panes/VDragAndDrop.h"
#include "widgets/hierlist/VTree.h"
#include "widgets/hierlist/VTreeItem.h"
#include "widgets/treeview/VTreeView.h"
#include "forms/objects/VFormWindowHost.h"
#include "platform/panes/KeyNames.h"
#include "platform/panes/VIMEManager.h"
#include "platform/panes/VModalEventSink.h"
#include "platform/panes/VScrap.h"
#include "forms/objects/VTabOrderManager.h"
#include "forms/entry/saisierec.h"
#include "language/context/FormulaEntryPoints.h"
#include "language/context/VDBLanguageContext.h"
#include "language/datasources/VDataSource_expression.h"
#include "language/context/VDBLanguageContext_modeinterp.h"
#include "language/interpreter/VDBLanguageContext_interpreted.h"
#include "language/interpreter/VDBLanguageRoot_interpreted.h"
#include "language/interpreter/calcblock.h"
#include "language/parser/ICodeDatabase.h"
#include "language/parser/VListCodeDatabase.h"
#include "values/LanguageValue.h"
#include "values/LanguageArray.h"
#include "values/LanguageValueJSON.h"
#include "widgets/painters/VI_Manager.h"

#include "platform/base/VJSONImporter.h"
#include "platform/base/VJSONObject.h"
#include "platform/paint/VGraphicContext.h"
#include "platform/paint/VRegion.h"
#include "platform/panes/VWindow.h"
#include "platform/panes/cells/VCellScrolledView.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <deque>
#include <functional>
#include <optional>
#include <thread>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

using namespace ulmo;

namespace qzform {

namespace {

using json = nlohmann::ordered_json;

bool ReadHex4(const std::string& inText, size_t inAt, uint32_t& outUnit)
{
	if (inAt + 4 > inText.size())
		return false;
	outUnit = 0;
	for (size_t i = inAt; i < inAt + 4; ++i) {
		const char c = inText[i];
		const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
		if (digit < 0)
			return false;
		outUnit = outUnit * 16 + uint32_t(digit);
	}
	return true;
}

// A script's JSON with the strings of its "text" steps made readable to the JSON reader unit
// for unit: an escaped unpaired surrogate, and U+FFFF itself, become U+FFFF followed by the
// unit's four hex digits, which TypedUnits reads back. Other strings are left as they are.
std::string MarkTypedUnits(const std::string& inScript)
{
	std::string out;
	out.reserve(inScript.size());
	std::string lastString;
	bool textValue = false; // after the ':' of a "text" key
	size_t i = 0;
	while (i < inScript.size()) {
		const char c = inScript[i++];
		if (c != '"') {
			textValue = c == ':' ? lastString == "text" : textValue && std::isspace(uBYTE(c));
			out += c;
			continue;
		}
		const bool marked = textValue;
		textValue = false;
		const size_t start = i;
		out += '"';
		while (i < inScript.size() && inScript[i] != '"') {
			uint32_t unit = 0;
			uint32_t low = 0;
			if (inScript[i] == '\\' && marked && i + 1 < inScript.size() && inScript[i + 1] == 'u' && ReadHex4(inScript, i + 2, unit)) {
				const bool paired = unit >= 0xD800 && unit <= 0xDBFF && inScript.compare(i + 6, 2, "\\u") == 0 && ReadHex4(inScript, i + 8, low) && low >= 0xDC00 && low <= 0xDFFF;
				const size_t length = paired ? 12 : 6;
				if (!paired && ((unit >= 0xD800 && unit <= 0xDFFF) || unit == 0xFFFF))
					out += "\\uFFFF" + inScript.substr(i + 2, 4);
				else
					out.append(inScript, i, length);
				i += length;
			} else if (inScript[i] == '\\') {
				out.append(inScript, i, 2);
				i += 2;
			} else if (marked && inScript.compare(i, 3, "\xEF\xBF\xBF") == 0) {
				out += "\\uFFFFFFFF";
				i += 3;
			} else {
				out += inScript[i++];
			}
		}
		lastString.assign(inScript, start, std::min(i, inScript.size()) - start);
		if (i < inScript.size()) {
			out += '"';
			++i;
		}
	}
	return out;
}

// The UTF-16 units a "text" step types: each character of its UTF-8 (NUL included, one
// outside the BMP as its two surrogates), a unit MarkTypedUnits marked as itself.
std::u16string TypedUnits(const std::string& inUTF8)
{
	std::u16string units;
	for (size_t i = 0; i < inUTF8.size();) {
		const uBYTE lead = uBYTE(inUTF8[i]);
		const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
		uint32_t code = length == 1 ? lead : lead & (0x7F >> length);
		for (size_t k = 1; k < length && i + k < inUTF8.size(); ++k)
			code = (code << 6) | (uBYTE(inUTF8[i + k]) & 0x3F);
		i += length;
		if (code > 0xFFFF) {
			units += char16_t(0xD800 + ((code - 0x10000) >> 10));
			units += char16_t(0xDC00 + ((code - 0x10000) & 0x3FF));
		} else {
			units += char16_t(code);
		}
	}
	std::u16string typed;
	for (size_t i = 0; i < units.size(); ++i) {
		uint32_t unit = 0;
		std::string digits;
		for (size_t k = i + 1; k < units.size() && k <= i + 4 && units[k] < 0x80; ++k)
			digits += char(units[k]);
		if (units[i] == 0xFFFF && ReadHex4(digits, 0, unit)) {
			typed += char16_t(unit);
			i += 4;
		} else {
			typed += units[i];
		}
	}
	return typed;
}

// A script (inScript) is read with its "text" steps marked (MarkTypedUnits).
json ReadJSONFile(const std::string& inPath, bool inScript = false)
{
	std::ifstream file(inPath, std::ios::binary);
	if (!file)
		throw UsageError("cannot read " + inPath);
	json value = inScript ? json::parse(MarkTypedUnits(std::string(std::istreambuf_iterator<char>(file), {})), nullptr, false) : json::parse(file, nullptr, false);
	if (value.is_discarded())
		throw UsageError(inPath + " is not JSON");
	return value;
}

// A form whose objects show fields ("[Table]Field") runs in its application only: a bare
// database has no table, an entry in such an object cannot store what was typed and keeps
// the focus, and nothing after it answers. The run is refused before it starts.
void RefuseFieldsWithoutApplication(const std::string& inPath)
{
	const json form = ReadJSONFile(inPath);
	std::string bound;
	size_t count = 0;
	for (const json& page : form.value("pages", json::array())) {
		if (!page.is_object() || !page.contains("objects") || !page["objects"].is_object())
			continue;
		for (const auto& [name, object] : page["objects"].items()) {
			const std::string source = object.is_object() ? object.value("dataSource", std::string()) : std::string();
			const size_t start = source.find_first_not_of(" \t");
			if (start == std::string::npos || source[start] != '[')
				continue;
			if (count++ < 3)
				bound += (bound.empty() ? "" : ", ") + name + " (" + source.substr(start) + ")";
		}
	}
	if (count == 0)
		return;
	if (count > 3)
		bound += " and " + std::to_string(count - 3) + " more";
	throw UsageError(inPath + " shows fields: " + bound + "; a form of fields runs in its application only: qzform run --app APP.QzB --table T (--add, --modify or --dialog) FORM SCRIPT");
}

std::string EventName(int32_t inEvent)
{
	VString name;
	return GetEventName(inEvent, name) ? name.ToUTF8() : std::to_string(inEvent);
}

// Writes values into variables through their data sources, in a database's language context
// and a frame of it.
struct FormValueWriter {
	VQzDatabase* fDatabase = nullptr;
	VDBLanguageContext* fContext = nullptr;
	calcblock* fFrame = nullptr;

	// Writes a JSON value through the data source of the expression (a variable name).
	bool Write(const std::string& inExpression, const json& inValue) const
	{
		uint32_t flags = 0;
		VRefPtr<VDataSource> source = SourceOf(inExpression, flags);
		VJSONValue value;
		if (!source || VJSONImporter::ParseUTF8(inValue.dump(), value) != VE_OK)
			return false;
		LanguageValue cell;
		cell.fKind = lkUndefined;
		cell.fMode = 0;
		bool owned = false;
		if (SetLanguageValueFromJSON(value, cell, 0, &owned) != 0)
			return false;
		return source->SetValue(cell, int32_t(flags | VDataSource::kHandOver)) == 0;
	}
	// Writes a language array of the kind filled from a JSON array.
	bool WriteArray(const std::string& inName, uint8_t inArrayKind, const json& inValues) const
	{
		uint32_t flags = 0;
		VRefPtr<VDataSource> source = SourceOf(inName, flags);
		VJSONValue value;
		if (!source || !inValues.is_array())
			return false;
		if (inArrayKind == lkPictureArray) {
			// Each text is the path of a picture file; anything else an empty picture.
			VRefPtr<VJSONArray> pictures(new VJSONArray(), false);
			for (const json& item : inValues) {
				VPicture picture;
				uLONG8 stamp = 0;
				if (item.is_string() && !ReadPictureFile(VString(item.get<std::string>().c_str()), picture, stamp))
					return false;
				VRefPtr<VJSONObject> object(VJSONPicture::CreateJSONObject(picture), false);
				(void)pictures->Push(object ? VJSONValue(object.Get()) : VJSONValue(JSON_null));
			}
			value = VJSONValue(pictures.Get());
		} else if (VJSONImporter::ParseUTF8(inValues.dump(), value) != VE_OK)
			return false;
		LanguageValue cell;
		cell.fKind = lkUndefined;
		cell.fMode = 0;
		if (MakeLanguageArrayValue(cell, inArrayKind, 0, 0) != kLvOK)
			return false;
		bool owned = true;
		if (SetLanguageValueFromJSON(value, cell, 0, &owned) != 0) {
			ClearLanguageValue(cell);
			return false;
		}
		return source->SetValue(cell, int32_t(flags | VDataSource::kHandOver)) == 0;
	}

private:
	// The data source of an expression and the flags writes through it take; null without a
	// language context or for text that is no expression.
	VRefPtr<VDataSource> SourceOf(const std::string& inExpression, uint32_t& outFlags) const
	{
		if (!fContext)
			return nullptr;
		MemHandle tokens = ParseFormulaText(nullptr, VString(inExpression.c_str()), fDatabase, false, 0);
		outFlags = fContext->GetDataSourceModeFlags() | VDataSource::kConvert;
		VRefPtr<VDataSource> source(tokens ? MakeExpressionSource(fContext, tokens, 0, -1, outFlags, fFrame) : nullptr, false);
		DisposeMemHandleAndClear(&tokens);
		return source;
	}
};

// The bare database, its language context and the frame the form's sources read in.
class FormSession {
public:
	FormSession()
		: fDatabase(nullptr)
	{
		fDatabase.SetUnicodeMode(true);
		fDatabase.SetAcceptsDotSyntax(true);
		fRoot.Adopt(NewInterpretedModeRoot(NewInterpretedRoot(&fDatabase, nullptr)));
		if (!fRoot)
			return;
		fDatabase.SetLanguageRoot(fRoot.Get());
		fBase.Adopt(new VDBBaseContext);
		fContext.Adopt(fDatabase.CreateLanguageContext(fBase.Get(), nullptr));
		if (!fContext)
			return;
		fParameters = NewMemHandle(int32_t(sizeof(LanguageValue)));
		if (!fParameters)
			return;
		reinterpret_cast<LanguageValue*>(*fParameters)->fKind = lkUndefined;
		reinterpret_cast<LanguageValue*>(*fParameters)->fMode = 0;
		fFrame = std::make_unique<calcblock>(fContext.Get(), nullptr, 0, reinterpret_cast<LanguageValue**>(fParameters));
		fPrevious = fContext->SwapCurrentFrame(fFrame.get());
	}
	~FormSession()
	{
		if (fFrame) {
			fContext->SwapCurrentFrame(fPrevious);
			fContext->FlushDeferredErrors();
			fFrame.reset();
		}
		if (fParameters) {
			ClearLanguageValue(*reinterpret_cast<LanguageValue*>(*fParameters));
			DisposeMemHandle(fParameters);
		}
		fContext = nullptr;
		fBase = nullptr;
		fDatabase.SetLanguageRoot(nullptr);
	}
	bool IsValid() const { return fFrame != nullptr; }
	VQzDatabase* GetDatabase() { return &fDatabase; }
	VDBLanguageContext* GetContext() const { return fContext.Get(); }
	// Writes values into the session's variables.
	FormValueWriter GetWriter() { return { &fDatabase, fContext.Get(), fFrame.get() }; }

private:
	VQzDatabase fDatabase;
	VRefPtr<VDBLanguageRoot> fRoot;
	VRefPtr<VDBBaseContext> fBase;
	VRefPtr<VDBLanguageContext> fContext;
	MemHandle fParameters = nullptr;
	std::unique_ptr<calcblock> fFrame;
	calcblock* fPrevious = nullptr;
};

// The form loaded and shown in a headless window with its content at the origin.
// A value of the values file: {"array": KIND, "values": [...]} (or a bare array of numbers,
// booleans or texts) makes a language array of that kind, anything else a value.
bool WriteNamedValue(const FormValueWriter& inWriter, const std::string& inName, const json& inItem)
{
	const bool declared = inItem.is_object() && inItem.contains("array");
	if (!declared && !inItem.is_array())
		return inWriter.Write(inName, inItem);
	const json& values = declared ? inItem.value("values", json::array()) : inItem;
	uint8_t kind = lkTextArray;
	const std::string type = declared ? inItem.value("array", std::string()) : std::string();
	if (type == "date")
		kind = lkDateArray;
	else if (type == "picture")
		kind = lkPictureArray;
	else if (type == "object")
		kind = lkObjectArray;
	else if (type == "real" || (type.empty() && !values.empty() && values[0].is_number_float()))
		kind = lkRealArray;
	else if (type == "long" || (type.empty() && !values.empty() && values[0].is_number()))
		kind = lkLongArray;
	else if (type == "boolean" || (type.empty() && !values.empty() && values[0].is_boolean()))
		kind = lkBooleanArray;
	return inWriter.WriteArray(inName, kind, values);
}

struct RunningForm {
	VRefPtr<VJSONForm> fJSONForm;
	VRefPtr<VFormInfo> fInfo;
	std::unique_ptr<VFormContext> fContext;
	std::unique_ptr<saisierec> fEntry;
	std::unique_ptr<VFormWindowHost> fHost;
	VWindow* fWindow = nullptr;
	FormValueWriter fWriter; // the variables the form's objects show
	// Plays the script's next step; false once the script is over.
	std::function<bool()> fPlayNext;

	// Framed: a document window whose content is at (41, 82) on the screen, titled by the form.
	bool Open(const std::string& inPath, FormSession& inSession, int32_t inPage, const json* inValues, bool inFramed = false)
	{
		fWriter = inSession.GetWriter();
		json form = ReadJSONFile(inPath);
		VJSONValue value;
		if (VJSONImporter::ParseUTF8(form.dump(), value) != VE_OK || !value.IsObject())
			throw UsageError(inPath + " is not a form");
		// Values first: the sources find their variables with their kinds.
		if (inValues)
			for (const auto& [name, item] : inValues->items())
				if (!WriteNamedValue(fWriter, name, item))
					std::fprintf(stderr, "qzform: cannot write %s\n", name.c_str());
		fJSONForm.Adopt(new VJSONForm(nullptr, nullptr, "Form", nullptr, value.GetObject()));
		fInfo.Adopt(fJSONForm->MakeFormInfo(0));
		fContext = std::make_unique<VFormContext>(inSession.GetDatabase(), inSession.GetContext(), nullptr, false);
		if (!fInfo || !fContext->LoadForm(*fInfo, VString(), true, false, 0))
			return false;
		fContext->SetCurrentPage(inPage);
		fEntry = std::make_unique<saisierec>(fContext.get());
		int32_t width = 0, height = 0;
		fContext->GetContentExtent(width, height);
		VRect content = { 0, 0, double(std::max(width, 1)), double(std::max(height, 1)) };
		VRect frame = content;
		if (inFramed) {
			content = VRect::FromSize(41, 82, content.GetWidth(), content.GetHeight());
			frame = { content.fLeft - 1, content.fTop - 22, content.fRight + 1, content.fBottom + 1 };
		}
		fWindow = VWindowMgr::Get().NewWindow(frame, content, 0);
		if (!fWindow)
			return false;
		if (inFramed) {
			const std::string title = form.value("windowTitle", std::string("Form"));
			fWindow->SetTitle(VString(title.c_str()));
		}
		VWindowMgr::Get().ShowWindow(fWindow, true);
		VWindowMgr::Get().SetFocusWindow(fWindow);
		fContext->SetWindowSize(int16_t(content.GetWidth()), int16_t(content.GetHeight()));
		fHost = std::make_unique<VFormWindowHost>(*fEntry, fWindow);
		VWindowMgr::Get().SetEventSink(fHost.get());
		fEntry->StartEntry();
		fHost->Redraw(true);
		return true;
	}
	~RunningForm()
	{
		VWindowMgr::Get().SetEventSink(nullptr);
		fHost.reset();
		fEntry.reset();
		fContext.reset();
		VWindowMgr::Get().Reset();
	}
};

VPoint PointOf(RunningForm& ioForm, const json& inTarget)
{
	if (inTarget.is_string()) {
		VFormObject* object = ioForm.fContext->FindReferencedFormObject(VString(inTarget.get<std::string>().c_str()));
		if (!object)
			throw UsageError("no object " + inTarget.get<std::string>());
		const MacRect rect = object->GetWindowQDRect();
		return { (rect.fLeft + rect.fRight) / 2.0, (rect.fTop + rect.fBottom) / 2.0 };
	}
	if (inTarget.is_array() && inTarget.size() == 2 && inTarget[0].is_number() && inTarget[1].is_number())
		return { inTarget[0].get<double>(), inTarget[1].get<double>() };
	throw UsageError("a step wants an object name or [X, Y]");
}

uint32_t KeyOf(const std::string& inName, uint32_t& outModifiers)
{
	uint32_t key = 0;
	if (!FindKeyOfName(inName, key, outModifiers))
		throw UsageError("unknown key " + inName);
	return key;
}

json ObjectValue(VFormObject& inObject)
{
	// A bound input reports what its variable or field holds; a password never.
	auto* control = dynamic_cast<VFormObject_Control*>(&inObject);
	if (control && control->IsInput() && control->GetDataSource() && !control->IsPassword()) {
		VJSONValue held;
		VString text;
		if (control->GetDataSource()->GetJSONValue(held) == 0 && !held.IsUndefined() && held.Stringify(text) == VE_OK)
			return json::parse(text.ToUTF8(), nullptr, false);
	}
	VRefPtr<VJSONObject> description(new VJSONObject, false);
	inObject.GetDescriptionJSONBase(*description);
	VJSONValue value = description->GetProperty(VString("value"));
	if (value.IsUndefined())
		return nullptr;
	VString text;
	if (value.Stringify(text) != VE_OK)
		return nullptr;
	return json::parse(text.ToUTF8(), nullptr, false);
}

// A hierarchical list of the form by name.
VFormObject_Tree& TreeOf(RunningForm& ioForm, const json& inName)
{
	if (!inName.is_string())
		throw UsageError("a row step wants a list's name first");
	auto* tree = dynamic_cast<VFormObject_Tree*>(ioForm.fContext->FindReferencedFormObject(VString(inName.get<std::string>().c_str())));
	if (!tree || !tree->GetTreeViewArea())
		throw UsageError("no hierarchical list " + inName.get<std::string>());
	return *tree;
}

// The screen point of a row's expand box or text.
VPoint PointOfTreeRow(RunningForm& ioForm, VFormObject_Tree& inTree, const json& inRow, const std::string& inPart)
{
	VTreeViewArea& area = *inTree.GetTreeViewArea();
	VRefPtr<VTreeItem> item = inRow.is_number_integer() ? area.GetItemAtRow(inRow.get<int32_t>()) : VRefPtr<VTreeItem>();
	if (!item)
		throw UsageError("the list shows no such row");
	VTreeViewRow row;
	area.LayoutRowOfItem(item.Get(), row, false);
	const VRect& rect = inPart == "box" ? row.fBoxRect : row.fTextRect;
	if (rect.IsEmpty())
		throw UsageError("the row has no " + inPart);
	const VPoint local = area.FrameToHwnd(VPoint{ std::floor((rect.fLeft + rect.fRight) / 2), std::floor((rect.fTop + rect.fBottom) / 2) });
	const VRect& content = ioForm.fWindow->GetContentRect();
	return { content.fLeft + local.fX, content.fTop + local.fY };
}

void CollectExpandedTexts(VTreeViewArea& inArea, const VTree* inTree, json& ioTexts, int32_t inDepth)
{
	if (!inTree || inDepth > kMaxTreeNesting)
		return;
	for (int32_t i = 1; i <= inTree->GetCount(); ++i) {
		VTreeItem* item = inTree->PeekItem(i);
		if (!item->HasChildren() || inArea.GetExpansionState().IsCollapsed(item))
			continue;
		ioTexts.push_back(item->GetText().ToUTF8());
		CollectExpandedTexts(inArea, item->PeekSublist(), ioTexts, inDepth + 1);
	}
}

// What each hierarchical list shows: its reference, rows, selection, expanded items and the
// row of the last drop.
json TreeReports(RunningForm& ioForm)
{
	json lists = json::object();
	for (VFormObject* object : ioForm.fContext->GetAllObjects()) {
		auto* tree = dynamic_cast<VFormObject_Tree*>(object);
		VTreeViewArea* area = tree ? tree->GetTreeViewArea() : nullptr;
		if (!area)
			continue;
		json rows = json::array(), selection = json::array(), expanded = json::array();
		for (int32_t row = 1; row <= area->CountVisibleRows(false); ++row)
			if (VRefPtr<VTreeItem> item = area->GetItemAtRow(row))
				rows.push_back(item->GetText().ToUTF8());
		for (int32_t i = 1; i <= area->GetSelection().GetCount(); ++i)
			selection.push_back(area->GetSelection().GetItem(i)->GetText().ToUTF8());
		CollectExpandedTexts(*area, area->GetLinkedTree(), expanded, 0);
		int32_t dropRow = -1, dropColumn = -1;
		tree->GetDropPosition(dropRow, dropColumn);
		lists[object->GetName().ToUTF8()] = { { "reference", tree->GetListReference() }, { "rows", rows }, { "selection", selection }, { "expanded", expanded },
			{ "dropRow", dropRow }, { "dragEffect", area->GetLastDragEffect() } };
	}
	return lists;
}

// An array list box as the user left it: its selection by row, each column's cells as text
// and the cell being edited (null when none).
// The list box's last row move, from and to.
json LastRowMove(const VFormGrid& inGrid)
{
	int32_t from = 0, to = 0;
	inGrid.GetLastMove(2, from, to, nullptr);
	return json::array({ from, to });
}

constexpr int32_t kReportedCellRows = 1000;

// Where the cells pane shows its content from, [x, y].
json Scroll(const VGridView* inGrid)
{
	const VCellScrolledView* cells = inGrid ? inGrid->GetUserFrame() : nullptr;
	return cells ? json::array({ cells->GetVirtualX(), cells->GetVirtualY() }) : json(nullptr);
}

json ListBoxState(VFormGrid& ioGrid)
{
	json selection = json::array();
	for (int32_t row = 1; row <= ioGrid.GetDisplayRowCount(); ++row)
		selection.push_back(ioGrid.IsRowSelected(row));
	json columns = json::array();
	// An object column's cells' units ("unitReference"), null for other columns.
	json units = json::array();
	// Each column's header title.
	json titles = json::array();
	const VGridView* grid = ioGrid.GetGridView();
	for (int32_t column = 1; grid && column <= grid->GetColumnCount(); ++column) {
		json cells = json::array();
		json cellUnits = json::array();
		VGridData* data = grid->GetGridColumn(column)->GetData();
		// The first rows only.
		for (int32_t row = 1; data && row <= std::min(ioGrid.GetDataRowCount(), kReportedCellRows); ++row) {
			std::unique_ptr<VGridCellValue> value(data->GetCellValue(row, 0));
			VString text;
			if (value)
				value->GetString(text);
			cells.push_back(text.ToUTF8());
			cellUnits.push_back(value && value->HasObject() ? value->GetUnitReference() : 0);
		}
		columns.push_back(cells);
		units.push_back(data && data->GetValueType() == kGridObject ? cellUnits : json(nullptr));
		const VGridHeader* header = grid->GetGridHeader(column);
		titles.push_back(header ? header->GetTitle().ToUTF8() : std::string());
	}
	// The array kind's selection array, element by element.
	json array = nullptr;
	if (auto* arrays = dynamic_cast<VFormGrid_Array*>(&ioGrid); arrays && arrays->GetSelectionSource()) {
		array = json::array();
		std::vector<bool> elements;
		(void)arrays->GetSelectionSource()->GetBooleanElements(arrays->GetSelectionSource()->GetElementCount(false), elements);
		for (const bool selected : elements)
			array.push_back(selected);
	}
	// The rows the grid view hides, the sort column, and the row arrays of the list box (by
	// the description's key: "font_face", "font_color", "back_color", "extra_properties") as
	// numbers.
	json hidden = json::array();
	for (int32_t row = 1; grid && row <= grid->GetCellRowCount(); ++row)
		if (!grid->IsRowVisible(row))
			hidden.push_back(row);
	json breakRows = json::array();
	for (int32_t row = 1; row <= ioGrid.GetDisplayRowCount(); ++row)
		if (ioGrid.IsBreakRow(row))
			breakRows.push_back(row);
	json rowArrays = json::object();
	for (size_t kind = 0; grid && kind < VGridStyleSources::kViewCount; ++kind) {
		auto* data = dynamic_cast<VGridDataArray*>(grid->GetStyleSources().Get(kind));
		VDataSource* source = data ? data->GetDataSource(0) : nullptr;
		if (!source)
			continue;
		VDataSource_array elements(source);
		json values = json::array();
		for (int32_t i = 1; elements.IsArray() && i <= elements.GetArraySize(); ++i) {
			int32_t value = 0;
			(void)elements.GetElementLong(i, &value);
			values.push_back(value);
		}
		rowArrays[VGridStyleSources::kKeys[kind]] = values;
	}
	int32_t editedColumn = 0, editedRow = 0;
	const json edited = ioGrid.GetEditedCell(editedColumn, editedRow) ? json::array({ editedColumn, editedRow }) : json(nullptr);
	const json editorText = ioGrid.GetCellEditor() ? json(ioGrid.GetCellEditor()->GetText().ToUTF8()) : json(nullptr);
	// Each column's footer variable as text (null without one).
	json footers = json::array();
	for (int32_t i = 1; grid && i <= grid->GetColumnCount(); ++i) {
		const VGridFooter* footer = grid->GetGridColumn(i)->GetFooter();
		VDataSource* source = footer ? footer->GetVariable()->GetSource() : nullptr;
		VValueSingle* value = nullptr;
		bool owned = false;
		if (!source || source->GetVValue(value, owned) != 0 || !value) {
			footers.push_back(nullptr);
			continue;
		}
		VString text;
		value->GetString(text);
		if (owned)
			delete value;
		footers.push_back(text.ToUTF8());
	}
	// The open drop-down list: its cell, its items and its current one (0-based).
	json dropDown = nullptr;
	int32_t listColumn = 0, listRow = 0;
	if (ioGrid.GetDropDownCell(listColumn, listRow)) {
		json items = json::array();
		for (const VString& item : ioGrid.GetCellDropDownList()->GetItems())
			items.push_back(item.ToUTF8());
		dropDown = { { "cell", json::array({ listColumn, listRow }) }, { "items", items }, { "current", ioGrid.GetCellDropDownList()->GetCurrentIndex() } };
	}
	return { { "selection", selection }, { "selectionArray", array }, { "columns", columns }, { "titles", titles }, { "units", units }, { "edited", edited }, { "editorText", editorText }, { "dropDown", dropDown }, { "footers", footers }, { "hiddenRows", hidden }, { "breakRows", breakRows },
		{ "hierarchical", grid && grid->IsHierarchical() }, { "scroll", Scroll(grid) },
		{ "sortColumn", ioGrid.GetSortColumn() }, { "rowArrays", rowArrays }, { "lastRowMove", LastRowMove(ioGrid) } };
}

json Report(RunningForm& ioForm, const json& inOrders)
{
	json out;
	json events = json::array();
	for (const FormEventLogEntry& entry : ioForm.fEntry->GetEventLog())
		events.push_back({ { "object", entry.fObject.ToUTF8() }, { "event", EventName(entry.fEvent) } });
	out["events"] = events;
	// The window-level action that ended the run (or asked to), empty while it runs.
	out["ending"] = ioForm.fEntry->GetEndingAction().ToUTF8();
	json values = json::object();
	for (VFormObject* object : ioForm.fContext->GetAllObjects())
		if (dynamic_cast<VFormObject_Control*>(object)) {
			json value = ObjectValue(*object);
			if (!value.is_null())
				values[object->GetName().ToUTF8()] = value;
		}
	out["values"] = values;
	json listboxes = json::object();
	for (VFormObject* object : ioForm.fContext->GetAllObjects())
		if (auto* grid = dynamic_cast<VFormGrid*>(object))
			listboxes[object->GetName().ToUTF8()] = ListBoxState(*grid);
	if (!listboxes.empty())
		out["listboxes"] = listboxes;
	// What each input shows: its value through its display format (passwords left out).
	json texts = json::object();
	for (VFormObject* object : ioForm.fContext->GetAllObjects())
		if (auto* control = dynamic_cast<VFormObject_Control*>(object); control && control->IsInput() && !control->IsPassword())
			texts[object->GetName().ToUTF8()] = control->GetDisplayText().ToUTF8();
	out["texts"] = texts;
	VFormObject* focus = ioForm.fEntry->GetCurrentObject();
	out["focus"] = focus ? json(focus->GetName().ToUTF8()) : json(nullptr);
	out["orders"] = inOrders;
	VString clipboard;
	(void)VScrap::GetPublicScrap().GetText(clipboard);
	out["clipboard"] = clipboard.ToUTF8();
	json lists = TreeReports(ioForm);
	if (!lists.empty())
		out["lists"] = lists;
	out["page"] = ioForm.fContext->GetCurrentPage();
	if (json web = WebReports(*ioForm.fContext); !web.empty())
		out["web"] = web;
	return out;
}

// A press and its release. A press that waits to see whether it starts a drag (on a row of a
// list that allows dragging) gets its release while it waits.
void InjectClick(VWindowMgr& ioServer, const VPoint& inWhere, uint32_t inModifiers = 0)
{
	bool released = false;
	std::optional<StModalLoopIdle> modalIdle(std::in_place, [&] {
		if (released)
			return false;
		released = true;
		ioServer.InjectMouseUp(inWhere, VMouseButton::kLeft, inModifiers);
		return true;
	});
	ioServer.InjectMouseDown(inWhere, VMouseButton::kLeft, inModifiers);
	modalIdle.reset();
	if (!released)
		ioServer.InjectMouseUp(inWhere, VMouseButton::kLeft, inModifiers);
}

// The list boxes' click clock as the script moves it: the clock it took over, ahead by the
// ticks of the script's "later" steps.
class ScriptClickClock : public IGridClickClock {
public:
	uint32_t GetTicks() override { return fBase->GetTicks() + fAhead; }
	uint32_t GetDoubleClickTicks() override { return fBase->GetDoubleClickTicks(); }

	void MoveOn(uint32_t inTicks)
	{
		if (!fBase) {
			fBase = &GridClickClockSlot().Get();
			GridClickClockSlot().Install(this);
		}
		fAhead += inTicks;
	}

private:
	IGridClickClock* fBase = nullptr;
	uint32_t fAhead = 0;
};

ScriptClickClock sScriptClickClock;

void PlayStep(RunningForm& ioForm, const json& inStep, json& ioOrders)
{
	if (!inStep.is_object() || inStep.size() != 1)
		throw UsageError("a step is an object of one member");
	const std::string verb = inStep.begin().key();
	const json& argument = inStep.begin().value();
	if (PlayWebStep(*ioForm.fContext, verb, argument))
		return;
	if (verb == "set") {
		// Values written as code would write them (as in the values file), then the objects
		// brought in line with them, as after a method.
		if (!argument.is_object())
			throw UsageError("set wants an object of names and values");
		for (const auto& [name, item] : argument.items())
			if (!WriteNamedValue(ioForm.fWriter, name, item))
				throw UsageError("cannot write " + name);
		ioForm.fContext->UpdateObjects();
		return;
	}
	if (verb == "later") {
		// Both clocks that time clicks: the window server's, by which the form pairs two clicks
		// as a double click, and the list boxes', by which a click on a selected cell opens it
		// once the double-click time has passed.
		if (!argument.is_number_unsigned())
			throw UsageError("later wants a number of ticks");
		const uint32_t ticks = argument.get<uint32_t>();
		VWindowMgr::MoveClockOn(sLONG8(ticks) * 1000 / 60);
		sScriptClickClock.MoveOn(ticks);
		return;
	}
	if (verb == "idle") {
		// The form's idle passes, its objects' idle work included.
		for (uint32_t i = 0; i < (argument.is_number_unsigned() ? argument.get<uint32_t>() : 1); ++i)
			ioForm.fEntry->Idle(false);
		return;
	}
	VWindowMgr& server = VWindowMgr::Get();
	if (verb == "click" || verb == "doubleClick") {
		const VPoint where = PointOf(ioForm, argument);
		for (int i = 0; i < (verb == "click" ? 1 : 2); ++i)
			InjectClick(server, where);
	} else if (verb == "altClick") {
		InjectClick(server, PointOf(ioForm, argument), kAltKey);
	} else if (verb == "move") {
		server.InjectMouseMoved(PointOf(ioForm, argument));
	} else if (verb == "down") {
		// A press that waits for input (whether it starts a drag, the drag itself) takes the
		// script's next steps as that input, as a user's moves and release come while it
		// waits; the script's end dismisses the wait.
		std::optional<StModalLoopIdle> modalIdle(std::in_place, [&] { return ioForm.fPlayNext && ioForm.fPlayNext(); });
		server.InjectMouseDown(PointOf(ioForm, argument));
	} else if (verb == "up") {
		server.InjectMouseUp(PointOf(ioForm, argument));
	} else if (verb == "resize") {
		if (!argument.is_array() || argument.size() != 2)
			throw UsageError("resize wants [WIDTH, HEIGHT]");
		// A live resize by the user, as the window server reports it.
		server.InjectSizeMove(ioForm.fWindow, true);
		server.InjectWindowResize(ioForm.fWindow, argument[0].get<double>(), argument[1].get<double>());
		server.InjectSizeMove(ioForm.fWindow, false);
	} else if (verb == "capture") {
		if (!argument.is_string())
			throw UsageError("capture wants a PNG path");
		// The window's back buffer as the form left it.
		ioForm.fHost->Redraw();
		if (VWindowMgr::Get().WriteWindowPNG(ioForm.fWindow, VString(argument.get<std::string>().c_str()), false) != VE_OK)
			throw UsageError("cannot write " + argument.get<std::string>());
	} else if (verb == "choose") {
		auto* popUp = dynamic_cast<IFormDropDownList*>(ioForm.fEntry->GetDropDownListener());
		if (!popUp || !popUp->GetPopUpWindow() || !argument.is_number_integer())
			throw UsageError("choose wants an open drop-down and a row number");
		const VRect list = popUp->GetPopUpWindow()->GetContentRect();
		const VPoint where = { list.fLeft + 10, list.fTop + 1 + (argument.get<double>() - 0.5) * popUp->GetPopUpRowHeight() };
		server.InjectMouseDown(where);
		server.InjectMouseUp(where);
	} else if (verb == "key") {
		uint32_t modifiers = 0;
		const uint32_t key = KeyOf(argument.get<std::string>(), modifiers);
		server.InjectKey(key, modifiers);
	} else if (verb == "text") {
		if (!argument.is_string())
			throw UsageError("text wants a string");
		const std::u16string units = TypedUnits(argument.get<std::string>());
		for (size_t i = 0; i < units.size(); ++i) {
			// No key code holds a character outside the BMP: as the window server gives it,
			// typed through the input method's client.
			if (units[i] >= 0xD800 && units[i] <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
				(void)VIMEManager::Get().Commit(VString(std::u16string_view(units).substr(i, 2)));
				ioForm.fEntry->Invalidate();
				++i;
			} else {
				server.InjectKey(units[i]);
			}
		}
	} else if (verb == "compose" || verb == "commit") {
		const VString text(argument.get<std::string>().c_str());
		if (verb == "compose")
			(void)VIMEManager::Get().Compose(text, text.GetLength());
		else
			(void)VIMEManager::Get().Commit(text);
		ioForm.fEntry->Invalidate();
	} else if (verb == "copy" || verb == "cut" || verb == "paste" || verb == "action") {
		// A standard action as a menu item gives it: along the chain from the focused object.
		const VString action(verb == "action" ? argument.get<std::string>().c_str() : verb.c_str());
		(void)ioForm.fEntry->ExecuteStandardActionCommand(action);
		ioForm.fEntry->Invalidate();
	} else if (verb == "select" || verb == "textCommand") {
		auto* input = dynamic_cast<VFormObject_Control*>(ioForm.fEntry->GetCurrentObject());
		if (!input || !input->GetEditView())
			throw UsageError(verb + " wants a focused input");
		if (verb == "select") {
			if (!argument.is_array() || argument.size() != 2)
				throw UsageError("select wants [START, END]");
			input->GetEditView()->SetSelection(argument[0].get<sLONG>(), argument[1].get<sLONG>());
		} else {
			// The command as the input's context menu performs a pending one.
			const VString path(argument.get<std::string>().c_str());
			VFormObjectTextEdit_ContextMenu* menu = input->GetContextMenu();
			menu->SetPendingCommand(true, &path);
			menu->RunMenu({ 0, 0 }, false);
			menu->SetPendingCommand(false, nullptr);
		}
		ioForm.fHost->Redraw(true);
	} else if (verb == "clickRow") {
		if (!argument.is_array() || argument.size() < 2)
			throw UsageError("clickRow wants [NAME, ROW] or [NAME, ROW, PART]");
		VFormObject_Tree& tree = TreeOf(ioForm, argument[0]);
		InjectClick(server, PointOfTreeRow(ioForm, tree, argument[1], argument.size() > 2 ? argument[2].get<std::string>() : std::string("text")));
	} else if (verb == "drag") {
		// A press at the first point, moves through the others (past the drag threshold) and
		// the release at the last, played while a drag the press starts waits for input.
		// {"points": [...], "capture": "PATH"}: the window drawn and written just before the
		// release, as the drag shows over its target.
		const json& list = argument.is_object() ? argument.value("points", json()) : argument;
		const std::string capture = argument.is_object() ? argument.value("capture", std::string()) : std::string();
		if (!list.is_array() || list.size() < 2)
			throw UsageError("drag wants [[X, Y], ..., [X, Y]] or {\"points\": [...], \"capture\": PATH}");
		std::vector<VPoint> points;
		for (const json& point : list)
			points.push_back(PointOf(ioForm, point));
		bool captured = capture.empty();
		size_t played = 1;
		std::optional<StModalLoopIdle> modalIdle(std::in_place, [&] {
			if (played > points.size())
				return false;
			if (played < points.size())
				server.InjectMouseMoved(points[played]);
			else if (!captured) {
				// The last move has been taken: the window as it shows now, then the release.
				captured = true;
				ioForm.fHost->Redraw(true);
				if (VWindowMgr::Get().WriteWindowPNG(ioForm.fWindow, VString(capture.c_str()), false) != VE_OK)
					std::fprintf(stderr, "qzform: cannot write %s\n", capture.c_str());
				return true;
			} else
				server.InjectMouseUp(points.back());
			++played;
			return true;
		});
		server.InjectMouseDown(points.front());
		modalIdle.reset();
		// A press that started no drag is released here.
		if (played <= points.size()) {
			for (; played < points.size(); ++played)
				server.InjectMouseMoved(points[played]);
			server.InjectMouseUp(points.back());
		}
	} else if (verb == "dragRow") {
		if (!argument.is_array() || argument.size() != 3)
			throw UsageError("dragRow wants [NAME, FROM, TO]");
		VFormObject_Tree& tree = TreeOf(ioForm, argument[0]);
		const VPoint from = PointOfTreeRow(ioForm, tree, argument[1], "text");
		const VPoint to = PointOfTreeRow(ioForm, tree, argument[2], "text");
		// The moves past the threshold and the release, played while the drag waits for input.
		std::vector<VPoint> moves{ { from.fX, from.fY + 6 } };
		for (int i = 1; i <= 3; ++i)
			moves.push_back({ from.fX + (to.fX - from.fX) * i / 3, from.fY + (to.fY - from.fY) * i / 3 });
		size_t played = 0;
		std::optional<StModalLoopIdle> modalIdle(std::in_place, [&] {
			if (played > moves.size())
				return false;
			if (played < moves.size())
				server.InjectMouseMoved(moves[played]);
			else
				server.InjectMouseUp(to);
			++played;
			return true;
		});
		server.InjectMouseDown(from);
		modalIdle.reset();
	} else if (verb == "setOrder") {
		std::vector<VString> names;
		for (const json& name : argument)
			names.push_back(VString(name.get<std::string>().c_str()));
		ioForm.fContext->GetTabOrderManager().SetOrder(names, ioForm.fContext->GetCurrentPage());
	} else if (verb == "dumpOrder") {
		std::vector<VString> names;
		ioForm.fContext->GetTabOrderManager().GetEnterableNames(names, ioForm.fContext->GetCurrentPage());
		json list = json::array();
		for (const VString& name : names)
			list.push_back(name.ToUTF8());
		ioOrders.push_back(list);
	} else {
		throw UsageError("unknown step " + verb);
	}
	ioForm.fHost->Redraw();
}

// The form's draw calls as the window gets them (both passes and the background), each a JSON
// line.
void PrintDrawCalls(RunningForm& ioForm, std::ostream& outStream)
{
	VRecordingGraphicContext context;
	VFormComposition* composition = ioForm.fContext->GetComposition();
	const bool buffered = composition && composition->UsesBackBuffer();
	if (composition)
		composition->SetUseBackBuffer(false);
	const VRect content = ioForm.fWindow->GetContentRect();
	ioForm.fEntry->Draw(&context, VRegion(VRect::FromSize(0, 0, content.GetWidth(), content.GetHeight())));
	if (composition)
		composition->SetUseBackBuffer(buffered);
	for (const VDrawCall& call : context.GetCalls())
		outStream << call.ToJSON() << '\n';
}

// Every object's rectangle in form coordinates: [left, top, right, bottom].
json ObjectRects(RunningForm& ioForm)
{
	json rects = json::object();
	for (VFormObject* object : ioForm.fContext->GetAllObjects()) {
		const MacRect rect = object->GetRect();
		rects[object->GetName().ToUTF8()] = { rect.fLeft, rect.fTop, rect.fRight, rect.fBottom };
	}
	return rects;
}

bool WritePNG(RunningForm& ioForm, const std::string& inPath)
{
	ioForm.fHost->Redraw(true);
	if (VWindowMgr::Get().WriteWindowPNG(ioForm.fWindow, VString(inPath.c_str()), false) != VE_OK) {
		std::fprintf(stderr, "qzform: cannot write %s\n", inPath.c_str());
		return false;
	}
	return true;
}

// The runtime, the painters and the host names, for the time of a command.
struct RunScope {
	VListCodeDatabase fCode;
	bool fStarted = false;
	RunScope()
	{
		fCode.SetAcceptsDotSyntax(true);
		fStarted = StartRuntime();
		SetHostCodeDatabase(&fCode);
		VI_Manager::Create();
	}
	~RunScope()
	{
		VI_Manager::Destroy();
		SetHostCodeDatabase(nullptr);
	}
};

} // namespace

int WithOpenForm(const std::string& inForm, const json& inArrays, const OpenFormWork& inWork, const std::string& inPNG, std::ostream* outCalls)
{
	RunScope scope;
	if (!scope.fStarted) {
		std::fprintf(stderr, "qzform: cannot start the language\n");
		return 1;
	}
	FormSession session;
	if (!session.IsValid())
		return 1;
	for (const auto& [name, item] : inArrays.items())
		if (!WriteNamedValue(session.GetWriter(), name, item))
			std::fprintf(stderr, "qzform: cannot write %s\n", name.c_str());
	RunningForm form;
	if (!form.Open(inForm, session, 1, nullptr)) {
		std::fprintf(stderr, "qzform: the form %s does not open\n", inForm.c_str());
		return 1;
	}
	const int result = inWork(*form.fContext, session.GetContext());
	if (result != 0)
		return result;
	if (!inPNG.empty() && !WritePNG(form, inPNG))
		return 1;
	if (outCalls)
		PrintDrawCalls(form, *outCalls);
	return 0;
}

int Render(const std::string& inForm, const std::string& inPNG, int32_t inPage, const std::string& inValues, bool inCalls, std::ostream& outStream)
{
	json values = inValues.empty() ? json::object() : ReadJSONFile(inValues);
	RunScope scope;
	if (!scope.fStarted) {
		std::fprintf(stderr, "qzform: cannot start the language\n");
		return 1;
	}
	FormSession session;
	RunningForm form;
	if (!session.IsValid() || !form.Open(inForm, session, inPage, &values)) {
		std::fprintf(stderr, "qzform: the form %s does not open\n", inForm.c_str());
		return 1;
	}
	if (!inPNG.empty() && !WritePNG(form, inPNG))
		return 1;
	if (inCalls)
		PrintDrawCalls(form, outStream);
	return 0;
}

int Show(const std::string& inForm, const std::string& inValues, const std::string& inCapture, long inEvents, long inWaitMs, std::ostream& outStream)
{
	json values = inValues.empty() ? json::object() : ReadJSONFile(inValues);
	RefuseFieldsWithoutApplication(inForm);
	RunScope scope;
	if (!scope.fStarted) {
		std::fprintf(stderr, "qzform: cannot start the language\n");
		return 1;
	}
	VWindowMgr& server = VWindowMgr::Get();
	VString why;
	server.StartBackend(&why);
	const char* display = std::getenv("QZ_DISPLAY");
	if (display && std::string_view(display) == "sdl" && server.GetBackend().GetName() != "sdl") {
		std::fprintf(stderr, "qzform: no display: %s\n", why.ToUTF8().c_str());
		return 1;
	}
	int status = 0;
	{
		FormSession session;
		RunningForm form;
		if (!session.IsValid() || !form.Open(inForm, session, 1, &values, true)) {
			std::fprintf(stderr, "qzform: the form %s does not open\n", inForm.c_str());
			return 1;
		}
		// Each event as it comes, with the object's value after a change.
		long printed = 0;
		bool closed = false;
		form.fEntry->SetEventListener([&](const FormEventLogEntry& inEntry) {
			json line = { { "object", inEntry.fObject.ToUTF8() }, { "event", EventName(inEntry.fEvent) } };
			if (inEntry.fEvent == kFormEventDataChange)
				if (VFormObject* object = form.fContext->FindReferencedFormObject(inEntry.fObject)) {
					line["value"] = ObjectValue(*object);
					if (auto* grid = dynamic_cast<VFormGrid*>(object))
						line["listbox"] = ListBoxState(*grid);
				}
			outStream << line.dump() << std::endl;
			++printed;
		});
		server.WaitForInput(0);
		if (!inCapture.empty() && !WritePNG(form, inCapture))
			status = 1;
		outStream << json({ { "ready", true }, { "backend", std::string(server.GetBackend().GetName()) } }).dump() << std::endl;
		const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(inWaitMs);
		while (!closed && (inEvents <= 0 || printed < inEvents) && std::chrono::steady_clock::now() < until) {
			server.WaitForInput(50);
			if (!server.IsWindow(form.fWindow))
				closed = true;
			else {
				// A turn of the form's run: its objects' idle work, then what it changed drawn.
				form.fEntry->Idle(false);
				form.fHost->Redraw();
			}
		}
		form.fEntry->SetEventListener(nullptr);
		json orders = json::array();
		outStream << Report(form, orders).dump() << std::endl;
	}
	server.SetBackend(nullptr);
	return status;
}

void WaitTicks(saisierec& ioEntry, uint32_t inTicks)
{
	const uint32_t start = VSystem::GetCurrentTicks();
	while (VSystem::GetCurrentTicks() - start < inTicks && !ioEntry.IsEndRequested()) {
		if (ioEntry.IsTimerDue()) {
			ioEntry.BeginAction(true);
			(void)ioEntry.DispatchFormEvent({ 27, nullptr, true, false });
			ioEntry.EndAction(true);
		}
		std::this_thread::sleep_for(std::chrono::milliseconds(5));
	}
}

int Run(const std::string& inForm, const std::string& inScript, const std::string& inPNG, bool inCalls, bool inRects, std::ostream& outStream, const std::string& inValues)
{
	json script = ReadJSONFile(inScript, true);
	json values = inValues.empty() ? json::object() : ReadJSONFile(inValues);
	if (!script.is_array())
		throw UsageError("the script is a JSON array of steps");
	RefuseFieldsWithoutApplication(inForm);
	RunScope scope;
	if (!scope.fStarted) {
		std::fprintf(stderr, "qzform: cannot start the language\n");
		return 1;
	}
	FormSession session;
	RunningForm form;
	if (!session.IsValid() || !form.Open(inForm, session, 1, &values)) {
		std::fprintf(stderr, "qzform: the form %s does not open\n", inForm.c_str());
		return 1;
	}
	json orders = json::array();
	form.fPlayNext = [&, next = size_t(0)]() mutable {
		if (next >= script.size())
			return false;
		const json& step = script[next++];
		if (step.is_object() && step.size() == 1 && step.contains("wait"))
			WaitTicks(*form.fEntry, step["wait"].get<uint32_t>());
		else
			PlayStep(form, step, orders);
		return true;
	};
	while (form.fPlayNext()) {
	}
	form.fPlayNext = nullptr;
	if (!inPNG.empty() && !WritePNG(form, inPNG))
		return 1;
	if (inCalls)
		PrintDrawCalls(form, outStream);
	json report = Report(form, orders);
	if (inRects)
		report["rects"] = ObjectRects(form);
	outStream << report.dump() << "\n";
	return 0;
}


namespace {

// Idle passes for a number of ticks: the form's timer gets its onTimer when due.
json RunEntryInProcess(const RunEntryOptions& inOptions, const json& inScript, VQzDatabase* inDatabase, VDBLanguageContext* inLanguage, VDBQzTableProxy* inTable,
	const VFormInfo& inForm, std::ostream& outStream)
{
	RunningForm form;
	const bool dialog = inOptions.fMode == "dialog";
	form.fWriter = { inDatabase, inLanguage, inLanguage->GetCurrentFrame() };
	form.fContext = std::make_unique<VFormContext>(inDatabase, inLanguage, inTable, false);
	form.fEntry = std::make_unique<saisierec>(form.fContext.get());
	saisierec& entry = *form.fEntry;
	if (!dialog && !entry.BeginRecordInput(inOptions.fMode == "add"))
		throw UsageError("no record to enter in " + inOptions.fTable);
	if (!form.fContext->LoadForm(inForm, VString(), true, true, 0))
		throw UsageError("the form " + inOptions.fForm + " does not load");
	form.fContext->SetCurrentPage(1);
	json alerts = json::array();
	std::deque<bool> answers;
	entry.SetAlertHandler([&](const VString& inText) {
		alerts.push_back(inText.ToUTF8());
		std::fprintf(stderr, "%s\n", inText.ToUTF8().c_str());
	});
	entry.SetQuestionHandler([&](const VString& inText) {
		std::fprintf(stderr, "%s\n", inText.ToUTF8().c_str());
		if (answers.empty())
			return false;
		const bool answer = answers.front();
		answers.pop_front();
		return answer;
	});
	entry.SetEventListener([&](const FormEventLogEntry& inEntry) {
		outStream << json({ { "serial", inEntry.fSerial }, { "object", inEntry.fObject.IsEmpty() ? json(nullptr) : json(inEntry.fObject.ToUTF8()) },
							   { "code", inEntry.fEvent }, { "event", EventName(inEntry.fEvent) }, { "method", inEntry.fMethodRan }, { "result", inEntry.fResult } })
						 .dump()
				  << std::endl;
	});
	int32_t width = 0, height = 0;
	form.fContext->GetContentExtent(width, height);
	GeometryRect bounds = { 0, 0, std::max(width, 1), std::max(height, 1) };
	VRefPtr<VFormGeometry> geometry;
	if (inOptions.fGeometry)
		geometry.Adopt(OpenFormWindowGeometry(*form.fContext, bounds));
	const VRect content = VRect::FromSize(bounds.fLeft, bounds.fTop, std::max(bounds.fWidth, 1), std::max(bounds.fHeight, 1));
	form.fWindow = VWindowMgr::Get().NewWindow(content, content, 0);
	if (!form.fWindow)
		throw UsageError("no window for the form");
	VWindowMgr::Get().ShowWindow(form.fWindow, true);
	VWindowMgr::Get().SetFocusWindow(form.fWindow);
	form.fContext->SetWindowSize(int16_t(content.GetWidth()), int16_t(content.GetHeight()));
	if (geometry)
		(void)AttachFormWindowGeometry(*form.fContext, geometry.Get(), *form.fWindow, bounds);
	form.fHost = std::make_unique<VFormWindowHost>(entry, form.fWindow);
	// Each step draws once at its end (and a capture before it is written), as a run's turn
	// draws after its events.
	form.fHost->SetDeferredDrawing(true);
	VWindowMgr::Get().SetEventSink(form.fHost.get());

	entry.StartEntry();
	form.fHost->Redraw(true);
	json orders = json::array();
	form.fPlayNext = [&, next = size_t(0)]() mutable {
		if (next >= inScript.size() || entry.IsEndRequested())
			return false;
		const json& step = inScript[next++];
		if (step.is_object() && step.size() == 1 && step.contains("wait"))
			WaitTicks(entry, step["wait"].get<uint32_t>());
		else if (step.is_object() && step.size() == 1 && step.contains("answer"))
			answers.push_back(step["answer"].get<bool>());
		else
			PlayStep(form, step, orders);
		return true;
	};
	while (form.fPlayNext()) {
	}
	form.fPlayNext = nullptr;
	const uint16_t endFlags = entry.GetEndFlags();
	const std::string ending = entry.GetEndingAction().ToUTF8();
	VFormObject* focused = entry.GetCurrentObject();
	const json focus = focused ? json(focused->GetName().ToUTF8()) : json(nullptr);
	bool saved = false;
	// The window closes: the geometry it leaves.
	const VRect shown = form.fWindow->GetContentRect();
	CloseFormWindowGeometry(*form.fContext, form.fWindow, false);
	if (dialog) {
		if (endFlags == kEndFlagsAccepted)
			(void)entry.ValidateForAccept();
		entry.CloseForm();
	} else {
		saved = entry.FinishRecordInput();
	}
	entry.SetEventListener(nullptr);
	// The values as the closing steps left them.
	json report = Report(form, orders);
	json out;
	out["endFlags"] = endFlags;
	out["endingAction"] = ending;
	out["saved"] = saved;
	out["alerts"] = alerts;
	out["values"] = report["values"];
	out["texts"] = report["texts"];
	out["focus"] = focus;
	if (report.contains("lists"))
		out["lists"] = report["lists"];
	if (report.contains("listboxes"))
		out["listboxes"] = report["listboxes"];
	if (report.contains("web"))
		out["web"] = report["web"];
	out["page"] = form.fContext->GetCurrentPage();
	if (inOptions.fGeometry)
		out["window"] = { shown.fLeft, shown.fTop, shown.GetWidth(), shown.GetHeight() };
	if (inOptions.fRects)
		out["rects"] = ObjectRects(form);
	if (inOptions.fCalls)
		PrintDrawCalls(form, outStream);
	return out;
}

} // namespace

int RunEntry(const RunEntryOptions& inOptions, std::ostream& outStream)
{
	std::vector<json> scripts;
	for (const std::string& path : inOptions.fScripts) {
		scripts.push_back(ReadJSONFile(path, true));
		if (!scripts.back().is_array())
			throw UsageError("the script is a JSON array of steps");
	}
	if (inOptions.fMode != "dialog" && inOptions.fTable.empty())
		throw UsageError("record input wants --table");
	VI_Manager::Create();
	const int status = RunInApplication(inOptions.fApplication, inOptions.fTable, [&](VQzDatabase_application_impl* inDatabase, VDBLanguageContext* inLanguage, VDBQzTableProxy* inTable) {
		VFormInfo form;
		if (!inOptions.fTable.empty() && !inTable) {
			std::fprintf(stderr, "qzform: no table %s\n", inOptions.fTable.c_str());
			return 1;
		}
		if (!inDatabase->FindFormInfo(inTable, VString(inOptions.fForm.c_str()), form)) {
			std::fprintf(stderr, "qzform: no form %s\n", inOptions.fForm.c_str());
			return 1;
		}
		int result = 0;
		// Each script is a run of its own: a new record (or the current one), a new window.
		for (const json& script : scripts) {
			try {
				json out = RunEntryInProcess(inOptions, script, inDatabase, inLanguage, inTable, form, outStream);
				outStream << out.dump() << std::endl;
			} catch (const UsageError& error) {
				std::fprintf(stderr, "qzform: %s\n", error.what());
				result = 1;
			}
			VWindowMgr::Get().SetEventSink(nullptr);
			VWindowMgr::Get().Reset();
			if (result != 0)
				break;
		}
		return result;
	});
	VI_Manager::Destroy();
	return status;
}

} // namespace qzform
