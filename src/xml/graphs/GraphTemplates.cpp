/*
 * Draws graphs by running SVG templates through the tag parser, with the data and options of a
 * graph kept as two JSON objects, fData and fOptions. ReadGraphParameters replaces both objects,
 * and ReadSettingsParameters then adds properties to fOptions, so it needs the first call. The
 * readers accept nearly anything; the rules are applied by Validate, which Generate reaches
 * through CheckAndReport before it loads a template. The processed text is tidied by
 * PrettyPrintSVG, converted to UTF-8 and stored as the picture.
 */
#include "xml/graphs/GraphTemplates.h"

#include "language/commands/CommandBodies.h"
#include "language/context/StLanguageContextErrorDisabler.h"
#include "language/context/VDBLanguageContext.h"
#include "language/registry/CommandCallBlock.h"
#include "language/registry/ParameterGetters.h"
#include "language/registry/ResultSetters.h"
#include "language/values/VDataSource_array_link.h"
#include "platform/base/VFile.h"
#include "platform/base/VFolder.h"
#include "platform/base/VJSONArray.h"
#include "platform/base/VJSONObject.h"
#include "platform/base/VValueBag.h"
#include "platform/paint/VPicture.h"
#include "resources/SpecialFolders.h"
#include "runtime/errors/ErrorRaisers.h"
#include "runtime/localization/VQzLocalizationManager.h"
#include "values/LanguageValueJSON.h"
#include "values/VLanguageParameterList.h"
#include "web/tags/VQzTagsParser.h"

#include <cmath>
#include <memory>
#include <string>

using namespace ulmo;

