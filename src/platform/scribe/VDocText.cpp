/*
 * Keeps an editable document: a styled body with tables marked by control characters, bookmarks,
 * images, attributes by paragraph and section, and page parts that are documents themselves. An
 * edit runs in a fixed order: the body changes, bookmarks move, tables are mended, and then the
 * block attributes follow from the old text to the new. Public positions are uniform ones, which
 * may differ from character positions where references stand, so the methods convert before they
 * look at characters. WriteKvq and ReadKvq turn the whole into JSON and back, and reading refuses
 * the whole document at the first part that does not fit.
 */
#include "platform/scribe/VDocText.h"

#include "platform/base/VErrorContext.h"
#include "platform/base/VJSONArray.h"
#include "platform/base/VJSONImporter.h"
#include "platform/base/VJSONObject.h"

#include <algorithm>
#include <tuple>
#include <atomic>
#include <cmath>
#include <cstdio>

using namespace ulmo;

namespace {

constexpr char16_t kParagraphEnd = u'\r';

// --- Writing

void AppendJSONString(std::string& ioOut, std::string_view inUTF8)
{
	ioOut += '"';
	for (const char c : inUTF8) {
		const auto byte = static_cast<unsigned char>(c);
		if (c == '"' || c == '\\') {
			ioOut += '\\';
			ioOut += c;
		} else if (byte < 0x20) {
			char escaped[8];
			std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
			ioOut += escaped;
		} else {
			ioOut += c;
		}
	}
	ioOut += '"';
}

// Begins with a comma, so the object must already have a member. The name is not escaped and has
// to be plain text.
void AppendMember(std::string& ioOut, const char* inName)
{
	ioOut += ",\"";
	ioOut += inName;
	ioOut += "\":";
}

void AppendNumber(std::string& ioOut, double inValue)
{
	char text[32];
	// Fifteen digits keep short decimals short: 0.1 is written as 0.1, and 12 without a decimal
	// point.
	std::snprintf(text, sizeof text, "%.15g", inValue);
	ioOut += text;
}

// The text comes first, which lets all later members begin with a comma. Attributes that are not
// set are left out, so that reading gives back an unset attribute and not a false one. The names
// must match those ReadRun asks for.
void AppendRun(std::string& ioOut, std::u16string_view inText, const VDocCharacterStyle& inStyle)
{
	ioOut += "{\"text\":";
	AppendJSONString(ioOut, VString(inText).ToUTF8());
	if (inStyle.fFontName) {
		AppendMember(ioOut, "font");
		AppendJSONString(ioOut, inStyle.fFontName->ToUTF8());
	}
	if (inStyle.fFontSize) {
		AppendMember(ioOut, "size");
		AppendNumber(ioOut, *inStyle.fFontSize);
	}
	const std::pair<const char*, const std::optional<bool>*> faces[] = {
		{ "bold", &inStyle.fBold }, { "italic", &inStyle.fItalic }, { "underline", &inStyle.fUnderline }, { "strikeout", &inStyle.fStrikeout }
	};
	// One star asks whether the attribute is set, two give its value: a face set to false is still
	// written.
	for (const auto& [name, face] : faces)
		if (*face) {
			AppendMember(ioOut, name);
			ioOut += **face ? "true" : "false";
		}
	const std::pair<const char*, const std::optional<VColor>*> colors[] = { { "color", &inStyle.fColor }, { "background", &inStyle.fBackColor } };
	for (const auto& [name, color] : colors)
		if (*color) {
			AppendMember(ioOut, name);
			AppendJSONString(ioOut, (*color)->ToText());
		}
	if (inStyle.fSpanRef) {
		AppendMember(ioOut, "ref");
		ioOut += "{\"kind\":" + std::to_string(int(inStyle.fSpanRef->GetKind())) + ",\"source\":";
		AppendJSONString(ioOut, inStyle.fSpanRef->GetReference().ToUTF8());
		ioOut += '}';
	}
	ioOut += '}';
}

void AppendAttributeValue(std::string& ioOut, const VDocAttributeValue& inValue)
{
	if (const double* number = std::get_if<double>(&inValue)) {
		AppendNumber(ioOut, *number);
	} else if (const bool* flag = std::get_if<bool>(&inValue)) {
		ioOut += *flag ? "true" : "false";
	} else if (const VString* text = std::get_if<VString>(&inValue)) {
		AppendJSONString(ioOut, text->ToUTF8());
	} else if (const auto* numbers = std::get_if<std::vector<double>>(&inValue)) {
		ioOut += '[';
		for (size_t i = 0; i < numbers->size(); ++i) {
			if (i > 0)
				ioOut += ',';
			AppendNumber(ioOut, (*numbers)[i]);
		}
		ioOut += ']';
	} else if (const auto* texts = std::get_if<std::vector<VString>>(&inValue)) {
		ioOut += '[';
		for (size_t i = 0; i < texts->size(); ++i) {
			if (i > 0)
				ioOut += ',';
			AppendJSONString(ioOut, (*texts)[i].ToUTF8());
		}
		ioOut += ']';
	} else {
		ioOut += "null";
	}
}

// ,"attributes":{"N":value,...} when there are any.
void AppendAttributes(std::string& ioOut, const VDocAttributeMap& inAttributes)
{
	if (inAttributes.empty())
		return;
	AppendMember(ioOut, "attributes");
	// The first entry writes the opening brace and the later ones a comma; the early return above
	// ensures there is a first entry.
	char separator = '{';
	for (const auto& [number, value] : inAttributes) {
		ioOut += separator;
		separator = ',';
		ioOut += '"' + std::to_string(number) + "\":";
		AppendAttributeValue(ioOut, value);
	}
	ioOut += '}';
}

// --- Reading

// A value of an attribute: a number, a boolean, a text, or a list all of numbers or all of
// texts; false for anything else.
bool ReadAttributeValue(const VJSONValue& inValue, VDocAttributeValue& outValue)
{
	if (inValue.IsNumber() && std::isfinite(inValue.GetNumber())) {
		outValue = inValue.GetNumber();
	} else if (inValue.IsBool()) {
		outValue = inValue.GetBool();
	} else if (inValue.IsString()) {
		outValue = inValue.GetString();
	} else if (const VJSONArray* list = inValue.GetArray()) {
		// Filling one list bars the other, so [1,"a"] is refused at its second item. An empty list
		// reads as an empty list of numbers.
		std::vector<double> numbers;
		std::vector<VString> texts;
		for (VSize i = 0; i < list->GetCount(); ++i) {
			const VJSONValue& item = (*list)[i];
			if (item.IsNumber() && std::isfinite(item.GetNumber()) && texts.empty())
				numbers.push_back(item.GetNumber());
			else if (item.IsString() && numbers.empty())
				texts.push_back(item.GetString());
			else
				return false;
		}
		if (texts.empty())
			outValue = std::move(numbers);
		else
			outValue = std::move(texts);
	} else {
		return false;
	}
	return true;
}

// The "attributes" member of an object, when there is one; false for names that are no
// attribute numbers or values that are no attribute values.
bool ReadAttributes(const VJSONObject& inObject, VDocAttributeMap& outAttributes)
{
	// An absent member is fine and leaves the map as it is. On a refusal the map may be partly
	// filled, which does no harm because the callers then give up the whole document.
	const VJSONValue member = inObject.GetProperty(VString("attributes"));
	if (member.IsUndefined())
		return true;
	const VJSONObject* attributes = member.GetObject();
	if (!attributes)
		return false;
	std::vector<VString> names;
	attributes->GetPropertyNames(names);
	for (const VString& name : names) {
		const std::string digits = name.ToUTF8();
		// At most three digits, so the conversion below can neither throw nor overflow.
		if (digits.empty() || digits.size() > 3 || digits.find_first_not_of("0123456789") != std::string::npos)
			return false;
		const int number = std::stoi(digits);
		// Comparing with the number written back refuses leading zeros: "07" gives 7, which is
		// written "7". Two different names can therefore not stand for one attribute.
		if (number < 1 || number > kDocAttributeCount || std::to_string(number) != digits)
			return false;
		if (!ReadAttributeValue(attributes->GetProperty(name), outAttributes[number]))
			return false;
	}
	return true;
}

// The deepest nesting of arrays and objects, strings skipped; stops counting past inLimit.
int MaxNesting(std::string_view inBytes, int inLimit)
{
	// A plain scan that needs no parser, so ReadKvq can refuse too deep a text before parsing it.
	// With a limit of 3 it stops at the fourth open bracket and returns 4.
	int depth = 0, deepest = 0;
	bool inString = false;
	for (size_t i = 0; i < inBytes.size() && deepest <= inLimit; ++i) {
		const char c = inBytes[i];
		if (inString) {
			// Steps over the escaped character, so that \" does not end the string.
			if (c == '\\')
				++i;
			else if (c == '"')
				inString = false;
		} else if (c == '"') {
			inString = true;
		} else if (c == '[' || c == '{') {
			deepest = std::max(deepest, ++depth);
		} else if (c == ']' || c == '}') {
			--depth;
		}
	}
	return deepest;
}

// A member of the object when of the kind asked; false when present and of another kind.
template <class T>
bool ReadOptional(const VJSONObject& inObject, const char* inName, bool (VJSONValue::*inIsKind)() const, T (VJSONValue::*inGet)() const, std::optional<T>& outValue)
{
	// An absent member leaves the value unset and counts as success; the caller sees the
	// difference only in the optional.
	const VJSONValue value = inObject.GetProperty(VString(inName));
	if (value.IsUndefined())
		return true;
	if (!(value.*inIsKind)())
		return false;
	outValue = (value.*inGet)();
	return true;
}

bool ReadOptionalBool(const VJSONObject& inObject, const char* inName, std::optional<bool>& outValue)
{
	return ReadOptional<bool>(inObject, inName, &VJSONValue::IsBool, &VJSONValue::GetBool, outValue);
}

bool ReadOptionalString(const VJSONObject& inObject, const char* inName, std::optional<VString>& outValue)
{
	return ReadOptional<VString>(inObject, inName, &VJSONValue::IsString, &VJSONValue::GetString, outValue);
}

bool ReadOptionalColor(const VJSONObject& inObject, const char* inName, std::optional<VColor>& outValue)
{
	// Colours are kept as text, so a member that is no string and a string that is no colour are
	// both refused.
	std::optional<VString> text;
	if (!ReadOptionalString(inObject, inName, text))
		return false;
	if (!text)
		return true;
	VColor color;
	if (!VColor::FromText(text->ToUTF8(), color))
		return false;
	outValue = color;
	return true;
}

// A run onto the paragraph; false for a run that is not one.
bool ReadRun(const VJSONValue& inRun, VDocParagraph& ioParagraph)
{
	const VJSONObject* run = inRun.GetObject();
	if (!run)
		return false;
	const VJSONValue text = run->GetProperty(VString("text"));
	if (!text.IsString())
		return false;
	VDocCharacterStyle style;
	if (!ReadOptionalString(*run, "font", style.fFontName) || !ReadOptionalBool(*run, "bold", style.fBold) || !ReadOptionalBool(*run, "italic", style.fItalic)
		|| !ReadOptionalBool(*run, "underline", style.fUnderline) || !ReadOptionalBool(*run, "strikeout", style.fStrikeout)
		|| !ReadOptionalColor(*run, "color", style.fColor) || !ReadOptionalColor(*run, "background", style.fBackColor))
		return false;
	const VJSONValue size = run->GetProperty(VString("size"));
	if (!size.IsUndefined()) {
		// Sizes must be above 0 and at most 1000 points.
		if (!size.IsNumber() || !std::isfinite(size.GetNumber()) || size.GetNumber() <= 0 || size.GetNumber() > 1000)
			return false;
		style.fFontSize = size.GetNumber();
	}
	VString shown = text.GetString();
	const VJSONValue ref = run->GetProperty(VString("ref"));
	if (!ref.IsUndefined()) {
		const VJSONObject* reference = ref.GetObject();
		if (!reference)
			return false;
		const VJSONValue kind = reference->GetProperty(VString("kind"));
		const VJSONValue source = reference->GetProperty(VString("source"));
		// The number must be whole and within the known kinds before it is cast to the
		// enumeration.
		if (!kind.IsNumber() || !source.IsString() || kind.GetNumber() < double(kSpanTextRef_Expression) || kind.GetNumber() > double(kSpanTextRef_Other) || kind.GetNumber() != std::floor(kind.GetNumber()))
			return false;
		// Built before the zero-width character is put in, so the reference keeps the empty value
		// and only the body gets the placeholder.
		style.fSpanRef = std::make_shared<const VSpanTextRef>(eSpanTextRef(kind.GetNumber()), source.GetString(), shown);
		// A reference showing nothing keeps a zero-width character to stand on.
		if (shown.IsEmpty())
			shown = VString(UniChar(u'\u200B'));
	} else if (shown.View().find(kParagraphEnd) != std::u16string_view::npos) {
		// Plain text may hold no paragraph end, because the paragraphs' array alone says where
		// paragraphs end. For a reference's value, ReadKvqObject finds this out by counting the
		// paragraphs.
		return false;
	}
	ioParagraph.AppendText(shown, style);
	// A plain run appended after one of the same style joins it; one of no style has no run.
	return true;
}

bool ReadBookmark(const VJSONValue& inBookmark, VDocText& ioDocument)
{
	const VJSONObject* bookmark = inBookmark.GetObject();
	if (!bookmark)
		return false;
	const VJSONValue name = bookmark->GetProperty(VString("name"));
	const VJSONValue start = bookmark->GetProperty(VString("start"));
	const VJSONValue end = bookmark->GetProperty(VString("end"));
	if (!name.IsString() || !start.IsNumber() || !end.IsNumber())
		return false;
	// Measured against the body, which must therefore be in place before bookmarks are read.
	const double length = ioDocument.GetLength();
	// Asks for 0 <= start <= end <= length, written so that a value which is not a number fails as
	// well.
	if (!(start.GetNumber() >= 0 && start.GetNumber() <= end.GetNumber() && end.GetNumber() <= length))
		return false;
	ioDocument.AddOrReplaceBookmark(name.GetString(), sLONG(start.GetNumber()), sLONG(end.GetNumber()));
	return true;
}

// The images of the list; false for one that is not an image (its data's base64 decodes
// into at most three quarters of its length, so no size is taken from the file).
bool ReadImages(const VJSONArray& inImages, std::map<std::u16string, VDocImage>& outImages)
{
	for (VSize i = 0; i < inImages.GetCount(); ++i) {
		const VJSONObject* image = inImages[i].GetObject();
		if (!image)
			return false;
		const VJSONValue id = image->GetProperty(VString("id"));
		const VJSONValue type = image->GetProperty(VString("type"));
		const VJSONValue alt = image->GetProperty(VString("alt"));
		const VJSONValue data = image->GetProperty(VString("data"));
		// The id must not be empty, and the type has to begin with "image/" and be at most 100
		// characters long. The alternative text may be empty but must be there.
		if (!id.IsString() || id.GetString().IsEmpty() || !type.IsString() || !type.GetString().View().starts_with(u"image/") || type.GetString().GetLength() > 100
			|| !alt.IsString() || !data.IsString())
			return false;
		std::vector<uBYTE> bytes;
		if (!data.GetString().DecodeBase64(bytes) || bytes.empty())
			return false;
		VDocImage read{ type.GetString().ToUTF8(), std::make_shared<const std::vector<uBYTE>>(std::move(bytes)), alt.GetString() };
		// A second image under the same id is refused, as references could not tell the two apart.
		if (!outImages.emplace(std::u16string(id.GetString().View()), std::move(read)).second)
			return false;
	}
	return true;
}

// ,"NAME":[{"index":N,"attributes":{...}},...] of the non-empty ones, when there are any.
template <class GetMap>
void AppendIndexedAttributes(std::string& ioOut, const char* inName, size_t inCount, GetMap inGet)
{
	// Also serves as the flag for whether anything was written. If only the third of three maps
	// holds something, the list has a single entry with index 2; if all are empty, not even the
	// name is written.
	char separator = '[';
	for (size_t i = 0; i < inCount; ++i) {
		if (inGet(i).empty())
			continue;
		if (separator == '[')
			AppendMember(ioOut, inName);
		ioOut += separator;
		separator = ',';
		ioOut += "{\"index\":" + std::to_string(i);
		AppendAttributes(ioOut, inGet(i));
		ioOut += '}';
	}
	if (separator == ',')
		ioOut += ']';
}

// A list of {"index":N,"attributes":{...}} with indexes below inCount, each once; absent is
// fine.
template <class GetMap>
bool ReadIndexedAttributes(const VJSONObject& inDocument, const char* inName, size_t inCount, GetMap inGet)
{
	const VJSONValue member = inDocument.GetProperty(VString(inName));
	if (member.IsUndefined())
		return true;
	const VJSONArray* list = member.GetArray();
	if (!list)
		return false;
	std::vector<bool> seen(inCount, false);
	for (VSize i = 0; i < list->GetCount(); ++i) {
		const VJSONObject* item = (*list)[i].GetObject();
		const VJSONValue index = item ? item->GetProperty(VString("index")) : VJSONValue();
		// The order of the tests matters: the index must be a whole number within range before it
		// is used to look into the list of those seen. An item that is no object gives an
		// undefined index and ends here too, before it is dereferenced below.
		if (!index.IsNumber() || !(index.GetNumber() >= 0 && index.GetNumber() < double(inCount)) || index.GetNumber() != std::floor(index.GetNumber()) || seen[size_t(index.GetNumber())])
			return false;
		seen[size_t(index.GetNumber())] = true;
		if (!ReadAttributes(*item, inGet(size_t(index.GetNumber()))))
			return false;
	}
	return true;
}

} // namespace

