#include "design/forms/PropertyListCheck.h"

#include "design/forms/PropertyThemes.h"
#include "forms/descriptions/FormPropertyLists.h"
#include "platform/base/VJSONArray.h"
#include "platform/base/VJSONObject.h"
#include "platform/base/VJSONValue.h"
#include "runtime/localization/IResourceChain.h"
#include "runtime/text/MacText.h"

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

using namespace ulmo;

namespace {

constexpr size_t kLegacyEntrySize = 36;

VString Text(const std::string& inText)
{
	return VString(inText.c_str());
}

VString Joined(const char* inBefore, const VString& inText, const char* inAfter = "")
{
	VString text(inBefore);
	text.AppendString(inText);
	text.AppendString(VString(inAfter));
	return text;
}

struct LegacyCommand {
	sLONG fID;
	VString fName;
};

// The entries of an "XCOM" resource: a big-endian count, then entries of a big-endian id and a
// name of one length byte and up to 31 bytes. An entry cut short ends the list.
std::vector<LegacyCommand> ReadLegacyCommands(const std::vector<uBYTE>& inData)
{
	std::vector<LegacyCommand> commands;
	if (inData.size() < 2)
		return commands;
	const int16_t count = int16_t((inData[0] << 8) | inData[1]);
	for (int16_t n = 0; n < count; ++n) {
		const size_t at = 2 + size_t(n) * kLegacyEntrySize;
		if (at + kLegacyEntrySize > inData.size())
			break;
		const sLONG id = sLONG((uint32_t(inData[at]) << 24) | (uint32_t(inData[at + 1]) << 16) | (uint32_t(inData[at + 2]) << 8) | inData[at + 3]);
		const uBYTE length = std::min<uBYTE>(inData[at + 4], 31);
		VString name;
		CopyMacTextToString(inData.data() + at + 5, length, name);
		commands.push_back({ id, name });
	}
	return commands;
}

} // namespace

void CheckFormObjects(const VJSONValue& inPropertyList, const VLayoutCommandMgr& inManager, VPropListErrorLogger& ioLogger)
{
	if (!ioLogger.IsEnabled())
		return;
	const VJSONObject* root = inPropertyList.GetObject();
	const VJSONValue objects = root ? root->GetProperty(VString("formObjects")) : VJSONValue();
	const VJSONArray* list = objects.GetArray();
	if (!list) {
		ioLogger.Log(VString("property : formObjects not found"));
		ioLogger.Log(VString("objects.json : error formObjects is NULL"));
		return;
	}
	if (list->GetCount() == 0) {
		ioLogger.Log(VString("objects.json : formObjects list is empty"));
		return;
	}
	sLONG highest = 0;
	for (VSize i = 0; i < list->GetCount(); ++i) {
		const VJSONValue& member = (*list)[i];
		const VJSONObject* object = member.GetObject();
		if (!object)
			continue;
		ioLogger.CheckPropertyExists(member, VString("id"));
		ioLogger.CheckPropertyExists(member, VString("resName"));
		const sLONG id = sLONG(object->GetProperty(VString("id")).GetNumber());
		const VJSONValue resName = object->GetProperty(VString("resName"));
		VString name;
		if (resName.IsString() && !LocalizePropertyListName(resName.GetString(), name))
			ioLogger.Log(Joined("objects.json localize string failed : ", resName.GetString(), " "));
		const VJSONValue ids = object->GetProperty(VString("propertyIDs"));
		const VJSONArray* properties = ids.GetArray();
		if (!properties) {
			ioLogger.Log(VString("objects.json : error propertyIDs is NULL"));
			continue;
		}
		if (properties->GetCount() == 0) {
			ioLogger.Log(VString("objects.json : error propertyIDs list is empty"));
			continue;
		}
		std::set<sLONG> listed;
		for (VSize j = 0; j < properties->GetCount(); ++j) {
			if (!(*properties)[j].IsNumber())
				continue;
			const sLONG property = sLONG((*properties)[j].GetNumber());
			if (!listed.insert(property).second)
				ioLogger.Log(Text("objects.json command id : " + std::to_string(property) + " already defined for object id : " + std::to_string(id)));
			if (!inManager.GetCommand(property))
				ioLogger.Log(Text("command id : " + std::to_string(property) + " referenced in objects.json not fond in thems.json"));
			highest = std::max(highest, property);
		}
	}
	if (highest >= OP_Last + 1)
		ioLogger.Log(VString("lastProp > OP_Last"));
}

void CompareWithLegacyCommands(const IResourceChain* inResources, const VLayoutCommandMgr& inManager, VPropListErrorLogger& ioLogger)
{
	std::vector<uBYTE> data;
	if (!inResources || !inResources->GetResourceData(MakeOsType("XCOM"), kLegacyCommandList, data))
		return;
	sLONG counted = 0, missing = 0;
	auto check = [&](const LegacyCommand& inCommand, const char* inWhat) {
		++counted;
		if (inManager.GetCommand(std::abs(inCommand.fID)))
			return;
		++missing;
		ioLogger.Log(Joined((std::string(inWhat) + " id " + std::to_string(inCommand.fID) + " name ").c_str(), inCommand.fName, " defined in XCOM but not in json"));
	};
	for (const LegacyCommand& command : ReadLegacyCommands(data)) {
		if (command.fID == 0)
			continue;
		check(command, "command");
		if (command.fID > 0)
			continue;
		const sLONG subList = sLONG(std::strtol(command.fName.ToUTF8().c_str(), nullptr, 10));
		std::vector<uBYTE> subData;
		if (subList == 0 || !inResources->GetResourceData(MakeOsType("XCOM"), subList, subData))
			continue;
		for (const LegacyCommand& subCommand : ReadLegacyCommands(subData))
			if (subCommand.fID != 0)
				check(subCommand, "subcommand");
	}
	if (missing == 0)
		return;
	const sLONG json = sLONG(inManager.GetCommandCount());
	ioLogger.Log(Text("\tXCOM = " + std::to_string(counted)));
	ioLogger.Log(Text("\tJSON = " + std::to_string(json) + " "));
	ioLogger.Log(Text("\tnotfound in json= " + std::to_string(missing)));
	ioLogger.Log(Text("\tJSON + notfound =  " + std::to_string(json + missing) + " "));
}

VString CheckPropertyList(const VJSONValue& inPropertyList, const IResourceChain* inResources, VQzPictureManager* inPictures)
{
	VPropListErrorLogger logger;
	logger.SetEnabled(true);
	VLayoutCommandMgr manager;
	manager.GetLogger().SetEnabled(true);
	if (manager.LoadFromJSON(inPropertyList, inPictures))
		CompareWithLegacyCommands(inResources, manager, logger);
	VString report = manager.GetLogger().GetReport();
	report.AppendString(logger.GetReport());
	return report;
}
