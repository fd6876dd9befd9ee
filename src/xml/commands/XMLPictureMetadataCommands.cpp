// A picture's metadata read into variables and arrays (1122) and written from values (1121), by
// names of the form GROUP/TAG ("EXIF/Model", "IPTC/Keywords"); values pass as texts converted
// the way the XML commands convert them. Writing changes only the metadata blocks of the
// picture's data, and the picture only once it is written.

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
#include "xml/commands/XMLValueConversion.h"
#include "xml/dom/VXMLSettings.h"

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
		if (!GetParamStringIfText(ioBlock, pair, name) || !SplitTagPath(name, group, tagName))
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
	VPictureMetadata changes;
	for (int32_t pair = 2; pair <= ioBlock.count; pair += 2) {
		VString name;
		std::string group, tagName;
		if (!GetParamString(ioBlock, pair, name) || !SplitTagPath(name, group, tagName))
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