void VDocText::Clamp(sLONG& ioStart, sLONG& ioEnd) const
{
	fBody.ClampRange(ioStart, ioEnd);
}

VString VDocText::GetText(sLONG inStart, sLONG inEnd) const
{
	return GetPlainText(VSpanTextContent(fBody.Extract(inStart, inEnd)), kShowRefsValues);
}

VString VDocText::GetPlainText(const VSpanTextContent& inContent, uLONG inShowRefs)
{
	// A table's cells end with tabs, its rows with paragraph ends.
	std::u16string text(inContent.GetPlainText(inShowRefs).View());
	std::replace(text.begin(), text.end(), kDocCellEnd, u'\t');
	std::replace(text.begin(), text.end(), kDocRowEnd, kParagraphEnd);
	return VString(std::u16string_view(text));
}

namespace {

// The blocks of a text: the stretches between paragraph ends, each a table when it ends with
// a row end.
template <class Visit>
void VisitBlocks(std::u16string_view inText, Visit&& inVisit)
{
	// Goes one step past the last character, so the last stretch counts even when empty. With a CR
	// after "a", the blocks are 0 to 1 and 2 to 2; an empty text has one empty block.
	size_t start = 0;
	for (size_t at = 0; at <= inText.size(); ++at) {
		if (at == inText.size() || inText[at] == kParagraphEnd) {
			inVisit(start, at, at > start && inText[at - 1] == kDocRowEnd);
			start = at + 1;
		}
	}
}

} // namespace

