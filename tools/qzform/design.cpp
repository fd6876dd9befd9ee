// qzform design: a list box of a form definition as the form editor holds it.
//   qzform design FORM.json NAME STEP...     the list box NAME of the JSON form, its description
//                                            bag read into a layout list box
//   qzform design FORM.json --new NAME STEP...  a new list box with the editor's defaults
// Steps, applied in order, each printing one line of JSON (bag: XML):
//   props                      the states and values of the list box's and its sub-objects'
//                              properties
//   set OBJECT NUMBER VALUE    a property edit of the list box or of a sub-object by name
//   column insert AT COUNT | duplicate INDEX | move FROM TO | delete INDEX [COUNT]
//   convert OBJECT             the scrollable area OBJECT of the form made a list box
//   menu                       the context menu's items ("*" after a checked one)
//   context X Y                the context menu shown at the screen point (QZ_DISPLAY=sdl),
//                              the chosen item's command run
//   select KIND FIRST COUNT    the columns', headers' or footers' range selected alone
//   common NUMBER              the property over the selected columns, headers and footers:
//                              the first value, and whether another differs ("mixed")
//   choose ITEM [#RRGGBB]      the item chosen: its message sent to the grid view (a colour
//                              item's panel given the colour, or dismissed without one)
//   bag                        the description bag (WriteDescription) as XML
//   record                     the list box's run-time record, as qzform dump prints records
//   iff OUT                    the list box's binary records (FORM "OBJS") written to OUT
//   read-iff IN                the list box read again from such a file
//   columns                    the sub-objects: kind, index and name
//   font OBJECT NAME SIZE FACES JUSTIFICATION   a column's, header's or footer's font (faces:
//                              1 bold, 2 italic, 4 underline; the layout justification code)
//   colors OBJECT #TEXT #BACK #ALT   its colours; stylesheet OBJECT N   its style sheet
//   scale PERCENT              the list box and its column widths scaled
//   bounds TOP LEFT BOTTOM RIGHT   the list box given a new rectangle
//   copy-attributes OTHER KIND INDEX   the sub-object takes the settings of the first of its
//                              kind in the form's list box OTHER

#include "QzForm.h"

#include "database/application/VQzDatabase.h"
#include "forms/descriptions/VJSONFormLoader.h"
#include "forms/layout/LayoutSpecChunks.h"
#include "forms/layout/VLayoutDocument.h"
#include "forms/layout/VarObject.h"
#include "forms/layout/listbox/GridPropertyEdits.h"
#include "forms/layout/listbox/VGridSubObject.h"
#include "forms/layout/listbox/VLayoutGrid.h"
#include "forms/listbox/gridview/VGridColumn.h"
#include "forms/listbox/gridview/VGridView.h"
#include "forms/records/ObjectDescriptionRecord.h"
#include "platform/base/VFile.h"
#include "platform/base/VFolder.h"
#include "platform/base/VValueBag.h"
#include "platform/panes/VModalEventSink.h"
#include "platform/panes/VWindow.h"
#include "runtime/memory/MemHandles.h"
#include "widgets/painters/VQzColor.h"

#include <filesystem>
#include <fstream>
#include <iterator>

using namespace ulmo;
namespace fs = std::filesystem;

