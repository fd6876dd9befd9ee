// A picture's metadata read into variables and arrays (1122) and written from values (1121), by
// names of the form GROUP/TAG ("EXIF/Model", "IPTC/Keywords"); values pass as texts converted
// the way the XML commands convert them. A group name ("IPTC", "TIFF", "EXIF", "GPS"; "" or
// "Metadatas" for all) moves a whole group to or from an element of an XML tree: each value of
// a tag an element named by the tag holding the value, all metadata an element per group
// holding its tags. Writing changes only the metadata blocks of the picture's data, and the
// picture only once it is written.

#include "language/commands/SystemCommands.h"
#include "language/datasources/VDataSource.h"
#include "language/registry/CommandCallBlock.h"
#include "language/registry/CommandRows.h"
#include "language/registry/ParameterGetters.h"
#include "language/registry/ResultSetters.h"
#include "platform/paint/VPicture.h"
#include "platform/paint/VPictureMetadata.h"
#include "runtime/errors/LanguageErrors.h"
#include "values/LanguageArray.h"
#include "values/LanguageValue.h"
#include "platform/base/VValueBag.h"
#include "xml/commands/XMLDomCommands.h"
#include "xml/commands/XMLValueConversion.h"
#include "xml/dom/VXMLMgr.h"
#include "xml/dom/VXMLSettings.h"
#include "xml/dom/XMLQzDoc.h"

#include <algorithm>
#include <set>
#include <string>
#include <vector>

using namespace ulmo;

