// Attributes of document objects by number: where each is kept (the characters' styles, the
// paragraphs, the sections, the document, the anchored pictures), and their values carried
// as JSON values.

#include "document/VQuillonAttributes.h"
#include "document/VQuillonComponent.h"
#include "document/VQuillonDocumentObject.h"

#include "platform/base/VJSONArray.h"
#include "platform/paint/VJSONPicture.h"
#include "platform/paint/VPicture.h"
#include "platform/paint/VPictureCodec.h"
#include "platform/scribe/VCSSColor.h"

#include <cmath>

using namespace ulmo;

namespace {

const VString kDataURIPrefix("data:");

// --- The characters' styles

// The style's value of a character attribute; none when the style does not set it.
VDocAttributeValue GetStyleValue(const VDocCharacterStyle& inStyle, int inNumber)
{
	// An unset face gives an empty value, which is not the same as false: StoredValueOf replaces
	// only the empty one by the attribute's default.
	auto face = [](const std::optional<bool>& inFace) { return inFace ? VDocAttributeValue(*inFace) : VDocAttributeValue(); };
	// Colours are carried as text, so they are compared and written to JSON like other texts.
	auto color = [](const std::optional<VColor>& inColor) { return inColor ? VDocAttributeValue(VString(inColor->ToText())) : VDocAttributeValue(); };
	switch (inNumber) {
	case kDocAttrFontName:
		return inStyle.fFontName ? VDocAttributeValue(*inStyle.fFontName) : VDocAttributeValue();
	case kDocAttrFontSize:
		return inStyle.fFontSize ? VDocAttributeValue(*inStyle.fFontSize) : VDocAttributeValue();
	case kDocAttrBold:
		return face(inStyle.fBold);
	case kDocAttrItalic:
		return face(inStyle.fItalic);
	case kDocAttrUnderline:
		return face(inStyle.fUnderline);
	case kDocAttrStrikeout:
		return face(inStyle.fStrikeout);
	case kDocAttrTextColor:
		return color(inStyle.fColor);
	default:
		// Every number not listed above reads as the background colour, so callers must first make
		// sure that the attribute is of the character level.
		return color(inStyle.fBackColor);
	}
}

uLONG StyleBitOf(int inNumber)
{
	// The bits stand in the order of the attributes' numbers, counted from kDocAttrFontName.
	// Inserting a number or moving a bit breaks the match, and a number of another level would
	// index outside the table; callers test the level first.
	static constexpr uLONG kBits[] = { kDocStyleFontName, kDocStyleFontSize, kDocStyleBold, kDocStyleItalic, kDocStyleUnderline, kDocStyleStrikeout, kDocStyleColor, kDocStyleBackColor };
	return kBits[inNumber - kDocAttrFontName];
}

// The value (none: the attribute removed) into the style.
void SetStyleValue(VDocCharacterStyle& ioStyle, int inNumber, const VDocAttributeValue& inValue)
{
	// At most one of the three pointers is set. A value of another type than the field's leaves
	// its pointer null, and the field is then unset just as for an empty value.
	const VString* text = std::get_if<VString>(&inValue);
	const bool* flag = std::get_if<bool>(&inValue);
	const double* number = std::get_if<double>(&inValue);
	auto color = [&](std::optional<VColor>& outColor) {
		VColor parsed;
		// A text that cannot be read as a colour unsets the field. Values that came through
		// ReadValue were parsed or built from a colour there.
		if (text && ParseCSSColor(*text, true, parsed))
			outColor = parsed;
		else
			outColor.reset();
	};
	switch (inNumber) {
	case kDocAttrFontName:
		ioStyle.fFontName = text ? std::optional<VString>(*text) : std::nullopt;
		break;
	case kDocAttrFontSize:
		ioStyle.fFontSize = number ? std::optional<double>(*number) : std::nullopt;
		break;
	case kDocAttrBold:
		ioStyle.fBold = flag ? std::optional<bool>(*flag) : std::nullopt;
		break;
	case kDocAttrItalic:
		ioStyle.fItalic = flag ? std::optional<bool>(*flag) : std::nullopt;
		break;
	case kDocAttrUnderline:
		ioStyle.fUnderline = flag ? std::optional<bool>(*flag) : std::nullopt;
		break;
	case kDocAttrStrikeout:
		ioStyle.fStrikeout = flag ? std::optional<bool>(*flag) : std::nullopt;
		break;
	case kDocAttrTextColor:
		color(ioStyle.fColor);
		break;
	default:
		color(ioStyle.fBackColor);
		break;
	}
}

// --- Values and JSON

// An XML date-time text: YYYY-MM-DD, then optionally "T" and a time.
bool IsDateTimeText(const VString& inText)
{
	const std::string text = inText.ToUTF8();
	// The length is tested first, so that the fixed positions read here and in the loop exist.
	// What follows the "T" is not examined.
	if (text.size() < 10 || text[4] != '-' || text[7] != '-' || (text.size() > 10 && text[10] != 'T'))
		return false;
	for (size_t i : { 0, 1, 2, 3, 5, 6, 8, 9 })
		if (text[i] < '0' || text[i] > '9')
			return false;
	// The loop has proved these characters to be digits, so std::stoi cannot throw.
	const int month = std::stoi(text.substr(5, 2)), day = std::stoi(text.substr(8, 2));
	return month >= 1 && month <= 12 && day >= 1 && day <= 31;
}

// The picture a picture or picture-address value names, kept by the document: an image it
// holds, a data URI, or a picture object. False for anything else.
bool ReadPictureValue(const VJSONValue& inValue, VDocText& ioDocument, VString& outID)
{
	std::vector<uBYTE> bytes;
	if (const VJSONPicture* picture = VJSONPicture::CastJSONObject(inValue.GetObject())) {
		if (!picture->GetPicture().GetData())
			return false;
		bytes = picture->GetPicture().GetData()->GetBytes();
	} else if (inValue.IsString()) {
		const VString text = inValue.GetString();
		// A text that names an image the document holds is taken as it is, and no second copy is
		// added. This comes before the data URI test.
		if (ioDocument.GetImage(text)) {
			outID = text;
			return true;
		}
		const std::u16string_view view = text.View();
		const size_t comma = view.find(u',');
		// The head ends at the first comma: in "data:image/png;base64,AAAA" it ends with ";base64"
		// and the rest is decoded. A data URI in another encoding is refused.
		if (!view.starts_with(kDataURIPrefix.View()) || comma == std::u16string_view::npos || !view.substr(0, comma).ends_with(u";base64"))
			return false;
		if (!VString(view.substr(comma + 1)).DecodeBase64(bytes))
			return false;
	} else {
		return false;
	}
	// The bytes must be known to a decoder, which also gives the type stored with the image; the
	// type written in a data URI is not used.
	const VPictureCodec* codec = VPictureCodecFactory::RetainDecoder(bytes.data(), bytes.size());
	if (!codec)
		return false;
	const std::string type(codec->GetMIMEType());
	outID = ioDocument.AddImage({ type, std::make_shared<const std::vector<uBYTE>>(std::move(bytes)), VString(type) });
	return true;
}

// A JSON value made a value of the attribute's kind; false when it does not fit.
bool ReadValue(const VDocAttributeInfo& inInfo, const VJSONValue& inValue, VDocText& ioDocument, VDocAttributeValue& outValue)
{
	switch (inInfo.fKind) {
	case kDocKindReal:
	case kDocKindLong:
		// Infinite values and NaN are refused. A NaN differs even from itself, so OneValueOf would
		// take a stretch holding it for one of several values.
		if (!inValue.IsNumber() || !std::isfinite(inValue.GetNumber()))
			return false;
		// Whole numbers round to the nearest, halves upwards: 2.5 gives 3 and -2.5 gives -2. Both
		// kinds are stored as a double.
		outValue = inInfo.fKind == kDocKindLong ? std::floor(inValue.GetNumber() + 0.5) : inValue.GetNumber();
		return true;
	case kDocKindBoolean:
		if (!inValue.IsNumber() && !inValue.IsBool())
			return false;
		outValue = inValue.IsBool() ? inValue.GetBool() : inValue.GetNumber() != 0;
		return true;
	case kDocKindText:
		if (!inValue.IsString())
			return false;
		outValue = inValue.GetString();
		return true;
	case kDocKindColor: {
		VColor color;
		if (inValue.IsNumber()) {
			// A number is read as RGB in its low 24 bits, the higher ones being dropped. Going
			// through a signed integer lets negative numbers in: -1 gives 0xFFFFFF.
			const uLONG rgb = uLONG(sLONG8(inValue.GetNumber())) & 0xFFFFFF;
			outValue = VString(VColor::FromRGB(rgb).ToText());
			return true;
		}
		if (!inValue.IsString() || !ParseCSSColor(inValue.GetString(), true, color))
			return false;
		// The text is kept as written once it has proved readable. In an attribute map, "red" and
		// its hexadecimal form are therefore two different values for OneValueOf.
		outValue = inValue.GetString();
		return true;
	}
	case kDocKindDate:
		if (!inValue.IsString() || !IsDateTimeText(inValue.GetString()))
			return false;
		outValue = inValue.GetString();
		return true;
	case kDocKindPicture:
	case kDocKindPictureURL: {
		// What is stored is the image's identifier in the document, not its bytes, so it has a
		// meaning only together with that document.
		VString id;
		if (!ReadPictureValue(inValue, ioDocument, id))
			return false;
		outValue = id;
		return true;
	}
	case kDocKindNumbers:
	case kDocKindTexts: {
		const VJSONArray* list = inValue.GetArray();
		if (!list)
			return false;
		std::vector<double> numbers;
		std::vector<VString> texts;
		for (VSize i = 0; i < list->GetCount(); ++i) {
			const VJSONValue& item = (*list)[i];
			// One item of the wrong type refuses the whole list, whereas an empty list is accepted
			// and stored as such.
			if (inInfo.fKind == kDocKindNumbers && item.IsNumber() && std::isfinite(item.GetNumber()))
				numbers.push_back(item.GetNumber());
			else if (inInfo.fKind == kDocKindTexts && item.IsString())
				texts.push_back(item.GetString());
			else
				return false;
		}
		if (inInfo.fKind == kDocKindNumbers)
			outValue = std::move(numbers);
		else
			outValue = std::move(texts);
		return true;
	}
	default:
		return false;
	}
}

VJSONValue WriteValue(const VDocAttributeValue& inValue)
{
	if (const double* number = std::get_if<double>(&inValue))
		return VJSONValue(Real(*number));
	if (const bool* flag = std::get_if<bool>(&inValue))
		return VJSONValue(*flag);
	if (const VString* text = std::get_if<VString>(&inValue))
		return VJSONValue(*text);
	// An empty value, as for a stretch that varies, leaves as an undefined JSON value. Past this
	// test one of the two lists is held, so the array is made only when needed.
	if (!std::holds_alternative<std::vector<double>>(inValue) && !std::holds_alternative<std::vector<VString>>(inValue))
		return VJSONValue();
	VRefPtr<VJSONArray> array(new VJSONArray(), false);
	if (const auto* numbers = std::get_if<std::vector<double>>(&inValue))
		for (const double number : *numbers)
			array->Push(VJSONValue(Real(number)));
	if (const auto* texts = std::get_if<std::vector<VString>>(&inValue))
		for (const VString& text : *texts)
			array->Push(VJSONValue(text));
	return VJSONValue(array.Get());
}

// The data URI of an image of the document; a transparent pixel's for none.
VString DataURIOf(const VDocImage* inImage)
{
	static const char kTransparentPixel[] = "data:image/gif;base64,R0lGODlhAQABAIAAAAAAAP///yH5BAEAAAAALAAAAAABAAEAAAIBRAA7";
	// An image without bytes is treated like a missing one, so the caller gets a usable URI in
	// either case.
	if (!inImage || !inImage->fBytes)
		return VString(kTransparentPixel);
	VString data;
	data.EncodeBase64(inImage->fBytes->data(), inImage->fBytes->size());
	return VString("data:" + inImage->fMIMEType + ";base64," + data.ToUTF8());
}

VJSONValue PictureObjectOf(const VDocImage* inImage)
{
	VPicture picture;
	// Without an image the picture stays empty but is still wrapped in an object; JSON null is
	// returned only when no object could be made.
	if (inImage && inImage->fBytes)
		picture.EncapsulateBlob(inImage->fBytes->data(), inImage->fBytes->size());
	VRefPtr<VJSONObject> object(VJSONPicture::CreateJSONObject(picture), false);
	return object ? VJSONValue(object.Get()) : VJSONValue(JSON_null);
}

// The one value over the maps, none when they hold more than one; inDefault where a map
// holds nothing.
VDocAttributeValue OneValueOf(const std::vector<const VDocAttributeMap*>& inMaps, int inNumber, const VDocAttributeValue& inDefault)
{
	// The optional tells "no map seen yet" from an empty value found in a map. With a default of
	// 12, maps holding 12 and nothing give 12, while 12 and 14 give an empty value, as does an
	// empty list of maps.
	std::optional<VDocAttributeValue> value;
	for (const VDocAttributeMap* map : inMaps) {
		const auto found = map->find(inNumber);
		const VDocAttributeValue& here = found == map->end() ? inDefault : found->second;
		if (value && !(*value == here))
			return std::monostate();
		value = here;
	}
	return value.value_or(std::monostate());
}

} // namespace