// Ranges leave out the paragraph end itself, and blocks that are tables are passed over. The
// result is never empty, which GetParagraphsAround relies on.
std::vector<std::pair<sLONG, sLONG>> VDocText::GetParagraphRanges() const
{
	std::vector<std::pair<sLONG, sLONG>> ranges;
	VisitBlocks(fBody.GetParagraph().GetText().View(), [&](size_t inStart, size_t inEnd, bool inTable) {
		if (!inTable)
			ranges.emplace_back(fBody.CharPosToUniform(sLONG(inStart)), fBody.CharPosToUniform(sLONG(inEnd)));
	});
	// A text that is all tables still has its paragraph after the last one.
	if (ranges.empty())
		ranges.emplace_back(GetLength(), GetLength());
	return ranges;
}

std::vector<VDocTableInfo> VDocText::GetTables() const
{
	std::vector<VDocTableInfo> tables;
	const std::u16string_view text = fBody.GetParagraph().GetText().View();
	VisitBlocks(text, [&](size_t inStart, size_t inEnd, bool inTable) {
		if (!inTable)
			return;
		// Starts with one empty row, so that the first cell has a row to go into.
		VDocTableInfo table{ fBody.CharPosToUniform(sLONG(inStart)), fBody.CharPosToUniform(sLONG(inEnd)), { {} } };
		size_t cell = inStart;
		for (size_t at = inStart; at < inEnd; ++at) {
			if (text[at] != kDocCellEnd && text[at] != kDocRowEnd)
				continue;
			// A cell reaches up to its end mark without it; an empty cell has equal start and end.
			table.fRows.back().emplace_back(fBody.CharPosToUniform(sLONG(cell)), fBody.CharPosToUniform(sLONG(at)));
			cell = at + 1;
			// The next row is opened only if the table goes on, or its last row end would leave an
			// empty row behind.
			if (text[at] == kDocRowEnd && at + 1 < inEnd)
				table.fRows.emplace_back();
		}
		tables.push_back(std::move(table));
	});
	return tables;
}

