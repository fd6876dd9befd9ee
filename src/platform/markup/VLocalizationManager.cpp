/*
 * Gathers the texts of XLIFF files into a map by key, numbered lists, ordered groups and the group
 * bags themselves, which the lookup methods then read. A file goes from LoadFile through ReadFile
 * to ReadGroup and ReadUnits. Load order decides priority: without LLO_Override the first text for
 * a name stays, with it the latest replaces it. Files that loaded are remembered in order, with
 * date and option, so that UpdateIfNeeded can replay them.
 */
#include "platform/markup/VLocalizationManager.h"

#include "platform/base/VFile.h"
#include "platform/base/VFilePath.h"
#include "platform/base/VFolder.h"
#include "platform/base/VIntlMgr.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace ulmo {

namespace {

// The dialect whose folders are loaded after those of any other dialect.
constexpr DialectCode kEnglishDialect = 1033;

// The text of a trans-unit: its translation when it has one, else its source.
bool GetUnitText(const VValueBag& inUnit, VString& outText)
{
	// The presence of the element decides, not its content: an empty target still wins over the
	// source. A unit with neither gives false.
	for (const char* name : { "target", "source" }) {
		if (const VValueBag* text = inUnit.GetNthElement(name, 1)) {
			outText.Clear();
			text->GetCData(outText);
			return true;
		}
	}
	return false;
}

// The id stands in when resname is absent or empty. The result can still be empty, which ReadUnits
// tests for.
VString GetName(const VValueBag& inBag)
{
	VString name;
	if (!inBag.GetString("resname", name) || name.IsEmpty())
		inBag.GetString("id", name);
	return name;
}

bool IsXliffFile(const std::filesystem::path& inPath)
{
	std::string ext = inPath.extension().string();
	std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
	return ext == ".xlf" || ext == ".xliff";
}

} // namespace

VLocalizationManager::VLocalizationManager(DialectCode inDialect)
	: fDialect(inDialect)
{}

// False, with outFolders emptied, when the path is empty or no folder is found for the dialect.
bool VLocalizationManager::GetLocalizationFolders(DialectCode inDialect, const std::filesystem::path& inFolder, std::vector<std::filesystem::path>& outFolders)
{
	outFolders.clear();
	std::string base = inFolder.string();
	if (base.empty())
		return false;
	if (base.back() != '/')
		base += '/';
	std::vector<VFilePath> folders;
	VIntlMgr::GetLocalizationFoldersWithDialect(inDialect, VFilePath(VString(base)), folders);
	for (const VFilePath& folder : folders)
		outFolders.emplace_back(folder.GetNativePath());
	return !outFolders.empty();
}

bool VLocalizationManager::LoadDefaultLocalizationFolders(const VFolder& inFolder)
{
	return LoadDefaultLocalizationFolders(std::filesystem::path(inFolder.GetPath().GetNativePath()));
}

// True needs folders for the manager's own dialect and every file found in the list read without
// error. With English folders alone the texts are loaded, but the answer is still false.
bool VLocalizationManager::LoadDefaultLocalizationFolders(const std::filesystem::path& inFolder)
{
	std::vector<std::filesystem::path> folders;
	GetLocalizationFolders(fDialect, inFolder, folders);
	bool ownFolders = !folders.empty();
	if (fDialect != kEnglishDialect) {
		std::vector<std::filesystem::path> english;
		GetLocalizationFolders(kEnglishDialect, inFolder, english);
		// English goes behind the dialect's own folders, so that without override it fills just
		// the gaps. A folder found for both is loaded once.
		for (auto& f : english)
			if (std::find(folders.begin(), folders.end(), f) == folders.end())
				folders.push_back(f);
	}
	if (folders.empty())
		return false;

	bool ok = true;
	for (const auto& folder : folders) {
		std::vector<std::filesystem::path> files;
		std::error_code ec;
		// With the error code, a folder that cannot be opened gives no files instead of throwing,
		// and does not count as a failure.
		for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
			if (entry.is_regular_file(ec) && IsXliffFile(entry.path()))
				files.push_back(entry.path());
		// Directory order is the file system's: sort so that every run loads alike.
		std::sort(files.begin(), files.end());
		// A file that fails does not stop the ones after it; it just turns the answer false.
		for (const auto& file : files)
			if (LoadFile(file) != VE_OK)
				ok = false;
	}
	return ok && ownFolders;
}