// --- Where an attribute lies

namespace {

// The maps of the level the object's stretch holds (none for a level it does not carry).
template <class Document, class Map>
std::vector<Map*> MapsOf(const VQuillonDocumentObject& inObject, Document& inDocument, eDocAttributeLevel inLevel)
{
	// The pointers lead into the document's own maps, so writing through them changes it. They are
	// meant for immediate use, before anything alters the blocks or the list of pictures.
	std::vector<Map*> maps;
	const sLONG anchored = inObject.GetAnchoredIndex();
	// The element level depends on the object: an anchored picture's own map for a fixed node, the
	// paragraphs' maps for the others.
	if (inLevel == kDocLevelElement)
		inLevel = anchored >= 0 ? kDocLevelPicture : kDocLevelParagraph;
	// GetRange gives 0 to 0 for a fixed node. Without this return, a paragraph or section
	// attribute set on a picture would land on the blocks at the start of the text.
	if (anchored >= 0 && inLevel != kDocLevelPicture && inLevel != kDocLevelDocument)
		return maps;
	sLONG start = 0, end = 0;
	inObject.GetRange(start, end);
	auto blocks = [&](auto& ioBlocks) {
		const auto [first, last] = inDocument.GetBlocksOf(ioBlocks, start, end);
		// The last index is included, so a stretch inside a single block has first equal to last
		// and gives one map.
		for (size_t i = first; i <= last; ++i)
			maps.push_back(&ioBlocks.Get(i));
	};
	switch (inLevel) {
	case kDocLevelParagraph:
		blocks(inDocument.GetParagraphAttributes());
		break;
	case kDocLevelSection:
		blocks(inDocument.GetSectionAttributes());
		break;
	case kDocLevelDocument:
		maps.push_back(&inDocument.GetDocumentAttributes());
		break;
	case kDocLevelPicture:
		// The index comes from an identifier and the picture may have gone since the object was
		// made, so it is checked against the present list.
		if (anchored >= 0 && size_t(anchored) < inDocument.GetAnchoredImages().size())
			maps.push_back(&inDocument.GetAnchoredAttributes(size_t(anchored)));
		break;
	default:
		break;
	}
	return maps;
}

// The stretch whose characters' styles an object's character attributes are: the whole text
// for a document; nothing for a fixed node.
bool CharacterStretchOf(const VQuillonDocumentObject& inObject, sLONG& outStart, sLONG& outEnd)
{
	// The 0 to 0 that GetRange gives for a fixed node looks like an empty stretch at the start of
	// the text, so the refusal has to be told by the result.
	if (inObject.IsFixedNode())
		return false;
	inObject.GetRange(outStart, outEnd);
	return true;
}

// The one value of a stored attribute over the object; none where it varies or the object
// does not carry it.
VDocAttributeValue StoredValueOf(const VQuillonDocumentObject& inObject, const VDocAttributeInfo& inInfo)
{
	const VDocText& document = inObject.GetDocument();
	const VDocAttributeValue fallback = GetDocAttributeDefault(inInfo);
	// These two are answered from the document's pictures and not from the attribute maps, hence
	// ahead of the choice by level.
	if (inInfo.fNumber == kDocAttrImage || inInfo.fNumber == kDocAttrImageURL) {
		// A picture's own image: the anchored one's, or the first inline one of the stretch.
		const sLONG anchored = inObject.GetAnchoredIndex();
		sLONG start = 0, end = 0;
		inObject.GetRange(start, end);
		const std::vector<VString>& pictures = document.GetAnchoredImages();
		// An anchored index past the end of the list gives an empty identifier, and so an empty
		// value, just like a stretch with no inline image.
		const VString id = anchored < 0 ? document.GetInlineImageIn(start, end) : size_t(anchored) < pictures.size() ? pictures[size_t(anchored)] : VString();
		return id.IsEmpty() ? VDocAttributeValue() : VDocAttributeValue(id);
	}
	if (inInfo.fLevel != kDocLevelCharacter)
		return OneValueOf(MapsOf<const VDocText, const VDocAttributeMap>(inObject, document, inInfo.fLevel), inInfo.fNumber, fallback);
	sLONG start = 0, end = 0;
	if (!CharacterStretchOf(inObject, start, end))
		return std::monostate();
	uLONG mixed = 0;
	const VDocCharacterStyle style = document.GetBody().GetStyleOfRange(start, end, mixed);
	// A set bit marks an attribute that varies over the stretch. It is tested before the value,
	// because an unset field would otherwise be reported as the default.
	if (mixed & StyleBitOf(inInfo.fNumber))
		return std::monostate();
	const VDocAttributeValue value = GetStyleValue(style, inInfo.fNumber);
	return std::holds_alternative<std::monostate>(value) ? fallback : value;
}

} // namespace

