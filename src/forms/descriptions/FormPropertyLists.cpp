/*
 * Loads a JSON property list and turns it into lookup tables that tell which properties each form
 * object kind has and what the kinds are called. InitPropertyLists reads the file if needed, then
 * builds names, property sets and name groups in that order, all in one shared state. The query
 * functions only consult that state and answer empty or false before it is built.
 * ReleasePropertyLists resets it, after which it can be built again.
 */
#include "forms/descriptions/FormPropertyLists.h"

#include "forms/descriptions/PropertyListSeams.h"
#include "runtime/localization/VQzLocalizationManager.h"

#include "platform/base/VFile.h"
#include "platform/base/VFolder.h"
#include "platform/base/VJSONArray.h"
#include "platform/base/VJSONImporter.h"
#include "platform/base/VJSONObject.h"
#include "platform/base/VJSONValue.h"
#include "platform/base/VJSONWriter.h"
#include "resources/SpecialFolders.h"

#include <array>
#include <cmath>
#include <map>
#include <memory>

using namespace ulmo;

namespace {

// Kinds 0 to 100 index the sets directly, hence 101 slots. Sub-objects are numbered from 1001, so
// the three of them end at 1003.
constexpr int32_t kKindTables = 101;
constexpr int32_t kSubObjectKinds = 3;

// fValue and fLoaded are separate facts: fValue holds the parsed file, while fLoaded says that the
// tables were built, which also happens when no file could be read.
struct PropertyListTables {
	std::unique_ptr<VJSONValue> fValue;
	bool fLoaded = false;
	std::vector<VString> fKindNames; // from index 1
	std::vector<VString> fSubObjectNames = std::vector<VString>(kSubObjectKinds);
	std::array<std::vector<bool>, kKindTables> fKindSets;
	std::array<std::vector<bool>, kSubObjectKinds> fSubObjectSets;
	std::vector<std::vector<VString>> fKindGroups;
};

PropertyListTables& PropertyListState()
{
	static PropertyListTables tables;
	return tables;
}

// Null for an empty list, else a set of the limit's size.
std::vector<bool> MakePropertySet(const VJSONArray& inIDs, int32_t inLimit)
{
	std::vector<bool> set;
	if (inIDs.GetCount() == 0)
		return set;
	set.assign(size_t(inLimit) + 1, false);
	for (VSize i = 0; i < inIDs.GetCount(); ++i) {
		const VJSONValue& id = inIDs[i];
		if (!id.IsNumber())
			continue;
		double number = std::trunc(id.GetNumber());
		// The range is tested on the double, before conversion, so NaN and huge values never
		// become an index. Negative IDs and those above the limit are dropped.
		if (number >= 0 && number <= inLimit)
			set[size_t(number)] = true;
	}
	return set;
}

} // namespace

bool LoadPropertyListFile()
{
	PropertyListTables& tables = PropertyListState();
	// Once the tables are built, a missing file is not looked for again until they are released.
	// Before that, a failed attempt is retried on the next call.
	if (tables.fLoaded || tables.fValue)
		return tables.fValue != nullptr;
	VRefPtr<VFolder> folder(RetainSpecialFolder(34, false, nullptr), false);
	if (!folder)
		return false;
	VRefPtr<VFile> file(new VFile(*folder, VString("PropertyList.json")), false);
	return file->Exists() && LoadPropertyListFileFrom(*file);
}

bool LoadPropertyListFileFrom(const VFile& inFile)
{
	PropertyListTables& tables = PropertyListState();
	if (tables.fLoaded)
		return tables.fValue != nullptr;
	// Parsing goes into a separate value, so a broken file leaves an earlier one in place. Until
	// the tables are built, a successful call replaces what was read before.
	auto value = std::make_unique<VJSONValue>();
	if (VJSONImporter::ParseFile(inFile, *value) != VE_OK)
		return false;
	tables.fValue = std::move(value);
	return true;
}

// The pointer is null when no file was read. It stops being valid when another file is loaded or
// the lists are released.
const VJSONValue* GetPropertyListValue()
{
	return PropertyListState().fValue.get();
}