namespace {

// A graph with more series fails validation with rule 7; the surplus is not dropped.
constexpr int32_t kMaxTemplateSeries = 8;
constexpr sLONG kGraphTemplatesFolderKind = 49;
constexpr sLONG kGraphRuleError = -10528;

bool IsTemplatePieGraph(int32_t inType)
{
	return inType == 7;
}

// What the elements of a labels collection are.
enum class LabelKind { kTexts, kNumbers, kDates, kOther };

// "YYYY-MM-DD", alone or starting a date-time: how dates travel as JSON strings.
bool IsDateText(const VString& inText)
{
	const std::string text = inText.ToUTF8();
	// The text ends after the tenth character or goes on with a T. Below, digits and dashes are
	// tested by place, not the range of the month or day.
	if (text.size() < 10 || (text.size() > 10 && text[10] != 'T'))
		return false;
	for (size_t i = 0; i < 10; ++i) {
		const bool dash = i == 4 || i == 7;
		if (dash ? text[i] != '-' : (text[i] < '0' || text[i] > '9'))
			return false;
	}
	return true;
}

LabelKind KindOfLabels(const VJSONArray& inLabels)
{
	// Each flag stays true until an element contradicts it. A number followed by a text clears
	// both numbers and strings and gives kOther; a date followed by another text clears only dates
	// and gives kTexts.
	bool numbers = true, strings = true, dates = true;
	for (VSize i = 0; i < inLabels.GetCount(); ++i) {
		const VJSONValue& element = inLabels[i];
		numbers = numbers && element.IsNumber();
		strings = strings && element.IsString();
		if (strings && dates) {
			VString text;
			element.GetString(text);
			dates = IsDateText(text);
		}
	}
	// An empty collection leaves all three flags true, so it must be caught here, before the
	// numbers test would claim it.
	if (inLabels.GetCount() == 0 || (strings && !dates))
		return LabelKind::kTexts;
	if (numbers)
		return LabelKind::kNumbers;
	return strings ? LabelKind::kDates : LabelKind::kOther;
}

// An empty series passes, while a null element fails. Array cells that could not be converted
// therefore surface as rule 10.
bool TakesReals(const VJSONArray& inSeries)
{
	for (VSize i = 0; i < inSeries.GetCount(); ++i) {
		if (!inSeries[i].IsNumber())
			return false;
	}
	return true;
}

// Undefined counts as null: settings that were never given.
bool IsNumberOrNull(const VJSONValue& inValue)
{
	return inValue.IsNumber() || inValue.IsNull() || inValue.IsUndefined();
}

bool IsStringOrNull(const VJSONValue& inValue)
{
	return inValue.IsString() || inValue.IsNull() || inValue.IsUndefined();
}

// A collection parameter as it is, or an array parameter's elements as a new collection
// (dates as date-time strings); null for a parameter of another kind.
VJSONArray* RetainParamCollection(CommandCallBlock& ioBlock, int32_t inNumber)
{
	const uint8_t kind = GetParamKind(ioBlock, inNumber);
	if (kind == lkCollection)
		return GetParamCollection(ioBlock, inNumber, true);
	if (!IsArrayKind(kind))
		return nullptr;
	VRefPtr<VDataSource> source(GetParamDataSource(ioBlock, inNumber, true), false);
	if (!source)
		return nullptr;
	VDataSource_array_link array(source.Get());
	VRefPtr<VJSONArray> collection(new VJSONArray, false);
	const int32_t size = array.GetArraySize();
	for (int32_t i = 1; i <= size; ++i) {
		StLanguageValue cell;
		VJSONValue element(JSON_null);
		// A cell that cannot be read or has no JSON form becomes null instead of being skipped, so
		// the collection keeps the size of the array, which rule 9 compares with the labels.
		if (array.GetElementValue(i, cell.Get()) != 0 || LanguageValueToJSON(cell.Get(), element, kJSONDatesAsStrings) != 0)
			element.SetNull();
		if (!collection->Push(std::move(element)))
			return nullptr;
	}
	// The local pointer drops its reference on return, so the caller is given one of its own.
	return RetainRefCountable(collection.Get());
}

// A parameter as JSON (dates as date-time strings); false when it has no JSON form.
bool ReadParamAsJSON(CommandCallBlock& ioBlock, int32_t inNumber, VJSONValue& outValue)
{
	StLanguageValue cell;
	GetParamValue(ioBlock, inNumber, cell.Get());
	return LanguageValueToJSON(cell.Get(), outValue, kJSONDatesAsStrings) == 0;
}

bool IsXmlSpace(UniChar inChar)
{
	return inChar == ' ' || inChar == '\t' || inChar == '\r' || inChar == '\n';
}

// Whether a parse met an error: the library may still hand back what it built.
class ParseErrorsNoted final : public IXMLParseProblems {
public:
	bool HandleProblem(int32_t inSeverity, const VString&, int64_t, int64_t) override
	{
		// Severities below 2 are ignored, and once set the flag stays set for the rest of the
		// parse.
		fFailed = fFailed || inSeverity >= 2;
		return true;
	}
	bool fFailed = false;
};

// Text read as UTF-8, line endings made CR (as code tags read them).
bool ReadTemplate(const VFolder& inFolder, const std::string& inName, VString& outText)
{
	VRefPtr<VFile> file(new VFile(inFolder, VString(inName.c_str())), false);
	if (!file->Exists())
		return false;
	return file->GetContentAsString(outText, VTC_UTF_8, eCRM_NATIVE) == VE_OK;
}

// The declaration of a text that leaves as UTF-8 bytes names UTF-8.
void DeclareUTF8(std::string& ioBytes)
{
	if (ioBytes.rfind("<?xml", 0) != 0)
		return;
	const size_t end = ioBytes.find("?>");
	const size_t at = ioBytes.find("encoding=", 0);
	// The name must lie inside the declaration: an encoding= found after its end belongs to the
	// document and is left alone. The key takes 9 characters, so its quote is at offset 9 and the
	// value starts at offset 10.
	if (end == std::string::npos || at == std::string::npos || at > end || at + 10 > end)
		return;
	const char quote = ioBytes[at + 9];
	const size_t close = ioBytes.find(quote, at + 10);
	if (close == std::string::npos || close > end)
		return;
	// For encoding="UTF-16" the 6 characters between the quotes are replaced and the quotes stay.
	ioBytes.replace(at + 10, close - at - 10, "UTF-8");
}

} // namespace

VGraphSVG_qztags::~VGraphSVG_qztags() = default;