sLONG VQuillonDocumentObject::GetAttributeID(const VString& inName) const
{
	const sLONG number = FindDocAttributeNumber(inName);
	// Only the document object is redirected to the page width; the body element keeps the number
	// it asked for.
	return number == kDocAttrWidth && IsDocument() ? sLONG(kDocAttrPageWidth) : number;
}

bool VQuillonDocumentObject::IsRealAttribute(sLONG inNumber) const
{
	const VDocAttributeInfo* info = FindDocAttribute(inNumber);
	return info && (info->fKind == kDocKindReal || info->fKind == kDocKindNumbers);
}

sLONG VQuillonDocumentObject::GetAttributeValueKind(sLONG inNumber) const
{
	const VDocAttributeInfo* info = FindDocAttribute(inNumber);
	return info ? sLONG(info->fKind) : 0;
}

void VQuillonDocumentObject::PushAttributeError(sLONG inError, OsType inSignature, sLONG inNumber)
{
	// A number that is not known still pushes its error, with no name to show; SetAttributeValues
	// relies on this when the lookup itself has failed.
	const VDocAttributeInfo* info = FindDocAttribute(inNumber);
	(void)VQuillonComponent::PushError(inError, inSignature, "v", VString(info ? info->fName : ""));
}

bool VQuillonDocumentObject::SetAttributeValues(const std::vector<sLONG>& inNumbers, const std::vector<VJSONValue>& inValues, sLONG)
{
	VDocText& document = *fDocument;
	std::vector<VDocAttributeValue> values(inNumbers.size());
	// All values are converted before any attribute is written, so a misfit late in the list does
	// not leave the earlier attributes applied.
	for (size_t i = 0; i < inNumbers.size(); ++i) {
		const VDocAttributeInfo* info = FindDocAttribute(inNumbers[i]);
		// The order of the tests matters: a number without a value is caught before inValues is
		// indexed. An attribute of the object level can be read but not set.
		if (!info || i >= inValues.size() || info->fLevel == kDocLevelObject || !ReadValue(*info, inValues[i], document, values[i])) {
			PushAttributeError(kQuillonErrorAttributeKind, kComponentQuillon, inNumbers[i]);
			return false;
		}
	}
	// Character attributes are gathered into one style and applied together after the loop, so the
	// body is copied and set back once. When a number comes twice, the later value wins.
	VDocCharacterStyle style;
	uLONG mask = 0;
	for (size_t i = 0; i < inNumbers.size(); ++i) {
		// The first loop has found each of these numbers, so the pointer is not null.
		const VDocAttributeInfo& info = *FindDocAttribute(inNumbers[i]);
		if (info.fLevel == kDocLevelCharacter) {
			SetStyleValue(style, info.fNumber, values[i]);
			// The mask tells an attribute to be changed from one not mentioned, which an unset
			// field in the style could not do.
			mask |= StyleBitOf(info.fNumber);
			continue;
		}
		// An anchored picture's image is replaced in the document's list, where StoredValueOf
		// reads it. std::get throws on anything but a text, which the identifier stored by
		// ReadValue is.
		if ((info.fNumber == kDocAttrImage || info.fNumber == kDocAttrImageURL) && GetAnchoredIndex() >= 0 && size_t(GetAnchoredIndex()) < document.GetAnchoredImages().size()) {
			document.SetAnchoredImage(size_t(GetAnchoredIndex()), std::get<VString>(values[i]));
			continue;
		}
		// A level the object does not carry gives no map: the attribute is passed over and the
		// call still returns true.
		for (VDocAttributeMap* map : MapsOf<VDocText, VDocAttributeMap>(*this, document, info.fLevel))
			(*map)[info.fNumber] = values[i];
	}
	sLONG start = 0, end = 0;
	if (mask != 0 && CharacterStretchOf(*this, start, end)) {
		VSpanTextContent body = document.GetBody();
		body.ApplyStyle(start, end, style, mask);
		document.SetBody(body);
	}
	return true;
}