VError VLocalizationManager::LoadFile(const VFile& inFile, ELocalizationLoadOption inOption)
{
	return LoadFile(std::filesystem::path(inFile.GetPath().GetNativePath()), inOption);
}

VError VLocalizationManager::LoadFile(const std::filesystem::path& inFile, ELocalizationLoadOption inOption)
{
	VError err = ReadFile(inFile, inOption);
	// A file that could not be read is not remembered, so UpdateIfNeeded will not try it later.
	if (err == VE_OK) {
		std::error_code ec;
		fFiles.push_back({ inFile, std::filesystem::last_write_time(inFile, ec), inOption });
	}
	return err;
}

VError VLocalizationManager::ReadFile(const std::filesystem::path& inFile, ELocalizationLoadOption inOption)
{
	std::ifstream in(inFile, std::ios::binary);
	if (!in)
		return VE_LOCALIZATION_FILE_NOT_FOUND;
	std::ostringstream content;
	content << in.rdbuf();
	VString xml;
	xml.FromUTF8(content.str());

	VRefPtr<VValueBag> root = VRefPtr<VValueBag>::Make();
	if (root->LoadFromXML(xml, "xliff") != VE_OK)
		return VE_LOCALIZATION_FILE_MALFORMED;
	const VBagArray* files = root->GetElements("file");
	for (VIndex f = 1; files && f <= files->GetCount(); ++f) {
		const VValueBag* body = files->GetNth(f)->GetNthElement("body", 1);
		if (!body)
			continue;
		// Units directly under the body have no group name and no list number, so they end up in
		// fKeys alone. They are read before the groups, so without override they win over a
		// grouped unit of the same name.
		ReadUnits(*body, std::string(), 0, inOption == LLO_Override);
		const VBagArray* groups = body->GetElements("group");
		for (VIndex g = 1; groups && g <= groups->GetCount(); ++g)
			ReadGroup(*groups->GetNth(g), inOption == LLO_Override);
	}
	return VE_OK;
}

void VLocalizationManager::ReadGroup(const VValueBag& inGroup, bool inOverride)
{
	VString resType;
	inGroup.GetString("restype", resType);
	std::string name = GetName(inGroup).ToUTF8();
	sLONG list = 0;
	// The group's own name is its list number, so a group of this type named "200" fills list 200.
	// Zero tells ReadUnits to store by key instead.
	if (resType == "x-STR#")
		list = GetName(inGroup).GetLong();
	// Kept even when an earlier file's texts win, so one group name can have several bags here, in
	// load order and with a parent ahead of its nested groups.
	fGroupBags.emplace_back(resType, VRefPtr<VValueBag>(const_cast<VValueBag*>(&inGroup)));
	ReadUnits(inGroup, name, list, inOverride);
	const VBagArray* groups = inGroup.GetElements("group");
	for (VIndex g = 1; groups && g <= groups->GetCount(); ++g)
		ReadGroup(*groups->GetNth(g), inOverride);
}