// Gives one range from the start of the first paragraph met to the end of the last. With
// paragraphs 0 to 3 and 4 to 7, the range 3 to 5 takes in the paragraph end at 3 and meets both,
// while 0 to 4 stops before the second and meets only the first.
std::pair<sLONG, sLONG> VDocText::GetParagraphsAround(sLONG inStart, sLONG inEnd) const
{
	Clamp(inStart, inEnd);
	const std::vector<std::pair<sLONG, sLONG>> paragraphs = GetParagraphRanges();
	std::pair<sLONG, sLONG> around{ -1, -1 };
	for (const auto& [start, end] : paragraphs) {
		// A paragraph is met when the range overlaps it or, empty, stands in it.
		const bool met = inStart == inEnd ? (inStart >= start && inStart <= end) : (inStart <= end && inEnd > start);
		if (!met)
			continue;
		if (around.first < 0)
			around.first = start;
		around.second = end;
		if (inStart == inEnd)
			break;
	}
	// A range that lies wholly in a table meets no paragraph and gets the last one of the
	// document.
	return around.first < 0 ? paragraphs.back() : around;
}

namespace {

// A paragraph's references: each stretch of characters and what stands there.
std::vector<std::tuple<sLONG, sLONG, const VSpanTextRef*>> ReferenceStretches(const VDocParagraph& inParagraph)
{
	// A reference whose characters differ in style is spread over several runs; touching runs that
	// share the same object are joined into one stretch. The pointers belong to the paragraph and
	// hold only as long as its runs do.
	std::vector<std::tuple<sLONG, sLONG, const VSpanTextRef*>> stretches;
	for (const VDocStyleRun& run : inParagraph.GetRuns()) {
		if (!run.fStyle.fSpanRef)
			continue;
		if (!stretches.empty() && std::get<2>(stretches.back()) == run.fStyle.fSpanRef.get() && std::get<1>(stretches.back()) == run.fStart)
			std::get<1>(stretches.back()) = run.fEnd;
		else
			stretches.emplace_back(run.fStart, run.fEnd, run.fStyle.fSpanRef.get());
	}
	return stretches;
}

} // namespace

// Shortens the ends two texts share so that neither reaches past a reference that differs between
// them. Equal characters are not enough, since a reference and plain text of the same look may
// take different numbers of positions. Stretches are compared in pairs, first from the start and
// then from the end.
void VDocText::LimitSharedEndsByReferences(const VDocParagraph& inBefore, const VDocParagraph& inAfter, size_t& ioPrefix, size_t& ioSuffix)
{
	const auto before = ReferenceStretches(inBefore), after = ReferenceStretches(inAfter);
	// The same object or an equal one: a copied reference counts as unchanged.
	const auto same = [](const VSpanTextRef* inA, const VSpanTextRef* inB) { return inA == inB || (inA && inB && *inA == *inB); };
	// From the start: the first stretch that is not the same in both.
	for (size_t i = 0; i < std::max(before.size(), after.size()); ++i) {
		if (i < before.size() && i < after.size() && std::get<0>(before[i]) == std::get<0>(after[i]) && std::get<1>(before[i]) == std::get<1>(after[i]) && same(std::get<2>(before[i]), std::get<2>(after[i])))
			continue;
		// The earlier start of the two stretches that differ; where one text has no more
		// stretches, its length stands in.
		const sLONG at = std::min(i < before.size() ? std::get<0>(before[i]) : inBefore.GetLength(), i < after.size() ? std::get<0>(after[i]) : inAfter.GetLength());
		ioPrefix = std::min(ioPrefix, size_t(std::max(sLONG(0), at)));
		break;
	}
	// The end shared by the characters after that start (more of it when the start went back).
	const std::u16string_view was = inBefore.GetText().View(), is = inAfter.GetText().View();
	ioSuffix = 0;
	// Stops at the prefix in both texts, so the two ends cannot overlap. From "abc" to "abXbc" the
	// prefix is 2, which leaves one character for the suffix, and the change is the inserted "Xb".
	while (ioSuffix < was.size() - ioPrefix && ioSuffix < is.size() - ioPrefix && was[was.size() - 1 - ioSuffix] == is[is.size() - 1 - ioSuffix])
		++ioSuffix;
	// From the end, in positions counted back from each text's end.
	const sLONG beforeLength = inBefore.GetLength(), afterLength = inAfter.GetLength();
	for (size_t i = 0; i < before.size() || i < after.size(); ++i) {
		const auto* b = i < before.size() ? &before[before.size() - 1 - i] : nullptr;
		const auto* a = i < after.size() ? &after[after.size() - 1 - i] : nullptr;
		if (b && a && beforeLength - std::get<1>(*b) == afterLength - std::get<1>(*a) && beforeLength - std::get<0>(*b) == afterLength - std::get<0>(*a) && same(std::get<2>(*b), std::get<2>(*a)))
			continue;
		// Distances from the end make texts of different length comparable: a stretch 4 to 6 in a
		// text of 10 ends 4 before the end, so at most 4 characters stay shared.
		const sLONG back = std::min(b ? beforeLength - std::get<1>(*b) : beforeLength, a ? afterLength - std::get<1>(*a) : afterLength);
		ioSuffix = std::min(ioSuffix, size_t(std::max(sLONG(0), back)));
		break;
	}
}

// Takes positions as they were before the change. If 4 to 8 is replaced by 2 positions, 10 becomes
// 8, 7 is drawn back to 6, and 5 and 3 stay. Text inserted at a bookmark's start pushes the
// bookmark on; text inserted at its end makes it longer.
void VDocText::MoveBookmarks(sLONG inStart, sLONG inEnd, sLONG inInserted)
{
	const sLONG delta = inInserted - (inEnd - inStart);
	auto move = [&](sLONG inPosition) {
		if (inPosition >= inEnd)
			return inPosition + delta;
		return std::min(inPosition, inStart + inInserted);
	};
	for (auto& [name, range] : fBookmarks) {
		range.first = move(range.first);
		// Keeps the end from falling before the start.
		range.second = std::max(range.first, move(range.second));
	}
}

void VDocText::Touch()
{
	// One counter for all documents, so a later change has the higher stamp whichever document it
	// was made in. It is atomic so that documents on different threads do not draw the same stamp.
	static std::atomic<uint64_t> sStamps{ 0 };
	fRevision = ++sStamps;
}

uint64_t VDocText::GetRevision() const
{
	// The highest stamp of the document and its page parts. An edit made directly in a part thus
	// shows in the owner, although the owner was not touched.
	uint64_t revision = fRevision;
	for (const auto& [key, part] : fPageParts.fParts)
		revision = std::max(revision, part->GetRevision());
	return revision;
}

sLONG VDocText::ReplaceText(sLONG inStart, sLONG inEnd, const VString& inText)
{
	VDocParagraph content;
	content.SetText(inText);
	// Passing false hands only the characters on, and the body settles their style.
	return Replace(inStart, inEnd, content, false);
}

sLONG VDocText::ReplaceWithContent(sLONG inStart, sLONG inEnd, const VDocParagraph& inContent)
{
	return Replace(inStart, inEnd, inContent, true);
}