const VJSONArray* GetJSONArrayProperty(const VJSONValue* inValue, const VString& inName)
{
	const VJSONObject* object = inValue ? inValue->GetObject() : nullptr;
	if (!object)
		return nullptr;
	VJSONValue member = object->GetProperty(inName);
	// The array stays alive in the object it belongs to.
	return member.GetArray();
}

int32_t GetHighestPropertyID(const VJSONArray* inFormObjects, const VString& inKey)
{
	int32_t highest = OP_Last;
	for (VSize i = 0; inFormObjects && i < inFormObjects->GetCount(); ++i) {
		const VJSONObject* object = (*inFormObjects)[i].GetObject();
		VJSONValue ids = object ? object->GetProperty(inKey) : VJSONValue();
		const VJSONArray* list = ids.GetArray();
		for (VSize j = 0; list && j < list->GetCount(); ++j) {
			const VJSONValue& id = (*list)[j];
			// The search starts at OP_Last, so the result is never lower than that, even with no
			// objects. IDs of 1e6 and above are ignored, which bounds the size of the sets built
			// from this limit.
			if (id.IsNumber() && id.GetNumber() > highest && id.GetNumber() < 1e6)
				highest = int32_t(id.GetNumber());
		}
	}
	return highest;
}

void InitPropertyLists()
{
	PropertyListTables& tables = PropertyListState();
	if (tables.fLoaded)
		return;
	(void)LoadPropertyListFile();
	tables.fKindNames.assign(1, VString());
	tables.fSubObjectNames.assign(kSubObjectKinds, VString());
	const VJSONArray* objects = GetJSONArrayProperty(tables.fValue.get(), VString("formObjects"));
	if (objects) {
		int32_t limit = GetHighestPropertyID(objects, VString("propertyIDs"));
		// The maps sort by ID, so names are appended in ascending order whatever the order in the
		// file. If an ID occurs twice, the later object wins.
		std::map<int32_t, const VJSONObject*> kinds, subObjects;
		for (VSize i = 0; i < objects->GetCount(); ++i) {
			const VJSONObject* object = (*objects)[i].GetObject();
			VJSONValue id = object ? object->GetProperty(VString("id")) : VJSONValue();
			if (!id.IsNumber())
				continue;
			int32_t number = int32_t(id.GetNumber());
			(number > 1000 ? subObjects : kinds)[number] = object;
		}
		// An entry without a string resName is rejected before its property IDs are read, so it
		// leaves neither a name nor a set.
		auto read = [&](const VJSONObject& inObject, VString& outName, std::vector<bool>* ioSet) {
			VJSONValue name = inObject.GetProperty(VString("resName"));
			if (!name.IsString())
				return false;
			// A key without a text still names the kind (by its reference).
			(void)LocalizeXliffKey(name.GetString(), outName);
			VJSONValue ids = inObject.GetProperty(VString("propertyIDs"));
			if (ioSet && ids.GetArray())
				*ioSet = MakePropertySet(*ids.GetArray(), limit);
			return true;
		};
		for (const auto& [id, object] : kinds) {
			VString name;
			std::vector<bool>* set = id >= 0 && id < kKindTables ? &tables.fKindSets[size_t(id)] : nullptr;
			// The call to read comes first in the condition because it also fills the set. Kind 0
			// thus gets its properties but adds no name, slot 0 being already taken by the empty
			// string.
			if (read(*object, name, set) && id > 0)
				tables.fKindNames.push_back(name);
		}
		for (const auto& [id, object] : subObjects) {
			// Sub-object 1002 gives index 2 and is stored in slot 1.
			int32_t index = id - 1000;
			if (index < 1 || index > kSubObjectKinds)
				continue;
			VString name;
			if (read(*object, name, &tables.fSubObjectSets[size_t(index - 1)]))
				tables.fSubObjectNames[size_t(index - 1)] = name;
		}
	}
	// No plug-in host yet: the plug-in kind group is empty.
	static const std::vector<std::vector<int32_t>> kGroups = {
		{ 1, 2, 3, 9, -1 }, { 5, 6, -1 }, { 7, 8, -1 }, { 12, 13, -1 }, { 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, -1 }, { 26, 37, -1 }, { 27, 28, 29, 30, -1 }, { 32, 33, 34, -1 }, { 100, -1 }
	};
	tables.fLoaded = true;
	// Groups are built last because MakeKindNameList looks up names that must already be in
	// fKindNames. Without a file, each listed kind yields an empty string.
	tables.fKindGroups.clear();
	for (const auto& group : kGroups)
		tables.fKindGroups.push_back(MakeKindNameList(group.data()));
}

