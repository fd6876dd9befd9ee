#include "QzForm.h"

#include "database/application/VQzDatabase.h"
#include "forms/descriptions/FormEvents.h"
#include "forms/descriptions/VJSONForm.h"
#include "forms/descriptions/VJSONFormLoader.h"
#include "platform/base/VFile.h"
#include "platform/base/VFolder.h"
#include "platform/base/VJSONObject.h"
#include "platform/base/VValueBag.h"
#include "runtime/text/MacText.h"

#include <filesystem>

using namespace ulmo;
namespace fs = std::filesystem;

namespace qzform {

namespace {

nlohmann::ordered_json EventsToJSON(const EventSet& inEvents)
{
	nlohmann::ordered_json events = nlohmann::ordered_json::array();
	for (int32_t number = 0; number < 64; ++number) {
		if (!IsEventInSet(inEvents, number))
			continue;
		VString name;
		if (GetEventName(number, name) && !name.IsEmpty())
			events.push_back(name.ToUTF8());
		else
			events.push_back(number);
	}
	return events;
}

std::string PascalText(const uBYTE* inPascal)
{
	VString text;
	CopyMacTextToString(inPascal + 1, inPascal[0], text);
	return text.ToUTF8();
}

nlohmann::ordered_json HeaderToJSON(MemHandle inHeader)
{
	FormHeaderRecord* form = GetFormHeader(inHeader);
	nlohmann::ordered_json header;
	header["windowTitle"] = form->fHeader.fName->ToUTF8();
	header["pageCount"] = form->fPageCount;
	header["fixedWidth"] = form->fFixedWidth != 0;
	header["fixedHeight"] = form->fFixedHeight != 0;
	header["minWidth"] = form->fMinWidth;
	header["minHeight"] = form->fMinHeight;
	header["maxWidth"] = form->fMaxWidth;
	header["maxHeight"] = form->fMaxHeight;
	header["width"] = form->fFormWidth;
	header["height"] = form->fFormHeight;
	header["sizeAnchor"] = form->fSizeAnchor->ToUTF8();
	header["memorizeGeometry"] = form->fMemorizeGeometry != 0;
	header["inheritedForm"] = PascalText(form->fInheritedName);
	header["inheritedFormTable"] = form->fInheritedTable;
	header["runtimeFlags"] = { form->fRuntimeFlags[0], form->fRuntimeFlags[1] };
	header["events"] = EventsToJSON(form->fEvents);
	nlohmann::ordered_json pages = nlohmann::ordered_json::array();
	for (int32_t page = 0; page <= form->fPageCount; ++page) {
		const PageEntry* entry = GetFormPage(inHeader, page);
		nlohmann::ordered_json objects = nlohmann::ordered_json::array();
		for (MemHandle record = entry->fFirst; record; record = GetRecordHeader(record)->fNext)
			objects.push_back(GetRecordHeader(record)->fName->ToUTF8());
		pages.push_back({ { "objects", objects } });
	}
	header["pages"] = pages;
	return header;
}

} // namespace

int Dump(const std::string& inFormPath, const std::string& inProjectFolder, std::ostream& outStream)
{
	std::error_code ec;
	fs::path file = fs::absolute(inFormPath, ec);
	fs::path project = inProjectFolder.empty() ? file.parent_path() : fs::absolute(inProjectFolder, ec);
	VQzDatabase database(nullptr);
	database.SetStructureFilePath(VString((project / "structure.qzs").string()));

	VRefPtr<VFolder> folder(new VFolder(VString(file.parent_path().string() + "/")), false);
	VRefPtr<VFormInfo> info(LoadProjectFormByPath(&database, nullptr, folder.Get(), VString(file.filename().string())), false);
	if (!info) {
		std::fprintf(stderr, "qzform: %s gives no form\n", inFormPath.c_str());
		return 1;
	}
	nlohmann::ordered_json out;
	out["name"] = info->fName.ToUTF8();
	out["kind"] = info->fRecord.fKind;
	out["methodID"] = info->fRecord.fMethodID;
	nlohmann::ordered_json markers = nlohmann::ordered_json::array();
	for (int i = 0; i < kFormMarkerSlots; ++i)
		markers.push_back(info->fRecord.fMarkers[i]);
	out["markers"] = markers;
	out["breakCount"] = info->fRecord.fBreakCount;
	out["headerCount"] = info->fRecord.fHeaderCount;
	MemHandle header = info->BuildFormHeader();
	if (header) {
		out["header"] = HeaderToJSON(header);
		DisposeFormHeaderRecord(header);
	} else {
		out["header"] = nullptr;
	}
	VString description;
	if (info->GetJSONForm() && info->GetJSONForm()->GetDescription()) {
		VJSONValue value(info->GetJSONForm()->GetDescription());
		if (value.Stringify(description) == VE_OK)
			out["description"] = nlohmann::ordered_json::parse(description.ToUTF8());
	}
	outStream << out.dump(1, '\t') << "\n";
	return 0;
}

nlohmann::ordered_json BagToJSON(const VValueBag& inBag)
{
	nlohmann::ordered_json out = nlohmann::ordered_json::object();
	for (VIndex i = 1; i <= inBag.GetAttributesCount(); ++i) {
		VString name;
		const VValueSingle* value = inBag.GetNthAttribute(i, &name);
		if (!value)
			continue;
		switch (value->GetValueKind()) {
		case VK_BOOLEAN:
			out[name.ToUTF8()] = value->GetBoolean();
			break;
		case VK_BYTE:
		case VK_WORD:
		case VK_LONG:
		case VK_LONG8:
			out[name.ToUTF8()] = value->GetLong8();
			break;
		case VK_REAL:
			out[name.ToUTF8()] = value->GetReal();
			break;
		default: {
			VString text;
			value->GetString(text);
			out[name.ToUTF8()] = text.ToUTF8();
		}
		}
	}
	for (VIndex i = 1; i <= inBag.GetElementNamesCount(); ++i) {
		VString name;
		const VBagArray* elements = inBag.GetNthElementName(i, &name);
		nlohmann::ordered_json list = nlohmann::ordered_json::array();
		for (VIndex j = 1; elements && j <= elements->GetCount(); ++j) {
			if (const VValueBag* element = elements->GetNth(j))
				list.push_back(BagToJSON(*element));
		}
		out[name.ToUTF8()] = list;
	}
	return out;
}

} // namespace qzform