namespace {

// GROUP/TAG split; false for a group alone, a path of another length or an unknown group.
bool SplitTagPath(const VString& inName, std::string& outGroup, std::string& outTag)
{
	const std::string name = inName.ToUTF8();
	const size_t slash = name.find('/');
	if (slash == std::string::npos || name.find('/', slash + 1) != std::string::npos)
		return false;
	outGroup = name.substr(0, slash);
	outTag = name.substr(slash + 1);
	return !outTag.empty() && (outGroup == "IPTC" || outGroup == "TIFF" || outGroup == "EXIF" || outGroup == "GPS");
}

constexpr const char* kGroupNames[] = { "IPTC", "TIFF", "EXIF", "GPS" };

// A group name: outGroup the group, or empty for all metadata ("" or "Metadatas").
bool IsGroupName(const VString& inName, std::string& outGroup)
{
	outGroup = inName.ToUTF8();
	if (outGroup.empty() || outGroup == "Metadatas") {
		outGroup.clear();
		return true;
	}
	return std::find_if(std::begin(kGroupNames), std::end(kGroupNames), [&](const char* inGroup) { return outGroup == inGroup; }) != std::end(kGroupNames);
}

// The offsets of the Exif directories, which the metadata library writes itself.
bool IsDirectoryPointer(const VPictureMetaTag& inTag)
{
	return inTag.fGroup == "TIFF" && (inTag.fName == "ExifTag" || inTag.fName == "GPSTag" || inTag.fName == "InteroperabilityTag");
}

// A group's tags as elements of the bag, one a value; false when the metadata have none of it.
bool AddGroupToBag(const VPictureMetadata& inTags, const std::string& inGroup, VValueBag& ioBag)
{
	bool any = false;
	for (const VPictureMetaTag& tag : inTags) {
		if (tag.fGroup != inGroup || IsDirectoryPointer(tag) || !IsValidXmlName(VString(std::string_view(tag.fName))))
			continue;
		for (const std::string& value : tag.fValues) {
			ioBag.AddNewElement(VValueBag::StKey(tag.fName))->SetCData(VString(std::string_view(value)));
			any = true;
		}
	}
	return any;
}

// The bag the group (empty: all metadata) writes into an element; false for a group the
// metadata do not have (all metadata: none at all).
bool MetadataBag(const VPictureMetadata& inTags, const std::string& inGroup, VValueBag& outBag)
{
	if (!inGroup.empty())
		return AddGroupToBag(inTags, inGroup, outBag);
	bool any = false;
	for (const char* group : kGroupNames) {
		VRefPtr<VValueBag> element(new VValueBag, false);
		if (AddGroupToBag(inTags, group, *element)) {
			outBag.AddElement(VValueBag::StKey(group), element.Get());
			any = true;
		}
	}
	return any;
}

// The group's tags from a bag of that form, every tag the picture has in the group and the bag
// lacks given no values (so taken away): the group replaced.
void TagsFromGroupBag(const VValueBag& inBag, const std::string& inGroup, const VPictureMetadata& inCurrent, VPictureMetadata& ioChanges)
{
	std::set<std::string> named;
	for (VIndex i = 1; i <= inBag.GetElementNamesCount(); ++i) {
		VString name;
		const VBagArray* values = inBag.GetNthElementName(i, &name);
		VPictureMetaTag tag { inGroup, name.ToUTF8(), {} };
		for (VIndex n = 1; values && n <= values->GetCount(); ++n) {
			VString text;
			values->GetNth(n)->GetCData(text);
			tag.fValues.push_back(text.ToUTF8());
		}
		named.insert(tag.fName);
		ioChanges.push_back(std::move(tag));
	}
	for (const VPictureMetaTag& tag : inCurrent)
		if (tag.fGroup == inGroup && !IsDirectoryPointer(tag) && named.insert(tag.fName).second)
			ioChanges.push_back({ inGroup, tag.fName, {} });
}

// The data a picture is shown from: its own, or a composed picture's first part's.
const VPictureData* DisplayedData(const VPicture& inPicture)
{
	const VPictureData* data = inPicture.GetPictureData(1);
	return data && !data->GetBytes().empty() ? data : nullptr;
}

bool IsListArrayKind(uBYTE inKind)
{
	switch (inKind) {
		case lkTextArray:
		case lkUnicodeTextArray:
		case lkRealArray:
		case lkIntegerArray:
		case lkLongArray:
		case lkInt64Array:
		case lkDateArray:
		case lkTimeArray: return true;
		default: return false;
	}
}

// The texts into the array of the destination, each converted to its elements' kind.
bool WriteListToArray(CommandCallBlock& ioBlock, VDataSource& ioSource, uBYTE inArrayKind, const std::vector<std::string>& inTexts)
{
	StLanguageValue array;
	int32_t error = MakeLanguageArrayValue(array.Get(), inArrayKind, 0, int32_t(inTexts.size()));
	const uBYTE elementKind = GetElementKindForArrayKind(inArrayKind);
	for (size_t i = 0; error == kLvOK && i < inTexts.size(); ++i) {
		LanguageValue cell{};
		cell.fKind = elementKind;
		XmlTextToValueCell(VString(std::string_view(inTexts[i])), cell);
		error = SetLanguageArrayElement(array.Get(), int32_t(i + 1), -1, cell, kSetElementMove | kSetElementConvert);
		ClearLanguageValue(cell);
	}
	if (error == kLvOK)
		error = ioSource.SetValue(array.Get(), int32_t(VDataSource::kNotify | VDataSource::kHandOver));
	return ReportDataSourceError(ioBlock.frame, error, inArrayKind);
}

// Picture; pairs of (GROUP/TAG; destination) (1122). A tag the picture lacks makes the
// answer false, the pairs after it still read.
void PictureMetadataGet(CommandCallBlock& ioBlock)
{
	SetSuccessFlag(ioBlock, 0);
	VPicture picture;
	(void)GetParamPicture(ioBlock, 1, picture);
	const VPictureData* data = DisplayedData(picture);
	IPictureMetadataLibrary* library = GetPictureMetadataLibrary();
	VPictureMetadata tags;
	std::string why;
	if (!data || !library || !library->Read(data->GetBytes().data(), data->GetBytes().size(), tags, why))
		return;
	bool everyTag = true;
	for (int32_t pair = 2; pair <= ioBlock.count; pair += 2) {
		VString name;
		std::string group, tagName;
		if (!GetParamStringIfText(ioBlock, pair, name))
			return;
		if (IsGroupName(name, group)) {
			// The destination holds the reference of the element the group is written into.
			VString reference;
			if (pair + 1 > ioBlock.count || !GetParamStringIfText(ioBlock, pair + 1, reference)) {
				RaiseCommandError(kErrorWrongKind, ioBlock);
				return;
			}
			VXMLMgr* manager = GetCommandXMLManager(ioBlock);
			if (!manager || !IsValidNodeReference(reference, manager)) {
				FailXmlCommand(ioBlock, false);
				return;
			}
			VValueBag bag;
			if (!MetadataBag(tags, group, bag) || !WriteBagToReference(reference, &bag, manager))
				return;
			continue;
		}
		if (!SplitTagPath(name, group, tagName))
			return;
		VDataSource* source = pair + 1 <= ioBlock.count ? GetParamDataSource(ioBlock, pair + 1, false) : nullptr;
		if (!source) {
			RaiseCommandError(kErrorWrongKind, ioBlock);
			return;
		}
		const uBYTE kind = GetParamKind(ioBlock, pair + 1);
		const VPictureMetaTag* tag = FindPictureMetaTag(tags, group, tagName);
		bool done = true;
		if (IsArrayKind(kind)) {
			if (!IsListArrayKind(kind)) {
				source->Release();
				RaiseCommandError(kErrorArrayKindMismatch, ioBlock);
				return;
			}
			done = WriteListToArray(ioBlock, *source, kind, tag ? tag->fValues : std::vector<std::string>());
			everyTag = everyTag && tag && !tag->fValues.empty();
		} else if (tag) {
			std::string text;
			for (const std::string& value : tag->fValues)
				text += (text.empty() ? "" : " ") + value;
			XmlTextToDataSource(VString(std::string_view(text)), source);
		} else {
			everyTag = false;
		}
		source->Release();
		if (!done)
			return;
	}
	SetSuccessFlag(ioBlock, everyTag ? 1 : 0);
}

// Picture variable; pairs of (GROUP/TAG; value) (1121). The picture changes only when every
// tag was taken and its data written again.
void PictureMetadataSet(CommandCallBlock& ioBlock)
{
	SetSuccessFlag(ioBlock, 0);
	VPicture picture;
	(void)GetParamPicture(ioBlock, 1, picture);
	const VPictureData* data = picture.GetData();
	IPictureMetadataLibrary* library = GetPictureMetadataLibrary();
	if (!data || data->GetBytes().empty() || !library)
		return;
	VXMLSettings settings;
	VPictureMetadata changes, current;
	bool currentRead = false;
	for (int32_t pair = 2; pair <= ioBlock.count; pair += 2) {
		VString name;
		std::string group, tagName;
		if (!GetParamString(ioBlock, pair, name))
			return;
		if (IsGroupName(name, group)) {
			// The value holds the reference of the element the group is read from.
			VString reference;
			if (pair + 1 > ioBlock.count || !GetParamStringIfText(ioBlock, pair + 1, reference)) {
				RaiseCommandError(kErrorWrongKind, ioBlock);
				return;
			}
			VXMLMgr* manager = GetCommandXMLManager(ioBlock);
			VRefPtr<VValueBag> bag(manager && IsValidNodeReference(reference, manager) ? ReadBagFromReference(reference, manager) : nullptr, false);
			if (!bag) {
				FailXmlCommand(ioBlock, false);
				return;
			}
			std::string why;
			if (!currentRead && !library->Read(data->GetBytes().data(), data->GetBytes().size(), current, why))
				return;
			currentRead = true;
			if (!group.empty()) {
				TagsFromGroupBag(*bag, group, current, changes);
				continue;
			}
			for (const char* each : kGroupNames) {
				VValueBag* element = bag->GetUniqueElement(VValueBag::StKey(each));
				TagsFromGroupBag(element ? *element : VValueBag(), each, current, changes);
			}
			continue;
		}
		if (!SplitTagPath(name, group, tagName))
			return;
		// The value is an expression (an array there is its element number): one text.
		VString text;
		if (pair + 1 > ioBlock.count) {
			RaiseCommandError(kErrorWrongKind, ioBlock);
			return;
		}
		if (!ParamToXmlText(ioBlock, pair + 1, text, false, settings, true))
			return;
		changes.push_back({ group, tagName, { text.ToUTF8() } });
	}
	std::vector<uint8_t> bytes;
	std::string why;
	if (!library->Write(data->GetBytes().data(), data->GetBytes().size(), changes, bytes, why))
		return;
	VPicture written;
	written.SetData(VRefPtr<VPictureData>(new VPictureData(std::move(bytes)), false), picture.GetSettings());
	written.SetKeywords(picture.GetKeywords());
	written.SetSourceFileName(picture.GetSourceFileName());
	if (SetParamPicture(ioBlock, 1, written))
		SetSuccessFlag(ioBlock, 1);
}

} // namespace

const CommandRow kPictureMetadataRows[] = {
	{ 1122, &PictureMetadataGet, kCommandPreemptive },
	{ 1121, &PictureMetadataSet, kCommandPreemptive },
};

QZ_REGISTER_COMMAND_ROWS(XMLPictureMetadataCommands, kPictureMetadataRows);