bool VGraphSVG_qztags::ReadGraphParameters(CommandCallBlock& ioBlock)
{
	VRefPtr<VJSONObject> data(new VJSONObject, false);
	VRefPtr<VJSONObject> options;
	int32_t type = 0;
	// Parameter 2 is either a type number or an object of options. A number starts fresh options
	// holding just graphType; with an object, later settings are added to the object obtained
	// here.
	if (GetOptionalParamLong(ioBlock, 2, type)) {
		options = VRefPtr<VJSONObject>(new VJSONObject, false);
		options->SetProperty(VString("graphType"), VJSONValue(sLONG(type)));
	} else {
		options = VRefPtr<VJSONObject>(GetParamObject(ioBlock, 2, true), false);
	}
	// Labels of another kind are left out without an error here; Validate then reports rule 4.
	if (VRefPtr<VJSONArray> labels(RetainParamCollection(ioBlock, 3), false); labels)
		data->SetProperty(VString("xAxisLabels"), VJSONValue(labels.Get()));
	VRefPtr<VJSONArray> series(new VJSONArray, false);
	for (int32_t n = 4; n <= ioBlock.count; ++n) {
		// A parameter that is neither a collection nor an array is skipped, so later series move
		// up one place. If none is left, the empty list breaks rule 6.
		if (VRefPtr<VJSONArray> one(RetainParamCollection(ioBlock, n), false); one)
			series->Push(VJSONValue(one.Get()));
	}
	data->SetProperty(VString("yValues"), VJSONValue(series.Get()));
	// Both members are replaced even when there are no options. The result is then false, and
	// settings are refused until a later call brings options.
	fOptions = options;
	fData = data;
	return fOptions && fData;
}

bool VGraphSVG_qztags::ReadSettingsParameters(CommandCallBlock& ioBlock)
{
	if (!fOptions)
		return false;
	// The x limits keep the type they were given in, because what is allowed depends on the
	// labels: Validate wants numbers for number labels and strings for date labels.
	const char* const xLimits[] = { "xMin", "xMax" };
	for (int32_t i = 0; i < 2; ++i) {
		VJSONValue limit;
		if (ioBlock.count >= 2 + i && ReadParamAsJSON(ioBlock, 2 + i, limit))
			fOptions->SetProperty(VString(xLimits[i]), limit);
	}
	// The y limits are read as whole numbers. One that is not given leaves its property as it was.
	const char* const yLimits[] = { "yMin", "yMax" };
	for (int32_t i = 0; i < 2; ++i) {
		int32_t limit = 0;
		if (GetOptionalParamLong(ioBlock, 4 + i, limit))
			fOptions->SetProperty(VString(yLimits[i]), VJSONValue(sLONG(limit)));
	}
	// Unlike the limits, the flags are written on each call, so a missing parameter does not keep
	// the value of an earlier command.
	const char* const flags[] = { "xProp", "xGrid", "yGrid" };
	for (int32_t i = 0; i < 3; ++i) {
		bool flag = false;
		GetOptionalParamBoolean(ioBlock, 6 + i, flag);
		fOptions->SetProperty(VString(flags[i]), VJSONValue(flag));
	}
	// The legend is replaced too, by an empty collection when there are no labels.
	VRefPtr<VJSONArray> legend(new VJSONArray, false);
	for (int32_t n = 9; n <= ioBlock.count; ++n) {
		VString label;
		GetParamString(ioBlock, n, label);
		legend->Push(VJSONValue(label));
	}
	fOptions->SetProperty(VString("legendLabels"), VJSONValue(legend.Get()));
	return true;
}

