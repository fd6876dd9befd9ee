// A picture's metadata read into variables and arrays (1122) and written from values (1121), by
// names of the form GROUP/TAG ("EXIF/Model", "IPTC/Keywords") or GROUP/TAG/SUBTAG for a field of
// a tag whose number packs several ("EXIF/Flash/Fired", "EXIF/Flash/Mode"); values pass as texts converted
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

// GROUP/TAG or GROUP/TAG/SUBTAG split (outSubtag empty for two parts); false for a group
// alone, a path of another length or an unknown group.
bool SplitTagPath(const VString& inName, std::string& outGroup, std::string& outTag, std::string& outSubtag)
{
	const std::string name = inName.ToUTF8();
	const size_t slash = name.find('/');
	if (slash == std::string::npos)
		return false;
	const size_t second = name.find('/', slash + 1);
	if (second != std::string::npos && name.find('/', second + 1) != std::string::npos)
		return false;
	outGroup = name.substr(0, slash);
	outTag = name.substr(slash + 1, second == std::string::npos ? std::string::npos : second - slash - 1);
	outSubtag = second == std::string::npos ? std::string() : name.substr(second + 1);
	if (second != std::string::npos && outSubtag.empty())
		return false;
	return !outTag.empty() && (outGroup == "IPTC" || outGroup == "TIFF" || outGroup == "EXIF" || outGroup == "GPS");
}

// The fields of a tag whose number packs several (GROUP/TAG/SUBTAG): the flash's.
struct SubtagField {
	const char* fGroup;
	const char* fTag;
	const char* fSubtag;
	int fShift, fBits;
};
constexpr SubtagField kSubtagFields[] = {
	{ "EXIF", "Flash", "Fired", 0, 1 },
	{ "EXIF", "Flash", "ReturnLight", 1, 2 },
	{ "EXIF", "Flash", "Mode", 3, 2 },
	{ "EXIF", "Flash", "Function", 5, 1 },
	{ "EXIF", "Flash", "RedEyeReduction", 6, 1 },
};

const SubtagField* FindSubtagField(const std::string& inGroup, const std::string& inTag, const std::string& inSubtag)
{
	for (const SubtagField& field : kSubtagFields)
		if (inGroup == field.fGroup && inTag == field.fTag && inSubtag == field.fSubtag)
			return &field;
	return nullptr;
}

// A tag's value as a whole number; false for none or another text.
bool TagNumber(const VPictureMetaTag* inTag, uint32_t& outNumber)
{
	if (!inTag || inTag->fValues.size() != 1)
		return false;
	const std::string& text = inTag->fValues.front();
	if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
		return false;
	outNumber = uint32_t(std::stoul(text));
	return true;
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
		std::string subtag;
		if (!SplitTagPath(name, group, tagName, subtag))
			return;
		const SubtagField* field = subtag.empty() ? nullptr : FindSubtagField(group, tagName, subtag);
		if (!subtag.empty() && !field)
			return;
		VDataSource* source = pair + 1 <= ioBlock.count ? GetParamDataSource(ioBlock, pair + 1, false) : nullptr;
		if (!source) {
			RaiseCommandError(kErrorWrongKind, ioBlock);
			return;
		}
		const uBYTE kind = GetParamKind(ioBlock, pair + 1);
		const VPictureMetaTag* tag = FindPictureMetaTag(tags, group, tagName);
		bool done = true;
		if (field) {
			// One field of the tag's number, never a list.
			uint32_t number = 0;
			if (IsArrayKind(kind)) {
				source->Release();
				RaiseCommandError(kErrorWrongKind, ioBlock);
				return;
			}
			if (TagNumber(tag, number))
				XmlTextToDataSource(VString(std::to_string((number >> field->fShift) & ((1u << field->fBits) - 1)).c_str()), source);
			else
				everyTag = false;
		} else if (IsArrayKind(kind)) {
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
		std::string subtag;
		if (!SplitTagPath(name, group, tagName, subtag))
			return;
		// The value is an expression (an array there is its element number): one text.
		VString text;
		if (pair + 1 > ioBlock.count) {
			RaiseCommandError(kErrorWrongKind, ioBlock);
			return;
		}
		if (!ParamToXmlText(ioBlock, pair + 1, text, false, settings, true))
			return;
		if (subtag.empty()) {
			changes.push_back({ group, tagName, { text.ToUTF8() } });
			continue;
		}
		// One field set in the tag's number: the picture's, or what this call set it to.
		const SubtagField* field = FindSubtagField(group, tagName, subtag);
		std::string why;
		if (!field || (!currentRead && !library->Read(data->GetBytes().data(), data->GetBytes().size(), current, why)))
			return;
		currentRead = true;
		const VPictureMetaTag* set = nullptr;
		for (const VPictureMetaTag& change : changes)
			if (change.fGroup == group && change.fName == tagName)
				set = &change;
		uint32_t number = 0, value = 0;
		if (!TagNumber(set ? set : FindPictureMetaTag(current, group, tagName), number))
			number = 0;
		const VPictureMetaTag given { group, subtag, { text.ToUTF8() } };
		const uint32_t mask = (1u << field->fBits) - 1;
		if (!TagNumber(&given, value) || value > mask)
			return;
		number = (number & ~(mask << field->fShift)) | value << field->fShift;
		changes.push_back({ group, tagName, { std::to_string(number) } });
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