// Shared by the edits of text and of styled content. Returns the number of positions put in,
// counting a paragraph end added before the content and the marks MendTables adds, so the caller
// can work out where the new text ends.
sLONG VDocText::Replace(sLONG inStart, sLONG inEnd, const VDocParagraph& inContent, bool inStyled)
{
	Touch();
	Clamp(inStart, inEnd);
	const sLONG before = GetLength();
	// A copy, because FollowText needs the old text after the body has changed.
	const std::u16string textBefore(fBody.GetParagraph().GetText().View());
	// Text put right after a table's last row end begins a paragraph of its own.
	const std::u16string_view body = fBody.GetParagraph().GetText().View();
	const sLONG charStart = fBody.UniformToCharPos(inStart);
	// True just behind a table's last row end, where new text would otherwise join the table's
	// block. Content that itself begins with a paragraph end needs no help.
	const bool tableEnds = charStart > 0 && body[size_t(charStart) - 1] == kDocRowEnd && (size_t(charStart) == body.size() || body[size_t(charStart)] == kParagraphEnd);
	const bool afterTable = tableEnds && inContent.GetLength() > 0 && !inContent.GetText().View().starts_with(kParagraphEnd);
	if (afterTable)
		fBody.ReplaceWithText(inStart, inStart, VString(UniChar(kParagraphEnd)));
	// Both ends move on by the paragraph end just put in.
	const sLONG at = afterTable ? inStart + 1 : inStart, end = afterTable ? inEnd + 1 : inEnd;
	if (inStyled)
		fBody.ReplaceWithContent(at, end, inContent);
	else
		fBody.ReplaceWithText(at, end, inContent.GetText());
	// Taken from the lengths, so references count as the body counts them: if 3 positions are
	// replaced and the text grows by 2, then 5 were inserted.
	const sLONG inserted = GetLength() - before + (inEnd - inStart);
	MoveBookmarks(inStart, inEnd, inserted);
	// Comes after the bookmarks have moved, because a mend moves them again from the positions
	// they have by then.
	const sLONG mended = MendTables();
	FollowText(textBefore);
	return inserted + mended;
}

sLONG VDocText::InsertTable(sLONG inStart, sLONG inEnd, sLONG inRows, sLONG inColumns)
{
	Touch();
	Clamp(inStart, inEnd);
	// No rows or no columns: the text stays as it is, and 0 positions are reported.
	if (inRows < 1 || inColumns < 1)
		return 0;
	std::u16string text;
	const std::u16string_view body = fBody.GetParagraph().GetText().View();
	const sLONG charStart = fBody.UniformToCharPos(inStart), charEnd = fBody.UniformToCharPos(inEnd);
	// A paragraph of its own: ended before unless at a paragraph's start, and after unless the
	// range ends one.
	if (charStart > 0 && body[size_t(charStart) - 1] != kParagraphEnd)
		text += kParagraphEnd;
	// The cells start empty, so a table is only its marks: two rows of two columns are cell end,
	// row end, cell end, row end.
	for (sLONG row = 0; row < inRows; ++row)
		for (sLONG column = 0; column < inColumns; ++column)
			text += column + 1 == inColumns ? kDocRowEnd : kDocCellEnd;
	// A paragraph always follows a table, so that text put after it is no cell's.
	if (size_t(charEnd) >= body.size() || body[size_t(charEnd)] != kParagraphEnd)
		text += kParagraphEnd;
	VDocParagraph table;
	table.SetText(VString(std::u16string_view(text)));
	// Goes the common way of an edit, which also moves bookmarks and lets the attributes follow.
	return ReplaceWithContent(inStart, inEnd, table);
}

// The table is given by its place among those GetTables finds; false when there is no such table
// or no cell is given.
bool VDocText::AppendTableRow(size_t inTable, const std::vector<VDocParagraph>& inCells)
{
	Touch();
	const std::vector<VDocTableInfo> tables = GetTables();
	if (inTable >= tables.size() || inCells.empty())
		return false;
	VSpanTextContent row;
	for (size_t i = 0; i < inCells.size(); ++i) {
		VDocParagraph cell = inCells[i];
		// A cell keeps one paragraph: its paragraph ends become line separators.
		std::u16string text(cell.GetText().View());
		std::replace(text.begin(), text.end(), kParagraphEnd, u'\u2028');
		// Fetched first, because SetText replaces the runs as well. They still fit afterwards,
		// since one character was exchanged for one and no position moved.
		const std::vector<VDocStyleRun> runs = cell.GetRuns();
		cell.SetText(VString(std::u16string_view(text)));
		cell.SetRuns(runs);
		// Put at the row's end each time, so the cells line up in order, each followed by its
		// mark.
		row.ReplaceWithContent(row.GetLength(), row.GetLength(), cell);
		row.ReplaceWithText(row.GetLength(), row.GetLength(), VString(UniChar(i + 1 == inCells.size() ? kDocRowEnd : kDocCellEnd)));
	}
	// After the last row end, before the paragraph end that follows the table: the old last
	// row end now ends a row inside it.
	const sLONG end = tables[inTable].fEnd;
	const std::u16string textBefore(fBody.GetParagraph().GetText().View());
	// The new row brings its own row end, so the table stays whole and MendTables is not needed.
	fBody.ReplaceWithContent(end, end, row.GetParagraph());
	FollowText(textBefore);
	// A bookmark standing right at the table's end moves behind the new row.
	MoveBookmarks(end, end, row.GetLength());
	return true;
}

VDocParagraph VDocText::CreateFragment(sLONG inStart, sLONG inEnd) const
{
	return fBody.Extract(inStart, inEnd);
}

// Replaces the body and drops what hung on the old one; only the page parts stay. Images are
// dropped too, so CopyImagesFor has to come after this call and not before.
void VDocText::SetContent(const VDocParagraph& inContent)
{
	Touch();
	fBody = VSpanTextContent(inContent);
	fBookmarks.clear();
	fImages.clear();
	fAnchored.clear();
	fAnchoredAttributes.clear();
	fParagraphAttributes.Reset(fBody.GetParagraph().GetText().View());
	fSectionAttributes.Reset(fBody.GetParagraph().GetText().View());
	fDocumentAttributes.clear();
}

// Puts back the marks that an edit may have broken, and returns how many positions were added.
// Only one mend is made per walk, because it shifts the positions the walk was using; the walks
// repeat until one finds nothing to do.
sLONG VDocText::MendTables()
{
	sLONG added = 0;
	for (bool again = true; again;) {
		again = false;
		// A copy: a mend replaces the text the walk reads.
		const std::u16string copy(fBody.GetParagraph().GetText().View());
		const std::u16string_view text = copy;
		VisitBlocks(text, [&](size_t inStart, size_t inEnd, bool inTable) {
			// After a mend the rest of this walk is passed over, as its positions are out of date.
			if (inTable || again)
				return;
			const std::u16string_view block = text.substr(inStart, inEnd - inStart);
			// The last mark in a block that does not end with a row end tells which of the two is
			// missing.
			const size_t last = block.find_last_of(u"\x1E\x1F");
			if (last == std::u16string_view::npos)
				return;
			// A row end followed by text: the text is a paragraph after the table. A cell end
			// last: what follows it is the last cell of the last row.
			const bool rowEnds = block[last] == kDocRowEnd;
			// Behind the row end when text follows it, else at the block's end. Text "b" right
			// after a row end is thus cut off into a paragraph, while "b" after a cell end gets a
			// row end and becomes the last cell.
			const sLONG at = fBody.CharPosToUniform(sLONG(rowEnds ? inStart + last + 1 : inEnd));
			fBody.ReplaceWithText(at, at, VString(UniChar(rowEnds ? kParagraphEnd : kDocRowEnd)));
			MoveBookmarks(at, at, 1);
			++added;
			again = true;
		});
		// A paragraph always follows a table.
		const std::u16string_view mended = fBody.GetParagraph().GetText().View();
		if (!again && !mended.empty() && mended.back() == kDocRowEnd) {
			// Added at the very end, so bookmarks keep their positions.
			fBody.ReplaceWithText(GetLength(), GetLength(), VString(UniChar(kParagraphEnd)));
			++added;
		}
	}
	return added;
}