void ReleasePropertyLists()
{
	PropertyListTables& tables = PropertyListState();
	if (!tables.fLoaded)
		return;
	// The views are released while the tables still exist; the assignment below then frees the
	// JSON value and the name vectors.
	ReleasePropertyListViews();
	tables = PropertyListTables();
}

void ReleasePropertyListViews()
{
	PropertyListViewsSlot().Get().ReleasePropertyListViews();
}

int32_t FillUserAndGroupNames(std::vector<VString>& outNames)
{
	std::vector<std::pair<sLONG, VString>> entries;
	IPropertyListUsers& users = PropertyListUsersSlot().Get();
	(void)users.GetItemList(IPropertyListUsers::kUsers, entries);
	(void)users.GetItemList(IPropertyListUsers::kGroups, entries);
	outNames.clear();
	outNames.reserve(entries.size() + 1);
	VString none;
	(void)GetListStringOrId(132, 12, none);
	// The leading text is added even if it stayed empty, so entry i always lands at position i +
	// 1. The returned count includes it.
	outNames.push_back(none);
	for (const auto& entry : entries)
		outNames.push_back(entry.second);
	return int32_t(outNames.size());
}

void VPropListErrorLogger::Log(const VString& inMessage)
{
	if (!fEnabled)
		return;
	fReport += inMessage;
	fReport += "\r\n";
}

bool VPropListErrorLogger::LogIfFailed(bool inCondition, const VString& inMessage)
{
	if (!inCondition)
		Log(inMessage);
	// The condition comes back unchanged whether or not logging is enabled, so a caller can test
	// and report in one expression.
	return inCondition;
}

void VPropListErrorLogger::CheckPropertyExists(const VJSONValue& inObject, const VString& inKey)
{
	if (!fEnabled)
		return;
	const VJSONObject* object = inObject.GetObject();
	// A value that is not an object counts as lacking the property. The report then quotes the
	// value itself so that the faulty entry can be found.
	if (object && !object->GetProperty(inKey).IsUndefined())
		return;
	fReport += "property not found ";
	fReport += inKey;
	fReport += "\r\n";
	VString text;
	if (inObject.Stringify(text, JSON_WRITER_STANDARD) == VE_OK)
		fReport += text;
	fReport += "\r\n";
}

bool ArePropertyListsLoaded()
{
	return PropertyListState().fLoaded;
}

bool KindHasPropertyInList(int32_t inType, int32_t inNumber)
{
	const PropertyListTables& tables = PropertyListState();
	const std::vector<bool>* set = nullptr;
	// Types outside both ranges leave the set null and answer false. A kind whose list was missing
	// or empty has a set of size 0, so it has no property at all.
	if (inType >= 0 && inType < kKindTables)
		set = &tables.fKindSets[size_t(inType)];
	else if (inType > 1000 && inType <= 1000 + kSubObjectKinds)
		set = &tables.fSubObjectSets[size_t(inType - 1001)];
	return set && inNumber >= 0 && size_t(inNumber) < set->size() && (*set)[size_t(inNumber)];
}

VString GetKindName(int32_t inType)
{
	const std::vector<VString>& names = PropertyListState().fKindNames;
	// Names are stored by position, not by ID. Type 100 maps to 100 - 56 = 44, which is its place
	// only while kinds 1 to 43 all have a name before it; adding or dropping a kind means changing
	// the 56.
	int32_t index = inType < 100 ? inType : inType - 56;
	return index > 0 && size_t(index) < names.size() ? names[size_t(index)] : VString();
}

std::vector<VString> MakeKindNameList(const int32_t* inIDs)
{
	std::vector<VString> names;
	// The list must end with -1. An unknown kind still adds an empty name, so positions match
	// those of the IDs; a null list gives an empty result.
	for (const int32_t* id = inIDs; id && *id != -1; ++id)
		names.push_back(GetKindName(*id));
	return names;
}

// The reference points into the shared state, so its contents change when the lists are released
// or rebuilt.
const std::vector<std::vector<VString>>& GetKindGroupNames()
{
	return PropertyListState().fKindGroups;
}