// Returns 0 or the number of the first broken rule, so the order of the tests decides which error
// is reported. The numbers are part of the localization keys and cannot be changed on their own.
int32_t VGraphSVG_qztags::Validate() const
{
	if (!fOptions)
		return 3;
	if (!fData)
		return 2;
	const VJSONValue type = fOptions->GetProperty(VString("graphType"));
	if (!type.IsNumber())
		return 1;
	const double number = type.GetNumber();
	// The range is tested before the conversion, since converting a double outside int32_t is
	// undefined. The negated form also turns away NaN. Fractions are cut off: 7.9 counts as type
	// 7.
	if (!(number >= INT32_MIN && number <= INT32_MAX) || int32_t(number) < 1 || int32_t(number) > 8)
		return 1;
	const bool pie = IsTemplatePieGraph(int32_t(number));
	const VJSONValue labelsValue = fData->GetProperty(VString("xAxisLabels"));
	const VJSONArray* labels = labelsValue.GetArray();
	if (!labels)
		return 4;
	const LabelKind kind = KindOfLabels(*labels);
	if (!pie && kind == LabelKind::kOther)
		return 5;
	const VJSONValue seriesValue = fData->GetProperty(VString("yValues"));
	const VJSONArray* series = seriesValue.GetArray();
	if (!series || series->GetCount() == 0)
		return 6;
	if (series->GetCount() > VSize(kMaxTemplateSeries))
		return 7;
	// This loop must finish before the next ones, which use the result of GetArray() on each
	// series without a null test.
	for (VSize i = series->GetCount(); i-- > 0;) {
		if (!(*series)[i].IsArray())
			return 8;
	}
	// A pie graph may have series and labels of different lengths; it is also exempt from the
	// label kind and x limit rules.
	if (!pie) {
		for (VSize i = 0; i < series->GetCount(); ++i) {
			if ((*series)[i].GetArray()->GetCount() != labels->GetCount())
				return 9;
		}
	}
	for (VSize i = 0; i < series->GetCount(); ++i) {
		if (!TakesReals(*(*series)[i].GetArray()))
			return 10;
	}
	if (!pie) {
		const char* const limits[] = { "xMin", "xMax" };
		for (int32_t i = 0; i < 2; ++i) {
			const VJSONValue limit = fOptions->GetProperty(VString(limits[i]));
			// Text labels put no condition on the x limits. The result is 11 for xMin and 12 for
			// xMax.
			if ((kind == LabelKind::kNumbers && !IsNumberOrNull(limit)) || (kind == LabelKind::kDates && !IsStringOrNull(limit)))
				return 11 + i;
		}
	}
	if (!IsNumberOrNull(fOptions->GetProperty(VString("yMin"))))
		return 13;
	if (!IsNumberOrNull(fOptions->GetProperty(VString("yMax"))))
		return 14;
	return 0;
}

bool VGraphSVG_qztags::CheckAndReport(CommandCallBlock& ioBlock)
{
	const int32_t rule = Validate();
	if (rule == 0)
		return true;
	VString text;
	// Rule 9 looks up graphError9. Without a localization manager the text stays empty, but the
	// error is still raised.
	const VString key = VString::Printf("graphError%d", int(rule));
	if (VQzLocalizationManager* localization = GetApplicationLocalizationManager())
		localization->GetXliffString(key, text);
	VValueBag bag;
	bag.SetString("graphError", text);
	ThrowGenericErrorWithBag(GetCommandContext(ioBlock), kGraphRuleError, bag);
	return false;
}

bool VGraphSVG_qztags::Generate(CommandCallBlock& ioBlock)
{
	if (!CheckAndReport(ioBlock))
		return false;
	const VJSONValue typeValue = fOptions->GetProperty(VString("graphType"));
	if (!typeValue.IsNumber())
		return false;
	const int32_t type = int32_t(typeValue.GetNumber());
	VDBLanguageContext* context = GetCommandContext(ioBlock);
	if (!context)
		return false;
	VRefPtr<VFolder> folder(RetainSpecialFolder(kGraphTemplatesFolderKind, false, GetCurrentFolderDatabase()), false);
	if (!folder || !folder->Exists())
		return false;
	VString text, typeText;
	// Type 3 reads Graph_0_Template.svg and then Graph_3_Template.svg. Both are required, and they
	// are joined in that order so that a single parser run handles them as one text.
	if (!ReadTemplate(*folder, "Graph_0_Template.svg", text) || !ReadTemplate(*folder, "Graph_" + std::to_string(type) + "_Template.svg", typeText))
		return false;
	text += typeText;

	VString result;
	{
		StLanguageContextErrorDisabler quiet(context);
		VQzTagsParser parser(context, {}, false, nullptr);
		VLanguageParameterList parameters(3, lkUndefined);
		// The data is parameter 1 and the options parameter 2; templates depend on this order.
		parameters.SetJSON(1, VJSONValue(fData.Get()), kJSONDatesAsStrings);
		parameters.SetJSON(2, VJSONValue(fOptions.Get()), kJSONDatesAsStrings);
		parser.GetParameters().Swap(parameters);
		// A run that returns VE_OK but left entries in its error list is refused as well.
		if (parser.ProcessTagsInText(text, result) != VE_OK || !parser.GetErrorList().empty())
			return false;
	}
	// Tidying may leave the text as it was, and generation goes on either way. The declaration is
	// corrected after the conversion, because PrettyPrintSVG serialises as UTF-16 while the
	// picture gets UTF-8 bytes.
	PrettyPrintSVG(result);
	std::string bytes = result.ToUTF8();
	DeclareUTF8(bytes);
	VPicture picture;
	picture.EncapsulateBlob(bytes.data(), bytes.size());
	SetParamPicture(ioBlock, 1, picture);
	return true;
}