// Compares characters, as the runs do, and returns the first image that overlaps the range, or an
// empty text when there is none.
VString VDocText::GetInlineImageIn(sLONG inStart, sLONG inEnd) const
{
	Clamp(inStart, inEnd);
	const sLONG from = fBody.UniformToCharPos(inStart), to = fBody.UniformToCharPos(inEnd);
	for (const VDocStyleRun& run : fBody.GetParagraph().GetRuns())
		if (run.fEnd > from && run.fStart < to && run.fStyle.fSpanRef && run.fStyle.fSpanRef->GetKind() == kSpanTextRef_Image)
			return run.fStyle.fSpanRef->GetReference();
	return VString();
}

// Must run after each change of the body with the text from before it; otherwise the attributes
// would stay with the old count and order of blocks. Replace calls it once for the edit and its
// mends together.
void VDocText::FollowText(std::u16string_view inBefore)
{
	const std::u16string_view after = fBody.GetParagraph().GetText().View();
	fParagraphAttributes.Follow(inBefore, after);
	fSectionAttributes.Follow(inBefore, after);
}

std::pair<size_t, size_t> VDocText::GetBlocksOf(const VDocBlockAttributes& inBlocks, sLONG inStart, sLONG inEnd) const
{
	Clamp(inStart, inEnd);
	// Blocks are counted in characters, so the uniform positions are converted first.
	return inBlocks.GetBlocksOf(fBody.GetParagraph().GetText().View(), size_t(fBody.UniformToCharPos(inStart)), size_t(fBody.UniformToCharPos(inEnd)));
}

// Takes a whole new body but treats it as an edit of the stretch that differs, so bookmarks and
// attributes outside it survive. From "hello world" to "hello big world" the shared ends are 6 and
// 5, and it counts as 4 positions inserted at 6.
void VDocText::SetBody(const VSpanTextContent& inBody)
{
	Touch();
	// The stretch that changed lies between what the two texts share at their ends.
	const std::u16string_view before = fBody.GetParagraph().GetText().View();
	const std::u16string_view after = inBody.GetParagraph().GetText().View();
	size_t prefix = 0, suffix = 0;
	GetSharedEnds(before, after, prefix, suffix);
	// The same characters may count otherwise (a reference's value made plain text): what the
	// two share ends where their references differ.
	LimitSharedEndsByReferences(fBody.GetParagraph(), inBody.GetParagraph(), prefix, suffix);
	// Each position is converted by the body it belongs to: start and end by the old one, the end
	// of the inserted stretch by the new one.
	const sLONG start = fBody.CharPosToUniform(sLONG(prefix));
	const sLONG end = fBody.CharPosToUniform(sLONG(before.size() - suffix));
	const sLONG inserted = inBody.CharPosToUniform(sLONG(after.size() - suffix)) - start;
	// Copied before the body is assigned, since the view looks into the old one.
	const std::u16string textBefore(before);
	fBody = inBody;
	MoveBookmarks(start, end, std::max(inserted, sLONG(0)));
	MendTables();
	FollowText(textBefore);
}

// Names an image by its content, so the same type and bytes get the same id and are stored once.
// The alternative text is not part of the id: when the image is already there, the first one stays
// with its own text.
VString VDocText::AddImage(const VDocImage& inImage)
{
	// FNV-1a of the type and bytes.
	uint64_t hash = 1469598103934665603ull;
	auto mix = [&](uBYTE inByte) { hash = (hash ^ inByte) * 1099511628211ull; };
	for (const char c : inImage.fMIMEType)
		mix(uBYTE(c));
	// A zero between type and bytes, so that moving a character from one to the other changes the
	// hash.
	mix(0);
	for (const uBYTE byte : *inImage.fBytes)
		mix(byte);
	char id[32];
	std::snprintf(id, sizeof id, "image-%016llx", static_cast<unsigned long long>(hash));
	const VString name(id);
	fImages.emplace(std::u16string(name.View()), inImage);
	return name;
}

// The pointer leads into the document's own map and holds only as long as the image stays there.
const VDocImage* VDocText::GetImage(const VString& inID) const
{
	const auto found = fImages.find(std::u16string(inID.View()));
	return found == fImages.end() ? nullptr : &found->second;
}

void VDocText::AddAnchoredImage(const VDocImage& inImage)
{
	Touch();
	// The list of ids and that of attributes go in step: entry i of one belongs to entry i of the
	// other. An image added twice has two entries but is stored once.
	fAnchored.push_back(AddImage(inImage));
	fAnchoredAttributes.emplace_back();
}

// Brings the pictures a content refers to from the document it came from, under the same ids. An
// id already held keeps its image, and one the source lacks is passed over.
void VDocText::CopyImagesFor(const VDocParagraph& inContent, const VDocText& inSource)
{
	for (const VDocStyleRun& run : inContent.GetRuns())
		if (run.fStyle.fSpanRef && run.fStyle.fSpanRef->GetKind() == kSpanTextRef_Image)
			if (const VDocImage* image = inSource.GetImage(run.fStyle.fSpanRef->GetReference()))
				fImages.emplace(std::u16string(run.fStyle.fSpanRef->GetReference().View()), *image);
}

void VDocText::AddOrReplaceBookmark(const VString& inName, sLONG inStart, sLONG inEnd)
{
	// Cut to the text, so a stored range lies within the document.
	Clamp(inStart, inEnd);
	fBookmarks[std::u16string(inName.View())] = { inStart, inEnd };
}

// The two results are set only when the bookmark exists.
bool VDocText::GetBookmarkRange(const VString& inName, sLONG& outStart, sLONG& outEnd) const
{
	const auto found = fBookmarks.find(std::u16string(inName.View()));
	if (found == fBookmarks.end())
		return false;
	outStart = found->second.first;
	outEnd = found->second.second;
	return true;
}

std::vector<VString> VDocText::GetBookmarkNames() const
{
	std::vector<VString> names;
	for (const auto& [name, range] : fBookmarks)
		names.emplace_back(std::u16string_view(name));
	return names;
}

bool VDocText::RemoveBookmark(const VString& inName)
{
	return fBookmarks.erase(std::u16string(inName.View())) > 0;
}

VDocPageParts::VDocPageParts(const VDocPageParts& inOther)
{
	*this = inOther;
}

// Copies the documents themselves and not just the pointers, so editing a header in a copied
// document leaves the original alone.
VDocPageParts& VDocPageParts::operator=(const VDocPageParts& inOther)
{
	// Without this, assigning to itself would clear the parts before they were copied.
	if (this == &inOther)
		return *this;
	fParts.clear();
	for (const auto& [key, part] : inOther.fParts)
		fParts.emplace(key, std::make_shared<VDocText>(*part));
	return *this;
}

std::shared_ptr<VDocText> VDocText::GetPagePart(const VDocPagePartKey& inKey) const
{
	const auto found = fPageParts.fParts.find(inKey);
	return found == fPageParts.fParts.end() ? nullptr : found->second;
}