bool VQuillonDocumentObject::GetAttributeValues(const std::vector<sLONG>& inNumbers, const std::vector<sLONG>& inExpectedKinds, std::vector<VJSONValue>& outValues) const
{
	// Every slot exists from the start, so after a false return the values not reached are
	// undefined ones.
	outValues.assign(inNumbers.size(), VJSONValue());
	const VDocText& document = *fDocument;
	for (size_t i = 0; i < inNumbers.size(); ++i) {
		const VDocAttributeInfo* info = FindDocAttribute(inNumbers[i]);
		if (!info)
			return false;
		// An attribute of this level answers with the whole document as an object, even when asked
		// of something in a header or footer.
		if (info->fLevel == kDocLevelObject) {
			VRefPtr<VQuillonDocumentObject> whole(NewWholeDocument(), false);
			VRefPtr<VJSONObject> object(whole->NewJSONObject(), false);
			outValues[i] = VJSONValue(object.Get());
			continue;
		}
		const VDocAttributeValue value = StoredValueOf(*this, *info);
		const VString* address = std::get_if<VString>(&value);
		// A missing expected kind counts as 0, for which a picture attribute reads as the
		// identifier stored for it.
		const sLONG expected = i < inExpectedKinds.size() ? inExpectedKinds[i] : 0;
		if (address && (info->fKind == kDocKindPicture || info->fKind == kDocKindPictureURL) && (expected == 6 || expected == 1)) {
			// The image may be null here; the two functions below then give an empty picture or
			// the transparent pixel.
			const VDocImage* image = document.GetImage(*address);
			outValues[i] = expected == 6 ? PictureObjectOf(image) : VJSONValue(DataURIOf(image));
			continue;
		}
		outValues[i] = WriteValue(value);
	}
	return true;
}