// Strips outer white space from the text nodes below inNode, at any depth, and removes those that
// hold nothing else. Spaces inside a text stay.
void TrimTextNodes(IXMLDomDocument& ioDocument, XMLDomNode inNode)
{
	for (XMLDomNode child = ioDocument.GetLastChild(inNode); child;) {
		// The previous sibling is fetched first, because the child may be removed and released
		// before the loop moves on.
		XMLDomNode previous = ioDocument.GetPreviousSibling(child);
		if (ioDocument.GetNodeType(child) != kXMLTextNode) {
			TrimTextNodes(ioDocument, child);
			child = previous;
			continue;
		}
		const VString value = ioDocument.GetNodeValue(child);
		const UniChar* chars = value.GetCPointer();
		VIndex first = 0, end = value.GetLength();
		while (first < end && IsXmlSpace(chars[first]))
			++first;
		while (end > first && IsXmlSpace(chars[end - 1]))
			--end;
		if (first > 0 || end < value.GetLength()) {
			if (end > first) {
				VString trimmed;
				// GetSubString counts from 1. For two spaces, ab and one space, first is 2 and end
				// is 4, so 2 characters are taken from position 3.
				value.GetSubString(first + 1, end - first, trimmed);
				if (XMLDomNode replacement = ioDocument.CreateTextNode(trimmed)) {
					// The trimmed node goes in before the old one is removed, which keeps its
					// place among the siblings. If the insertion fails the tree does not own it,
					// so it is released here.
					if (!ioDocument.InsertBefore(inNode, replacement, child))
						ioDocument.ReleaseNode(replacement);
				}
			}
			if (ioDocument.RemoveChild(inNode, child))
				ioDocument.ReleaseNode(child);
		}
		child = previous;
	}
}

// Each early return leaves ioText unchanged, so a failure costs the tidying and not the graph.
void PrettyPrintSVG(VString& ioText)
{
	IXMLDomWrapper* wrapper = GetXMLDomWrapper();
	if (!wrapper)
		return;
	VXMLParseRequest request;
	request.fSource = VXMLParseRequest::kText;
	request.fText = ioText;
	ParseErrorsNoted problems;
	request.fProblems = &problems;
	std::unique_ptr<IXMLDomDocument> document(wrapper->Parse(request));
	// A tree built in spite of errors may lack content, so it is not used to replace the text.
	if (!document || problems.fFailed)
		return;
	XMLDomNode root = document->GetDocumentElement();
	if (!root)
		return;
	TrimTextNodes(*document, root);
	std::string bytes;
	// A false result is tolerated if bytes were written; the text is given up only when there are
	// none.
	if (!document->Serialize(document->GetDocumentNode(), VString("UTF-16"), true, false, bytes) && bytes.empty())
		return;
	// The serialiser writes its code units in the byte order its mark or first character shows.
	size_t skip = 0;
	CharSet order = VTC_UTF_16_SMALLENDIAN;
	if (bytes.size() >= 2 && uint8_t(bytes[0]) == 0xFE && uint8_t(bytes[1]) == 0xFF) {
		skip = 2;
		order = VTC_UTF_16_BIGENDIAN;
	} else if (bytes.size() >= 2 && uint8_t(bytes[0]) == 0xFF && uint8_t(bytes[1]) == 0xFE) {
		skip = 2;
	} else if (!bytes.empty() && bytes[0] == 0) {
		order = VTC_UTF_16_BIGENDIAN;
	}
	VString text;
	if (text.FromBlock(bytes.data() + skip, VSize(bytes.size() - skip), order))
		ioText = text;
}