// Stores each text in up to two places: the ordered group, and either the numbered list or the key
// map. A nested group is read with its own name and list number, not its parent's.
void VLocalizationManager::ReadUnits(const VValueBag& inParent, const std::string& inGroupName, sLONG inList, bool inOverride)
{
	const VBagArray* units = inParent.GetElements("trans-unit");
	std::vector<VString>* group = nullptr;
	if (!inGroupName.empty()) {
		auto [it, added] = fGroups.try_emplace(inGroupName);
		// A group already loaded from a more specific file stays as it is.
		if (!added && !inOverride)
			group = nullptr;
		else {
			// An override replaces the ordered group as a whole, while lists and keys are replaced
			// entry by entry. If a file has 2 units for a group that held 5, the group then has 2,
			// but the other 3 keys remain.
			it->second.clear();
			group = &it->second;
		}
	}
	for (VIndex u = 1; units && u <= units->GetCount(); ++u) {
		const VValueBag& unit = *units->GetNth(u);
		VString text;
		if (!GetUnitText(unit, text))
			continue;
		// Comes before the name test, so a unit without a name still takes its place in the
		// ordered group.
		if (group)
			group->push_back(text);
		VString name = GetName(unit);
		if (name.IsEmpty())
			continue;
		if (inList != 0) {
			// Lists count from 1; an item 0 is kept only when it is named so.
			sLONG index = name.GetLong();
			if (index < 0 || (index == 0 && !name.EqualToString(VString("0"), true)))
				continue;
			auto& items = fLists[inList];
			if (inOverride)
				items[index] = text;
			else
				items.try_emplace(index, text);
		} else if (inOverride)
			fKeys[name] = text;
		else
			fKeys.try_emplace(name, text);
	}
}

// fFiles is left alone, because UpdateIfNeeded clears the texts and then reloads from that list.
void VLocalizationManager::Clear()
{
	fKeys.clear();
	fLists.clear();
	fGroups.clear();
	fGroupBags.clear();
}

// Looks at the remembered files alone, so a file newly added to a folder is not noticed. One
// change reloads them all, since the merged maps do not tell which file a text came from. True
// also when there was nothing to do.
bool VLocalizationManager::UpdateIfNeeded()
{
	bool changed = false;
	for (auto& file : fFiles) {
		std::error_code ec;
		auto stamp = std::filesystem::last_write_time(file.path, ec);
		// A file whose date cannot be read, for instance because it was deleted, counts as
		// changed.
		if (ec || stamp != file.stamp) {
			changed = true;
			break;
		}
	}
	if (!changed)
		return true;
	// Files load in their first order again, so that priorities stay as they were.
	Clear();
	bool ok = true;
	for (auto& file : fFiles) {
		std::error_code ec;
		// The date is taken before reading, so a write that comes during the read shows up as a
		// change at the next call.
		file.stamp = std::filesystem::last_write_time(file.path, ec);
		if (ReadFile(file.path, file.option) != VE_OK)
			ok = false;
	}
	return ok;
}

bool VLocalizationManager::LocalizeStringWithKey(const VString& inKey, VString& outText)
{
	auto it = fKeys.find(inKey);
	// A missing key leaves outText as it was, so a caller can put a default there first.
	if (it == fKeys.end())
		return false;
	outText = it->second;
	return true;
}

bool VLocalizationManager::LocalizeErrorMessage(VError inError, VString& outMessage)
{
	return false;
}

bool VLocalizationManager::LocalizeStringWithSTRSharpCodes(sLONG inList, sLONG inIndex, VString& outText) const
{
	auto list = fLists.find(inList);
	if (list == fLists.end())
		return false;
	auto item = list->second.find(inIndex);
	if (item == list->second.end())
		return false;
	outText = item->second;
	return true;
}

bool VLocalizationManager::LocalizeGroupOfStringsWithAStrSharpID(sLONG inList, std::vector<VString>& outTexts) const
{
	auto list = fLists.find(inList);
	if (list == fLists.end())
		return false;
	// Emptied once the list is known to exist; for an unknown list the caller's texts stay.
	outTexts.clear();
	for (const auto& [index, text] : list->second)
		outTexts.push_back(text);
	return true;
}

bool VLocalizationManager::GetOrderedStringsOfGroup(const VString& inGroupName, std::vector<VString>& outTexts) const
{
	auto it = fGroups.find(inGroupName.ToUTF8());
	if (it == fGroups.end())
		return false;
	outTexts = it->second;
	return true;
}

void VLocalizationManager::RetainGroupBags(const VString& inResType, std::vector<VRefPtr<VValueBag>>& outBags) const
{
	// Bags are added to what outBags already holds, and no match leaves it unchanged.
	for (const auto& [type, bag] : fGroupBags)
		if (type == inResType)
			outBags.push_back(bag);
}

} // namespace ulmo