namespace qzform {

namespace {

using json = nlohmann::ordered_json;

// The properties "props" lists.
constexpr int32_t kListedProperties[] = { 170, 171, 172, 173, 174, 175, 176, 177, 178, 182, 183, 204, 214, 230, 231, 232, 233, 234, 235, 236, 237, 241, 242, 246, 270, 273, 277, 278, 279, 354, 408, 431,
	433, 434, 437, 438, 439, 440, 441, 442, 443, 444, 445, 446, 447, 448, 449, 450, 451, 452, 453, 454, 455, 457, 458, 459, 460, 461, 498, 512, 514, 522, 523, 526, 529, 537, 538, 546, 547, 548,
	559, 565, 566, 567, 568, 569, 570, 579, 580, 581, 585, 587, 588, 590, 593, 599, 601, 616, 620, 621, 626 };

json ValueToJSON(const VLayoutPropertyValue& inValue)
{
	switch (inValue.fKind) {
	case VLayoutPropertyValue::kLong: return inValue.fLong;
	case VLayoutPropertyValue::kChoice: return { { "choice", inValue.fLong } };
	case VLayoutPropertyValue::kString: return inValue.fString.ToUTF8();
	case VLayoutPropertyValue::kBoolean: return inValue.fBoolean;
	default: return nullptr;
	}
}

// The property list's state of a property of the list box or of a sub-object.
int32_t StateOf(const LayoutObject& inObject, int32_t inNumber)
{
	if (const auto* object = dynamic_cast<const VGridSubObject*>(&inObject))
		return object->GetPropertyState(inNumber);
	if (const auto* grid = dynamic_cast<const VLayoutGrid*>(&inObject))
		return grid->GetPropertyState(inNumber);
	return inObject.HasProperty(inNumber);
}

json PropertiesOf(const LayoutObject& inObject)
{
	json out = json::object();
	for (int32_t number : kListedProperties) {
		const int32_t state = StateOf(inObject, number);
		if (state == 0)
			continue;
		VLayoutPropertyValue value;
		inObject.GetProperty(number, value);
		out[std::to_string(number)] = { { "state", state }, { "value", ValueToJSON(value) } };
	}
	return out;
}

const char* KindName(int32_t inKind)
{
	return inKind == VGridSubObject::kColumn ? "column" : inKind == VGridSubObject::kHeader ? "header" : "footer";
}

json SubObjectsOf(const VLayoutGrid& inGrid)
{
	json out = json::array();
	for (const auto& member : inGrid.GetMembers()) {
		if (auto* object = dynamic_cast<const VGridSubObject*>(member.get()))
			out.push_back({ { "kind", KindName(object->GetSubObjectKind()) }, { "index", object->GetColumnIndex() }, { "name", object->GetName().ToUTF8() } });
	}
	return out;
}

// The list box, or the sub-object of that name.
LayoutObject* FindObject(VLayoutGrid& inGrid, const std::string& inName)
{
	if (inGrid.GetName().ToUTF8() == inName)
		return &inGrid;
	for (const auto& member : inGrid.GetMembers())
		if (member->GetName().ToUTF8() == inName)
			return member.get();
	return nullptr;
}

// A property value of the command line: a choice for the pop-up properties, a number when
// the text is one, else a text.
VLayoutPropertyValue ValueOfText(int32_t inNumber, const std::string& inText)
{
	VLayoutPropertyValue value;
	value.fString = VString(inText.c_str());
	char* end = nullptr;
	const long number = std::strtol(inText.c_str(), &end, 10);
	const bool isNumber = !inText.empty() && end && *end == 0;
	value.fKind = inNumber == 441 ? VLayoutPropertyValue::kChoice : isNumber ? VLayoutPropertyValue::kLong : VLayoutPropertyValue::kString;
	value.fLong = isNumber ? int32_t(number) : 0;
	value.fBoolean = isNumber && number != 0;
	return value;
}

int32_t WriteListBoxFile(const VLayoutGrid& inGrid, const std::string& inPath)
{
	MemHandle out = NewMemHandle(0);
	IFFContext root;
	int32_t err = out ? IFFOpenHandleRoot(out, 0, true, root) : -36;
	IFFContext group;
	if (err == 0)
		err = IFFStartGroup(root, kIFF_FORM, IFFSizeUnknown, MakeIFFID("OBJS"), group);
	LayoutSpecWriter specs;
	if (err == 0)
		err = inGrid.WriteIFF(group, specs);
	if (err == 0)
		err = IFFEndGroup(group);
	const int32_t closed = IFFCloseRoot(root);
	if (err == 0)
		err = closed;
	if (err == 0) {
		std::ofstream file(inPath, std::ios::binary);
		file.write(*out, GetMemHandleSize(out));
		if (!file)
			err = -3;
	}
	DisposeMemHandle(out);
	return err;
}

int32_t ReadListBoxFile(VLayoutGrid& ioGrid, const std::string& inPath)
{
	std::ifstream file(inPath, std::ios::binary);
	const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
	MemHandle data = NewMemHandle(int32_t(bytes.size()));
	if (!data)
		return -36;
	std::memcpy(*data, bytes.data(), bytes.size());
	IFFContext root;
	int32_t err = IFFOpenHandleRoot(data, 0, false, root);
	int32_t id = err == 0 ? IFFNextChunk(root) : err;
	IFFContext group;
	err = id == kIFF_FORM ? IFFOpenReadGroup(root, group) : kIFFNotIFF;
	LayoutSpecReader specs;
	bool found = false;
	while (err == 0) {
		id = IFFNextChunk(group);
		if (id == kIFFEndOfContext)
			break;
		if (id < 0) {
			err = id;
		} else if (id == MakeIFFID("draw")) {
			err = ReadDrawingSpecChunk(specs, group);
		} else if (id == MakeIFFID("font")) {
			err = ReadFontSpecChunk(specs, group);
		} else if (id == kIFF_GDTL && !found) {
			ioGrid.ResetForChunk();
			err = ioGrid.ReadIFF(group);
			ioGrid.TakeReadingState(specs);
			ioGrid.GetFontSpec() = specs.fFont;
			found = true;
		}
	}
	IFFCloseReadGroup(group);
	(void)IFFCloseRoot(root);
	DisposeMemHandle(data);
	return err != 0 ? err : found ? 0 : -1;
}

std::string BagXML(const VLayoutGrid& inGrid)
{
	VRefPtr<VValueBag> bag(new VValueBag, false);
	VString kind;
	(void)inGrid.WriteDescription(*bag, kind);
	VString xml;
	bag->DumpXML(xml, kind, true);
	return xml.ToUTF8();
}

// The "action" of the object of that name in the form's text; empty for none.
std::string RawObjectAction(const std::string& inPath, const std::string& inName)
{
	std::ifstream file(inPath);
	const json form = json::parse(file, nullptr, false);
	if (!form.is_object() || !form.contains("pages") || !form["pages"].is_array())
		return std::string();
	for (const json& page : form["pages"]) {
		if (!page.is_object() || !page.contains("objects") || !page["objects"].is_object())
			continue;
		const json& objects = page["objects"];
		if (objects.contains(inName) && objects[inName].is_object() && objects[inName].contains("action") && objects[inName]["action"].is_string())
			return objects[inName]["action"].get<std::string>();
	}
	return std::string();
}

// The form's record of that name; null for none.
const ObjectDescriptionRecord* FindRecord(MemHandle inHeader, const std::string& inName)
{
	for (int32_t page = 0; inHeader && page <= GetFormHeader(inHeader)->fPageCount; ++page) {
		for (MemHandle record = GetFormPage(inHeader, page)->fFirst; record; record = GetRecordHeader(record)->fNext) {
			if (GetRecordHeader(record)->fName && GetRecordHeader(record)->fName->ToUTF8() == inName)
				return GetObjectRecord(record);
		}
	}
	return nullptr;
}

} // namespace

int Design(const std::vector<std::string>& inArgs, std::ostream& outStream)
{
	// inArgs: "design", FORM, (NAME | --new NAME), steps.
	if (inArgs.size() < 3)
		throw UsageError("design wants FORM.json NAME or --new NAME");
	size_t at = 2;
	const bool fresh = inArgs[at] == "--new";
	if (fresh && ++at >= inArgs.size())
		throw UsageError("--new wants a name");
	const std::string name = inArgs[at++];

	std::error_code ec;
	const fs::path file = fs::absolute(inArgs[1], ec);
	VQzDatabase database(nullptr);
	database.SetStructureFilePath(VString((file.parent_path() / "structure.qzs").string()));
	VRefPtr<VFolder> folder(new VFolder(VString(file.parent_path().string() + "/")), false);
	VRefPtr<VFormInfo> info(LoadProjectFormByPath(&database, nullptr, folder.Get(), VString(file.filename().string())), false);
	if (!info) {
		std::fprintf(stderr, "qzform: %s gives no form\n", inArgs[1].c_str());
		return 1;
	}
	MemHandle header = info->BuildFormHeader();
	VLayoutDocument document(nullptr, 0);
	auto grid = std::make_unique<VLayoutGrid>(VLayoutGrid::GetListBoxKind());
	grid->SetDocument(&document);
	grid->SetName(VString(name.c_str()));
	const ObjectDescriptionRecord* record = FindRecord(header, name);
	if (fresh) {
		grid->SetFrameRect({ 10, 10, 210, 310 });
		grid->SetDefaults();
	} else if (record && record->fHeader.fKind == kRecordKindListBox && record->fParts->fBag) {
		grid->SetFrameRect(record->fRect);
		grid->SetResizingOptions(record->fSizing);
		grid->SetVariable(record->fParts->fVariableName, VLayoutFrame::kKindFromName);
		(void)grid->ReadDescription(*record->fParts->fBag);
		grid->SyncColumnCount();
		grid->CreateSubObjects(false);
	} else {
		std::fprintf(stderr, "qzform: no list box %s\n", name.c_str());
		DisposeFormHeaderRecord(header);
		return 1;
	}
	int status = 0;
	auto wants = [&](size_t inCount) {
		if (at + inCount > inArgs.size())
			throw UsageError(inArgs[at - 1] + " wants " + std::to_string(inCount) + " arguments");
	};
	while (at < inArgs.size() && status == 0) {
		const std::string step = inArgs[at++];
		if (step == "props") {
			json out = { { "listbox", PropertiesOf(*grid) } };
			json objects = json::object();
			for (const auto& member : grid->GetMembers())
				objects[member->GetName().ToUTF8()] = PropertiesOf(*member);
			out["objects"] = objects;
			outStream << out.dump() << "\n";
		} else if (step == "set") {
			wants(3);
			const std::string object = inArgs[at], number = inArgs[at + 1], text = inArgs[at + 2];
			at += 3;
			LayoutObject* target = FindObject(*grid, object);
			if (!target)
				throw UsageError("no object " + object);
			const int32_t property = std::stoi(number);
			VLayoutPropertyValue value = ValueOfText(property, text);
			bool relayout = false, refresh = false;
			// The state the property list shows the property in, with the edit's answer.
			const int32_t state = StateOf(*target, property);
			const bool taken = target->SetProperty(property, value, relayout, refresh);
			VLayoutPropertyValue now;
			target->GetProperty(property, now);
			json out = { { "taken", taken }, { "state", state }, { "relayout", relayout }, { "refresh", refresh }, { "value", ValueToJSON(now) }, { "columns", grid->GetColumnCount() },
				{ "subObjects", SubObjectsOf(*grid) } };
			if (VGridView* view = grid->GetGridView()) {
				const VGridDynamicHeight& rows = view->GetRowsDynamicHeight();
				out["view"] = { { "lockedColumns", view->GetLockedColumnCount() }, { "rowHeaders", view->HasRowHeaders() }, { "rowHeight", rows.GetHeight(rows.GetUnit()) },
					{ "rowHeightUnit", rows.GetUnit() == VGridDynamicHeight::kLines ? "lines" : "pixels" }, { "rowHeightPixels", view->GetDefaultRowHeight() } };
			}
			outStream << out.dump() << "\n";
		} else if (step == "column") {
			wants(2);
			const std::string verb = inArgs[at++];
			const int32_t first = std::stoi(inArgs[at++]);
			bool done = false;
			if (verb == "insert" || verb == "move") {
				wants(1);
				const int32_t second = std::stoi(inArgs[at++]);
				done = verb == "insert" ? grid->InsertColumns(first - 1, second) : grid->MoveColumn(first, second);
			} else if (verb == "duplicate") {
				done = grid->DuplicateColumn(first);
			} else if (verb == "delete") {
				int32_t count = 1;
				if (at < inArgs.size() && std::isdigit(static_cast<unsigned char>(inArgs[at][0])))
					count = std::stoi(inArgs[at++]);
				done = grid->DeleteColumns(first, count);
			} else {
				throw UsageError("column wants insert, duplicate, move or delete");
			}
			outStream << json{ { "done", done }, { "columns", grid->GetColumnCount() }, { "subObjects", SubObjectsOf(*grid) } }.dump() << "\n";
		} else if (step == "convert") {
			wants(1);
			const std::string source = inArgs[at++];
			const ObjectDescriptionRecord* area = FindRecord(header, source);
			if (!area)
				throw UsageError("no object " + source);
			VarObject variable(*FindLayoutObjectKind(MakeIFFID("VAR ")));
			variable.SetName(VString(source.c_str()));
			variable.SetRect(area->fRect);
			variable.SetSourceName(area->fParts->fVariableName);
			// The form's reader keeps an action for buttons only: a list's comes from its text.
			VString action = area->fParts->GetAction();
			if (action.IsEmpty())
				action = VString(RawObjectAction(inArgs[1], source).c_str());
			variable.SetActionName(action);
			grid = std::make_unique<VLayoutGrid>(VLayoutGrid::GetListBoxKind(), variable);
			grid->SetDocument(&document);
			grid->SetName(VString(name.c_str()));
			grid->CompleteUpgrade(-17);
			VGridView* view = grid->GetGridView();
			outStream << json{ { "fromScrollArea", grid->IsFromScrollArea() }, { "gotoPage", view && view->GoesToPage() }, { "columns", grid->GetColumnCount() }, { "subObjects", SubObjectsOf(*grid) } }.dump() << "\n";
		} else if (step == "menu") {
			json items = json::array();
			for (const VString& item : grid->GetContextMenuItems())
				items.push_back(item.ToUTF8());
			outStream << items.dump() << "\n";
		} else if (step == "select") {
			wants(3);
			const std::string kind = inArgs[at];
			const int32_t first = std::stoi(inArgs[at + 1]), count = std::stoi(inArgs[at + 2]);
			at += 3;
			const int32_t code = kind == "column" ? VGridSubObject::kColumn : kind == "header" ? VGridSubObject::kHeader : kind == "footer" ? VGridSubObject::kFooter : 0;
			if (code == 0)
				throw UsageError("select wants column, header or footer");
			grid->SelectSubObjectRange(first, count, 0, code);
			outStream << json{ { "selected", grid->CountSelected(code) }, { "current", grid->GetCurrentColumn() } }.dump() << "\n";
		} else if (step == "common") {
			wants(1);
			const int32_t number = std::stoi(inArgs[at++]);
			json out = json::object();
			using Reader = void (VLayoutGrid::*)(int32_t, PropertyValueHolder&, bool) const;
			for (const auto& [kind, reader] : { std::pair<const char*, Reader>{ "columns", &VLayoutGrid::GetColumnsPropertyValue },
					 std::pair<const char*, Reader>{ "headers", &VLayoutGrid::GetHeadersPropertyValue }, std::pair<const char*, Reader>{ "footers", &VLayoutGrid::GetFootersPropertyValue } }) {
				PropertyValueHolder holder;
				((*grid).*reader)(number, holder, true);
				out[kind] = holder.HasValue() ? json{ { "value", ValueToJSON(holder.GetValue()) }, { "mixed", holder.IsMixed() } } : json();
			}
			outStream << out.dump() << "\n";
		} else if (step == "common-set") {
			wants(3);
			const std::string kind = inArgs[at];
			const int32_t number = std::stoi(inArgs[at + 1]);
			const VLayoutPropertyValue value = ValueOfText(number, inArgs[at + 2]);
			at += 3;
			using Writer = bool (VLayoutGrid::*)(int32_t, const VLayoutPropertyValue&, bool&, bool&, bool);
			const Writer writer = kind == "column" ? &VLayoutGrid::SetColumnsPropertyValue : kind == "header" ? &VLayoutGrid::SetHeadersPropertyValue : kind == "footer" ? &VLayoutGrid::SetFootersPropertyValue : nullptr;
			if (!writer)
				throw UsageError("common-set wants column, header or footer");
			bool relayout = false, refresh = false;
			const bool taken = ((*grid).*writer)(number, value, relayout, refresh, true);
			outStream << json{ { "taken", taken }, { "relayout", relayout }, { "refresh", refresh } }.dump() << "\n";
		} else if (step == "choose") {
			wants(1);
			const std::string item = inArgs[at++];
			// A colour item runs the colour panel: a "#RRGGBB" after the item is typed into it
			// and confirmed, else the panel is dismissed with Escape.
			std::string typed;
			if (at < inArgs.size() && inArgs[at].size() == 7 && inArgs[at][0] == '#')
				typed = inArgs[at++].substr(1);
			bool answered = false;
			StModalLoopIdle panel([&] {
				if (std::exchange(answered, true))
					return false;
				for (char key : typed)
					VWindowMgr::Get().InjectKey(uint32_t(key));
				VWindowMgr::Get().InjectKey(typed.empty() ? 27u : 13u);
				return true;
			});
			const bool sent = grid->ChooseContextMenuItem(VString(item.c_str()));
			outStream << json{ { "item", item }, { "message", VLayoutGrid::MessageOfMenuItem(VString(item.c_str())) }, { "handled", sent }, { "columns", grid->GetColumnCount() }, { "subObjects", SubObjectsOf(*grid) } }.dump() << "\n";
		} else if (step == "context") {
			wants(2);
			const VPoint where{ double(std::stoi(inArgs[at])), double(std::stoi(inArgs[at + 1])) };
			at += 2;
			// The menu waits for a user: only on a display.
			VWindowMgr& server = VWindowMgr::Get();
			server.StartBackend(nullptr);
			if (server.GetBackend().GetName() != "sdl")
				throw UsageError("context wants a display (QZ_DISPLAY=sdl)");
			const bool chosen = grid->ShowContextMenu(where, nullptr);
			outStream << json{ { "chosen", chosen }, { "columns", grid->GetColumnCount() }, { "subObjects", SubObjectsOf(*grid) } }.dump() << "\n";
		} else if (step == "font" || step == "colors" || step == "stylesheet") {
			wants(step == "font" ? 5 : step == "colors" ? 4 : 2);
			auto* object = dynamic_cast<VGridSubObject*>(FindObject(*grid, inArgs[at]));
			if (!object)
				throw UsageError("no column, header or footer " + inArgs[at]);
			if (step == "font") {
				object->SetFont(VString(inArgs[at + 1].c_str()), std::stoi(inArgs[at + 4]), std::stoi(inArgs[at + 2]), std::stoi(inArgs[at + 3]));
				at += 5;
			} else if (step == "colors") {
				auto color = [](const std::string& inText) { return VQzColor(kColorCodePlain, VColor::FromRGB(uint32_t(std::stoul(inText.substr(inText[0] == '#' ? 1 : 0), nullptr, 16)))); };
				object->SetColors(color(inArgs[at + 1]), color(inArgs[at + 2]), color(inArgs[at + 3]));
				at += 4;
			} else {
				object->SetStyleSheetNumber(std::stoi(inArgs[at + 1]));
				at += 2;
			}
			VGridFont font;
			(void)object->GetItemFont(font);
			VQzColor text;
			font.GetQzColor(text);
			outStream << json{ { "name", font.GetName().ToUTF8() }, { "size", font.GetSize() }, { "bold", font.IsBold() }, { "italic", font.IsItalic() }, { "underline", font.IsUnderline() },
				{ "alignment", font.GetHorizontalAlignment() }, { "styleSheet", font.GetStyleSheet() }, { "textColor", PropertyValueOfColor(text) } }
							 .dump()
					  << "\n";
		} else if (step == "scale" || step == "bounds") {
			wants(step == "scale" ? 1 : 4);
			if (step == "scale") {
				grid->ScaleColumnWidths(int16_t(std::stoi(inArgs[at++])));
			} else {
				grid->BoundsChanged({ int16_t(std::stoi(inArgs[at])), int16_t(std::stoi(inArgs[at + 1])), int16_t(std::stoi(inArgs[at + 2])), int16_t(std::stoi(inArgs[at + 3])) });
				at += 4;
			}
			json widths = json::array();
			for (int32_t i = 1; grid->GetGridView() && i <= grid->GetColumnCount(); ++i)
				widths.push_back(grid->GetGridView()->GetColumnWidth(i));
			const MacRect rect = grid->GetRect();
			outStream << json{ { "rect", { rect.fTop, rect.fLeft, rect.fBottom, rect.fRight } }, { "widths", widths } }.dump() << "\n";
		} else if (step == "copy-attributes") {
			wants(3);
			const std::string other = inArgs[at], kind = inArgs[at + 1];
			const int32_t index = std::stoi(inArgs[at + 2]);
			at += 3;
			const ObjectDescriptionRecord* source = FindRecord(header, other);
			if (!source || source->fHeader.fKind != kRecordKindListBox || !source->fParts->fBag)
				throw UsageError("no list box " + other);
			VLayoutGrid from(VLayoutGrid::GetListBoxKind());
			(void)from.ReadDescription(*source->fParts->fBag);
			from.SyncColumnCount();
			from.CreateSubObjects(false);
			const int32_t code = kind == "column" ? VGridSubObject::kColumn : kind == "header" ? VGridSubObject::kHeader : kind == "footer" ? VGridSubObject::kFooter : 0;
			outStream << json{ { "copied", grid->CopySubObjectAttributes(from, code, index) } }.dump() << "\n";
		} else if (step == "bag") {
			outStream << BagXML(*grid) << "\n";
		} else if (step == "record") {
			MemHandle built = grid->BuildRuntimeObject();
			outStream << (built ? RecordToJSON(built) : json()).dump() << "\n";
			if (built)
				DisposeDescriptionRecord(built);
		} else if (step == "columns") {
			outStream << SubObjectsOf(*grid).dump() << "\n";
		} else if (step == "iff") {
			wants(1);
			const int32_t err = WriteListBoxFile(*grid, inArgs[at++]);
			outStream << json{ { "written", err == 0 }, { "error", err } }.dump() << "\n";
			status = err == 0 ? 0 : 1;
		} else if (step == "read-iff") {
			wants(1);
			const int32_t err = ReadListBoxFile(*grid, inArgs[at++]);
			outStream << json{ { "read", err == 0 }, { "error", err }, { "columns", grid->GetColumnCount() } }.dump() << "\n";
			status = err == 0 ? 0 : 1;
		} else {
			throw UsageError("unknown design step " + step);
		}
	}
	grid.reset();
	DisposeFormHeaderRecord(header);
	return status;
}

} // namespace qzform
