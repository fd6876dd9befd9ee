/*
 * Decides whether an old container can be converted and works out the paths the conversion needs.
 * CheckOldStructureVersion reads the header and then the resource types, stops at the first
 * refusal and so shows at most one alert; IsOldStructureFile makes the same header test without
 * one. The path functions answer failure with an empty string, which callers must test before use.
 * No state is kept between calls.
 */
#include "database/conversion/ConvertOldStructure.h"

#include "database/conversion/OldResourceContainer.h"
#include "runtime/dialogs/StandardDialogs.h"
#include "runtime/localization/VQzLocalizationManager.h"

#include <algorithm>
#include <filesystem>

using namespace ulmo;

namespace {

constexpr size_t kHeaderMinSize = 78;
constexpr uint16_t kHeaderSignature = 4444;
constexpr uBYTE kOldestConvertibleFormat = 10;

void ShowAlert(const VString& inText)
{
	StandardDialogsSlot().Get().ShowAlertWithButtonTitle(inText, VString());
}

} // namespace

VString ReplacedFilesFolderName()
{
	VString name;
	if (VQzLocalizationManager* localization = GetApplicationLocalizationManager())
		(void)localization->GetListString(kConversionList, kConversionReplacedFolderItem, name);
	// Without the fallback an empty name would leave the structure's own folder as the path, and
	// MakeUniqueFolder would number a sibling of it.
	return name.IsEmpty() ? VString("Replaced Files") : name;
}

bool IsOldStructureFile(const std::string& inPath)
{
	VOldResourceContainer container;
	if (container.Open(inPath) != noErr)
		return false;
	VOldBytes header = container.Get(MakeResType("PRQz"), 0);
	return header.GetSize() >= kHeaderMinSize && header.Word(10) == kHeaderSignature;
}

bool IsCompiledWithoutSource(const VOldResourceContainer& inContainer)
{
	bool compiled = inContainer.Get(MakeResType("IPPC"), 0).GetSize() > 0 || inContainer.Get(MakeResType("IX86"), 0).GetSize() > 0;
	return compiled && inContainer.CountOfType(MakeResType("CCQz")) < 1;
}

EOldStructureCheck CheckOldStructureVersion(const VOldResourceContainer& inContainer, uBYTE& outFormat, uBYTE& outSecondary)
{
	outFormat = outSecondary = 0;
	VOldBytes header = inContainer.Get(MakeResType("PRQz"), 0);
	if (header.GetSize() < kHeaderMinSize || header.Word(10) != kHeaderSignature)
		return kOldStructureNoHeader;
	uBYTE format = header.Byte(4), secondary = header.Byte(5);
	if (format < kOldestConvertibleFormat) {
		ShowAlert(VString("too old!"));
		return kOldStructureTooOld;
	}
	if (IsCompiledWithoutSource(inContainer)) {
		VString text;
		if (VQzLocalizationManager* localization = GetApplicationLocalizationManager())
			(void)localization->GetListString(kCompiledOnlyList, kCompiledOnlyItem, text);
		ShowAlert(text);
		return kOldStructureCompiledOnly;
	}
	if (inContainer.CountOfType(MakeResType("MODQ")) > 0) {
		VString text;
		if (VQzLocalizationManager* localization = GetApplicationLocalizationManager())
			(void)localization->GetListString(kConversionList, kConversionNotConvertibleItem, text);
		ShowAlert(text);
		return kOldStructureHasModules;
	}
	outFormat = format;
	// Format 12 with secondary 3 gives 12; with secondary 15 it gives 15.
	outSecondary = secondary < 10 ? format : secondary;
	return kOldStructureOK;
}

std::string GetOldDataFilePath(const VOldResourceContainer& inContainer, const std::string& inStructurePath)
{
	VOldBytes bytes = inContainer.Get(MakeResType("DTPT"), -1);
	if (bytes.IsEmpty() || bytes.GetSize() % 2 != 0)
		return std::string();
	std::u16string text;
	for (size_t at = 0; at < bytes.GetSize(); at += 2)
		text.push_back(char16_t(bytes.Word(at)));
	// One closing null is a terminator; a null left after that refuses the path.
	if (!text.empty() && text.back() == 0)
		text.pop_back();
	if (text.empty() || text.find(char16_t(0)) != std::u16string::npos)
		return std::string();
	bool relative = false;
	// ":Data:Base" becomes "\Data\Base" here, then loses its first backslash as a relative path
	// and ends as "Data/Base".
	if (text.front() == ':') {
		for (char16_t& c : text)
			if (c == ':')
				c = '\\';
	}
	if (text.front() == '\\') {
		relative = true;
		text.erase(0, 1);
	}
	VString unicode;
	(void)unicode.FromBlock(text.data(), VSize(text.size() * 2), VTC_UTF_16);
	std::string path = unicode.ToUTF8();
	for (char& c : path)
		if (c == '\\')
			c = '/';
	if (!relative)
		return path;
	// Resolved in the structure's folder only: a path that climbs out of it names no file.
	const std::filesystem::path folder = std::filesystem::path(inStructurePath).parent_path().lexically_normal();
	const std::filesystem::path resolved = (folder / path).lexically_normal();
	// With no folder to compare against, a resolved path may not be absolute, empty or begin with
	// "..".
	if (path.empty() || (folder.empty() && (resolved.is_absolute() || resolved.begin() == resolved.end() || *resolved.begin() == "..")))
		return std::string();
	auto at = resolved.begin();
	// Compared part by part, not as text: from "/a/b", "../bc/x" resolves to "/a/bc/x", which
	// shares the letters but not the part "b".
	for (const std::filesystem::path& part : folder) {
		if (part.empty())
			continue;
		if (at == resolved.end() || *at != part)
			return std::string();
		++at;
	}
	if (at == resolved.end())
		return std::string();
	return resolved.string();
}

std::string MakeUniqueFolder(const std::string& inFolderPath)
{
	std::error_code ec;
	std::string path = inFolderPath;
	// Dropped so that the number joins the name: "Old/" gives "Old 1", not "Old/ 1".
	while (!path.empty() && path.back() == '/')
		path.pop_back();
	std::string candidate = path;
	for (int counter = 1; std::filesystem::exists(candidate, ec); ++counter) {
		if (counter > 100000)
			return std::string();
		candidate = path + " " + std::to_string(counter);
	}
	// create_directories also returns false for a folder that is already there, so one that
	// appeared since the test above is not taken over.
	if (!std::filesystem::create_directories(candidate, ec) || ec)
		return std::string();
	return candidate;
}