// Returns the part that is there or makes an empty one. Null for a key out of range, and for a
// document that is itself a page part, as parts do not nest.
std::shared_ptr<VDocText> VDocText::MakePagePart(const VDocPagePartKey& inKey)
{
	if (fIsPagePart || inKey.fSection > kDocMaxPagePartSection || inKey.fSubsection < 0 || inKey.fSubsection >= kDocPagePartSubsections)
		return nullptr;
	// This makes the entry when it is missing, and the lines below fill it at once, so no empty
	// pointer stays in the map.
	std::shared_ptr<VDocText>& part = fPageParts.fParts[inKey];
	if (!part) {
		Touch();
		part = std::make_shared<VDocText>();
		part->fIsPagePart = true;
	}
	return part;
}

// For a document read anew while others still hold its former parts: the new content is moved into
// the former object, which then takes its place in the map. Holders of the old pointer thus see
// the new content.
void VDocText::KeepPagePartObjects(const std::map<VDocPagePartKey, std::shared_ptr<VDocText>>& inPrevious)
{
	for (auto& [key, part] : fPageParts.fParts) {
		const auto previous = inPrevious.find(key);
		if (previous == inPrevious.end() || !previous->second || previous->second == part)
			continue;
		*previous->second = std::move(*part);
		// A new stamp, because the moved content brought its own along.
		previous->second->Touch();
		part = previous->second;
	}
}

// Tries the first page's part (1), then the one for even (2) or odd (3) page numbers, then the
// common one (0); -1 means nothing is shown. A special part counts only when its flag is set and
// the part exists. A first page without a part 1 therefore goes on to the next choices.
int VDocText::GetShownSubsection(bool inFooter, size_t inSection, bool inFirstOfSection, bool inEvenNumber) const
{
	// A section past the last takes the last one's attributes, while its parts are still looked up
	// under its own number.
	const VDocAttributeMap& section = fSectionAttributes.Get(std::min(inSection, fSectionAttributes.GetCount() - 1));
	auto flag = [&](int inNumber) {
		const auto found = section.find(inNumber);
		return found != section.end() && std::holds_alternative<bool>(found->second) && std::get<bool>(found->second);
	};
	auto has = [&](int inSubsection) { return fPageParts.fParts.count({ inFooter, inSection, inSubsection }) > 0; };
	if (inFirstOfSection && flag(kDocAttrDifferentFirstPage) && has(1))
		return 1;
	if (flag(kDocAttrDifferentLeftRight) && has(inEvenNumber ? 2 : 3))
		return inEvenNumber ? 2 : 3;
	return has(0) ? 0 : -1;
}

// Writes the document as one line of JSON. The body is walked run by run, with the gaps between
// runs written as unstyled text. Page parts are written by the same method, as documents inside
// the document.
std::string VDocText::WriteKvq() const
{
	const VDocParagraph& body = fBody.GetParagraph();
	const std::u16string_view text = body.GetText().View();
	std::string out = "{\"format\":\"kvq\",\"version\":1,\"paragraphs\":[{\"runs\":[";
	bool firstRun = true;
	auto appendRun = [&](std::u16string_view inText, const VDocCharacterStyle& inStyle) {
		if (!firstRun)
			out += ',';
		firstRun = false;
		AppendRun(out, inText, inStyle);
	};
	// Text is cut at the paragraph ends, which the paragraphs' array stands for.
	size_t paragraph = 0;
	auto endParagraph = [&]() {
		out += ']';
		if (paragraph < fParagraphAttributes.GetCount())
			AppendAttributes(out, fParagraphAttributes.Get(paragraph));
		++paragraph;
		out += '}';
	};
	// Writes a stretch that may run over several paragraphs. For "ab", a paragraph end and "cd" it
	// writes the run "ab", closes the paragraph, opens the next and writes "cd" in the same style.
	// Empty pieces make no run.
	auto appendPiece = [&](size_t inFrom, size_t inTo, const VDocCharacterStyle& inStyle) {
		while (true) {
			const size_t end = std::min(inTo, text.find(kParagraphEnd, inFrom));
			if (end > inFrom)
				appendRun(text.substr(inFrom, end - inFrom), inStyle);
			if (end >= inTo)
				return;
			endParagraph();
			out += ",{\"runs\":[";
			firstRun = true;
			inFrom = end + 1;
		}
	};
	size_t at = 0;
	// The reference of the run before, so that the further pieces of a split reference are
	// recognised and passed over.
	std::shared_ptr<const VSpanTextRef> lastRef;
	for (const VDocStyleRun& run : body.GetRuns()) {
		appendPiece(at, size_t(run.fStart), VDocCharacterStyle());
		// A reference is written once, whole, with the style of its first piece.
		if (!run.fStyle.fSpanRef)
			appendPiece(size_t(run.fStart), size_t(run.fEnd), run.fStyle);
		else if (run.fStyle.fSpanRef != lastRef)
			appendRun(run.fStyle.fSpanRef->GetValue().View(), run.fStyle);
		lastRef = run.fStyle.fSpanRef;
		at = size_t(run.fEnd);
	}
	appendPiece(at, text.size(), VDocCharacterStyle());
	// Closes the paragraph still open. Even an empty text has one, which the reader insists on.
	endParagraph();
	out += "],\"bookmarks\":[";
	bool firstBookmark = true;
	for (const auto& [name, range] : fBookmarks) {
		if (!firstBookmark)
			out += ',';
		firstBookmark = false;
		out += "{\"name\":";
		AppendJSONString(out, VString(std::u16string_view(name)).ToUTF8());
		out += ",\"start\":" + std::to_string(range.first) + ",\"end\":" + std::to_string(range.second) + "}";
	}
	out += "],\"images\":[";
	bool firstImage = true;
	for (const auto& [id, image] : fImages) {
		if (!firstImage)
			out += ',';
		firstImage = false;
		out += "{\"id\":";
		AppendJSONString(out, VString(std::u16string_view(id)).ToUTF8());
		out += ",\"type\":";
		AppendJSONString(out, image.fMIMEType);
		out += ",\"alt\":";
		AppendJSONString(out, image.fAltText.ToUTF8());
		VString data;
		data.EncodeBase64(image.fBytes->data(), image.fBytes->size());
		out += ",\"data\":";
		AppendJSONString(out, data.ToUTF8());
		out += '}';
	}
	out += "],\"anchored\":[";
	for (size_t i = 0; i < fAnchored.size(); ++i) {
		if (i > 0)
			out += ',';
		AppendJSONString(out, fAnchored[i].ToUTF8());
	}
	out += ']';
	// Empty maps are left out and the others carry their index, so the reader can put them back
	// beside the right image.
	AppendIndexedAttributes(out, "anchoredAttributes", fAnchoredAttributes.size(), [&](size_t inIndex) -> const VDocAttributeMap& { return fAnchoredAttributes[inIndex]; });
	AppendAttributes(out, fDocumentAttributes);
	AppendIndexedAttributes(out, "sections", fSectionAttributes.GetCount(), [&](size_t inIndex) -> const VDocAttributeMap& { return fSectionAttributes.Get(inIndex); });
	if (!fPageParts.fParts.empty()) {
		out += ",\"pageParts\":[";
		bool firstPart = true;
		for (const auto& [key, part] : fPageParts.fParts) {
			if (!firstPart)
				out += ',';
			firstPart = false;
			out += std::string("{\"footer\":") + (key.fFooter ? "true" : "false") + ",\"section\":" + std::to_string(key.fSection) + ",\"subsection\":" + std::to_string(key.fSubsection)
				+ ",\"document\":" + part->WriteKvq() + '}';
		}
		out += ']';
	}
	out += '}';
	return out;
}