bool VQuillonDocumentObject::QueryAttribute(sLONG inNumber) const
{
	const VDocAttributeInfo* info = FindDocAttribute(inNumber);
	// An attribute of the object level counts as set, an unknown number as not set.
	if (!info || info->fLevel == kDocLevelObject)
		return info != nullptr;
	const VDocAttributeValue value = StoredValueOf(*this, *info);
	// A boolean answers with its own value and is not compared with its default, so one that is
	// true by default counts as set. A stretch with both values is empty and ends in false below.
	if (const bool* flag = std::get_if<bool>(&value))
		return *flag;
	return !std::holds_alternative<std::monostate>(value) && !(value == GetDocAttributeDefault(*info));
}

void VQuillonDocumentObject::ResetAttributes(const std::vector<sLONG>& inNumbers)
{
	VDocText& document = *fDocument;
	uLONG mask = 0;
	for (const sLONG number : inNumbers) {
		const VDocAttributeInfo* info = FindDocAttribute(number);
		// Unknown numbers and those of the object level are passed over without an error, and the
		// rest of the list is still reset.
		if (!info || info->fLevel == kDocLevelObject)
			continue;
		if (info->fLevel == kDocLevelCharacter) {
			mask |= StyleBitOf(info->fNumber);
			continue;
		}
		// The entry is removed rather than overwritten with the default; OneValueOf supplies the
		// default for a map without one.
		for (VDocAttributeMap* map : MapsOf<VDocText, VDocAttributeMap>(*this, document, info->fLevel))
			map->erase(info->fNumber);
	}
	sLONG start = 0, end = 0;
	if (mask != 0 && CharacterStretchOf(*this, start, end)) {
		VSpanTextContent body = document.GetBody();
		// An empty style with a mask unsets the masked attributes and leaves the others: with only
		// the bold bit, font and colour stay.
		body.ApplyStyle(start, end, VDocCharacterStyle(), mask);
		document.SetBody(body);
	}
}