bool VDocText::ReadKvq(std::string_view inBytes)
{
	*this = VDocText();
	// Tested before the parse, so that too deep a text does not reach the parser.
	if (MaxNesting(inBytes, kMaxKvqDepth) > kMaxKvqDepth)
		return false;
	VJSONValue root;
	{
		// A parse failure is the answer, not an error of the caller's.
		StErrorContextInstaller quiet(false);
		if (VJSONImporter::ParseUTF8(inBytes, root) != VE_OK || !root.IsObject())
			return false;
	}
	// A refusal can come halfway through, so the document is emptied again and the caller does not
	// get half of it.
	if (!ReadKvqObject(*root.GetObject(), false)) {
		*this = VDocText();
		return false;
	}
	return true;
}

// Fills the document in an order the checks need: the body first, then attributes, images,
// anchored images, bookmarks and page parts. Each later step is checked against the earlier ones.
// It also serves the page parts, with inPart set.
bool VDocText::ReadKvqObject(const VJSONObject& inDocument, bool inPart)
{
	*this = VDocText();
	// Comes after the reset, which would otherwise wipe the new stamp; the same holds for the flag
	// on the next line.
	Touch();
	fIsPagePart = inPart;
	const VJSONObject& document = inDocument;
	const VJSONValue format = document.GetProperty(VString("format"));
	const VJSONValue version = document.GetProperty(VString("version"));
	const VJSONValue paragraphs = document.GetProperty(VString("paragraphs"));
	const VJSONValue bookmarks = document.GetProperty(VString("bookmarks"));
	if (!format.IsString() || !(format.GetString() == "kvq") || !version.IsNumber() || version.GetNumber() != 1 || !paragraphs.IsArray() || paragraphs.GetArray()->GetCount() == 0)
		return false;
	VDocParagraph body;
	std::vector<VDocAttributeMap> paragraphAttributes;
	const VJSONArray& list = *paragraphs.GetArray();
	for (VSize i = 0; i < list.GetCount(); ++i) {
		const VJSONObject* paragraph = list[i].GetObject();
		const VJSONValue runs = paragraph ? paragraph->GetProperty(VString("runs")) : VJSONValue();
		if (!runs.IsArray())
			return false;
		// Puts a paragraph end between paragraphs but not after the last, the reverse of what
		// WriteKvq cuts.
		if (i > 0)
			body.AppendText(VString(UniChar(kParagraphEnd)), VDocCharacterStyle());
		for (VSize r = 0; r < runs.GetArray()->GetCount(); ++r)
			if (!ReadRun((*runs.GetArray())[r], body))
				return false;
		// Adds a map for each paragraph, even one without attributes, so that the count can be
		// compared with the paragraphs of the finished text.
		if (!ReadAttributes(*paragraph, paragraphAttributes.emplace_back()))
			return false;
	}
	fBody = VSpanTextContent(body);
	fParagraphAttributes.Reset(body.GetText().View());
	fSectionAttributes.Reset(body.GetText().View());
	// A reference's value holding a paragraph end would cut the paragraphs differently.
	if (fParagraphAttributes.GetCount() != paragraphAttributes.size() || !ReadAttributes(document, fDocumentAttributes)
		|| !ReadIndexedAttributes(document, "sections", fSectionAttributes.GetCount(), [&](size_t inIndex) -> VDocAttributeMap& { return fSectionAttributes.Get(inIndex); }))
		return false;
	// Only now, when the counts are known to agree, does index i mean the same paragraph on both
	// sides.
	for (size_t i = 0; i < paragraphAttributes.size(); ++i)
		fParagraphAttributes.Get(i) = std::move(paragraphAttributes[i]);
	const VJSONValue images = document.GetProperty(VString("images"));
	if (!images.IsUndefined() && (!images.IsArray() || !ReadImages(*images.GetArray(), fImages)))
		return false;
	// Every picture of the text is one the document holds.
	for (const VDocStyleRun& run : body.GetRuns())
		if (run.fStyle.fSpanRef && run.fStyle.fSpanRef->GetKind() == kSpanTextRef_Image && !GetImage(run.fStyle.fSpanRef->GetReference()))
			return false;
	const VJSONValue anchored = document.GetProperty(VString("anchored"));
	if (!anchored.IsUndefined()) {
		const VJSONArray* ids = anchored.GetArray();
		if (!ids)
			return false;
		for (VSize i = 0; i < ids->GetCount(); ++i) {
			const VJSONValue& id = (*ids)[i];
			// An anchored image must be among the images read above, and it gets its empty
			// attributes at once, so that both lists stay equally long.
			if (!id.IsString() || !GetImage(id.GetString()))
				return false;
			fAnchored.push_back(id.GetString());
			fAnchoredAttributes.emplace_back();
		}
	}
	// The indexes are checked against the number of anchored images, so their list has to be read
	// first.
	if (!ReadIndexedAttributes(document, "anchoredAttributes", fAnchoredAttributes.size(), [&](size_t inIndex) -> VDocAttributeMap& { return fAnchoredAttributes[inIndex]; }))
		return false;
	if (!bookmarks.IsUndefined()) {
		if (!bookmarks.IsArray())
			return false;
		for (VSize i = 0; i < bookmarks.GetArray()->GetCount(); ++i)
			if (!ReadBookmark((*bookmarks.GetArray())[i], *this))
				return false;
	}
	const VJSONValue parts = document.GetProperty(VString("pageParts"));
	if (parts.IsUndefined())
		return true;
	// A part may hold no parts, which also keeps the recursion below to a single level.
	if (inPart || !parts.IsArray())
		return false;
	for (VSize i = 0; i < parts.GetArray()->GetCount(); ++i) {
		const VJSONObject* part = (*parts.GetArray())[i].GetObject();
		if (!part)
			return false;
		const VJSONValue footer = part->GetProperty(VString("footer")), section = part->GetProperty(VString("section"));
		const VJSONValue subsection = part->GetProperty(VString("subsection")), content = part->GetProperty(VString("document"));
		if (!footer.IsBool() || !section.IsNumber() || !subsection.IsNumber() || !content.IsObject())
			return false;
		const double sectionNumber = section.GetNumber(), subsectionNumber = subsection.GetNumber();
		// Checked as doubles first, so that the casts below get whole numbers within range.
		if (!(sectionNumber >= 0 && sectionNumber <= double(kDocMaxPagePartSection)) || sectionNumber != std::floor(sectionNumber)
			|| !(subsectionNumber >= 0 && subsectionNumber < kDocPagePartSubsections) || subsectionNumber != std::floor(subsectionNumber))
			return false;
		const VDocPagePartKey key{ footer.GetBool(), size_t(sectionNumber), int(subsectionNumber) };
		// Two parts under one key are refused, so neither silently wins.
		if (fPageParts.fParts.count(key))
			return false;
		auto text = std::make_shared<VDocText>();
		// Passing true marks the new document as a page part and refuses parts inside it.
		if (!text->ReadKvqObject(*content.GetObject(), true))
			return false;
		fPageParts.fParts.emplace(key, std::move(text));
	}
	return true;
}
