/*
 * Moves graph parameters into the generator's data bag and draws a picture from it.
 * ReadGraphParameters and ReadSettingsParameters each check their parameters, gather a
 * GraphDataRequest and hand it to StoreGraphData, which writes the bag. Generate takes nothing
 * from those readers directly: it works from the bag, turns it into a document, runs the type's
 * stylesheet and stores the SVG. Data has to be read before settings, because reading data empties
 * the bag while reading settings adds to what is there.
 */
#include "xml/graphs/GraphGenerator.h"

#include "language/commands/CommandBodies.h"
#include "language/context/LanguageServices.h"
#include "language/context/VDBLanguageContext.h"
#include "language/datasources/VDataSource_array.h"
#include "language/registry/CommandCallBlock.h"
#include "language/registry/ParameterGetters.h"
#include "language/registry/ResultSetters.h"
#include "language/values/VDataSource_array_link.h"
#include "platform/base/VErrorCodes.h"
#include "platform/base/VErrorContext.h"
#include "platform/base/VFolder.h"
#include "platform/base/VNumbers.h"
#include "platform/base/VTime.h"
#include "platform/base/VValueBag.h"
#include "platform/markup/IXMLDomWrapper.h"
#include "platform/paint/VPicture.h"
#include "resources/SpecialFolders.h"
#include "runtime/formats/DateTimeText.h"
#include "values/LanguageValue.h"
#include "xml/graphs/GraphDocument.h"
#include "xml/xslt/XSLTCommands.h"

#include <cctype>
#include <cmath>
#include <cstdlib>

using namespace ulmo;

namespace {

constexpr int32_t kMaxGraphSeries = 8;
// The application's XSL folder.
constexpr sLONG kXslFolderKind = 12;

VString Utf8(const std::string& inText)
{
	VString text;
	text.FromUTF8(inText);
	return text;
}

bool IsPieGraph(int32_t inType)
{
	return inType == 7 || inType == 2007;
}

// An element as the bag keeps it: a text (an empty one as a space), a number (NaN as 0,
// made absolute for pie graphs), a date-time or a duration.
VValueSingle* StoredElement(VDataSource_array& ioArray, int32_t inIndex, bool inAbsolute)
{
	VValueSingle* element = nullptr;
	ioArray.GetElementVValue(inIndex, &element, false);
	// Ownership is taken at once, so the text and number branches, which return a new value, free
	// the original. Date-times and durations are released to the caller unchanged.
	std::unique_ptr<VValueSingle> owned(element);
	// A missing element still gives a value, so the entries of x_values and of each y_values stay
	// aligned by index.
	if (!owned)
		return new VString(" ");
	switch (GetGraphValueKind(owned.get())) {
		case kGraphText: {
			VString text;
			owned->GetString(text);
			return new VString(text.IsEmpty() ? VString(" ") : text);
		}
		case kGraphNumber: {
			double number = owned->GetReal();
			if (std::isnan(number))
				number = 0;
			return new VReal(inAbsolute ? std::fabs(number) : number);
		}
		case kGraphDateTime:
		case kGraphDuration: return owned.release();
		default: return new VString(" ");
	}
}

// The new element adopts inValue: pass a fresh allocation and do not use it afterwards. This is
// why StoreGraphData asks for the kind of a value before it calls here.
void AddValue(VValueBag& ioParent, VValueSingle* inValue)
{
	ioParent.AddNewElement("v")->SetAndAdoptAttribute(VValueBag::CDataAttributeName, inValue);
}

void SetElementValue(VValueBag& ioSettings, const char* inName, VValueSingle* inValue)
{
	// RetainOrAddElement returns a reference the caller owns; the false makes the smart pointer
	// take it over without retaining again.
	VRefPtr<VValueBag> element(RetainOrAddElement(ioSettings, inName), false);
	element->SetAndAdoptAttribute(VValueBag::CDataAttributeName, inValue);
}

void ReplaceLegend(VValueBag& ioBag, const std::vector<VString>& inLabels)
{
	// No labels means the present legend stays, so a settings command without labels does not
	// erase it.
	if (inLabels.empty())
		return;
	VRefPtr<VValueBag> legend(new VValueBag, false);
	for (const VString& label : inLabels)
		AddValue(*legend, new VString(label.IsEmpty() ? VString(" ") : label));
	ioBag.ReplaceElement("legend", legend.Get());
}

// Two limits of command 298: dates as date-times at midnight UTC, times as durations, else
// reals; none for a parameter not given.
void ReadLimits(CommandCallBlock& ioBlock, int32_t inFirst, std::unique_ptr<VValueSingle>& outMin, std::unique_ptr<VValueSingle>& outMax)
{
	// Limits count as a pair: with inFirst 2, a call with two parameters leaves both outputs null,
	// even though the first limit is there.
	if (ioBlock.count < inFirst + 1)
		return;
	const uint8_t first = GetParamKind(ioBlock, inFirst);
	const uint8_t second = GetParamKind(ioBlock, inFirst + 1);
	std::unique_ptr<VValueSingle>* outputs[2] = { &outMin, &outMax };
	for (int32_t i = 0; i < 2; ++i) {
		const int32_t number = inFirst + i;
		// Both parameters must be of the same kind to be read as dates or times. A date paired
		// with a number sends both through the real branch, so the two limits end up with one
		// common type.
		if (first == lkDate && second == lkDate) {
			DateFields date;
			GetParamDate(ioBlock, number, date);
			auto* time = new VTime;
			time->FromUTCTime(date.fYear, date.fMonth, date.fDay);
			outputs[i]->reset(time);
		} else if (first == lkTime && second == lkTime) {
			// Durations are in milliseconds, so a time of 3600 becomes 3600000; widening comes
			// before the multiplication to keep it in 64 bits.
			outputs[i]->reset(new VDuration(int64_t(GetParamTime(ioBlock, number)) * 1000));
		} else {
			outputs[i]->reset(new VReal(GetParamReal(ioBlock, number)));
		}
	}
}

VString FolderURL(const VFolder& inFolder)
{
	const std::string path = inFolder.GetPath().GetNativePath();
	std::string url = "file://";
	static const char kHex[] = "0123456789ABCDEF";
	// Bytes, not characters, are escaped: a space (0x20) becomes %20. The unsigned type matters,
	// as a negative char would be invalid for isalnum and would index outside kHex.
	for (unsigned char c : path) {
		if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
			url += char(c);
		} else {
			url += '%';
			url += kHex[c >> 4];
			url += kHex[c & 15];
		}
	}
	// The closing slash lets a file name be appended directly to the URL.
	if (url.back() != '/')
		url += '/';
	return Utf8(url);
}

} // namespace

VValueBag* RetainOrAddElement(VValueBag& ioBag, const char* inName)
{
	if (VValueBag* found = ioBag.RetainUniqueElement(inName))
		return found;
	VValueBag* added = ioBag.AddNewElement(inName);
	// The bag holds its own reference to the added element. This second one makes both branches
	// return a reference the caller must release.
	added->Retain();
	return added;
}

void SetCDataFromValue(VValueBag& ioBag, const VValueSingle* inValue)
{
	// A null value leaves the content as it was. For StoreGraphData this means that a limit not
	// given keeps the one stored by an earlier settings command.
	if (!inValue)
		return;
	switch (inValue->GetValueKind()) {
		case VK_REAL:
		case VK_TIME:
		case VK_DURATION:
		case VK_STRING: ioBag.SetAttribute(VValueBag::CDataAttributeName, *inValue); break;
		default: break;
	}
}

// The data path is taken when there is an x array with elements, at least one series and a type
// from 1 to 2007. Otherwise the settings are stored if the request has them, and a request with
// neither gives false without touching the bag.
bool StoreGraphData(VGraphSVG_xsl& ioGraph, const GraphDataRequest& inRequest)
{
	VValueBag& bag = ioGraph.GetGraphData();
	const int32_t size = inRequest.fX ? inRequest.fX->GetArraySize() : 0;
	if (inRequest.fX && !inRequest.fSeries.empty() && size > 0 && inRequest.fType >= 1 && inRequest.fType <= 2007) {
		VRefPtr<VValueBag> type(new VValueBag, false);
		type->SetAndAdoptAttribute(VValueBag::CDataAttributeName, new VReal(inRequest.fType));
		bag.ReplaceElement("type", type.Get());

		VRefPtr<VValueBag> xValues(new VValueBag, false);
		int32_t xKind = kGraphNoValue;
		for (int32_t i = 1; i <= size; ++i) {
			VValueSingle* value = StoredElement(*inRequest.fX, i, false);
			// Element 1 decides the kind of the whole axis, whatever follows. Array elements are
			// numbered from 1.
			if (i == 1)
				xKind = GetGraphValueKind(value);
			AddValue(*xValues, value);
		}
		bag.ReplaceElement("x_values", xValues.Get());

		// Each series is a separate element of the same name, so the old ones are removed together
		// before the new ones are added.
		bag.RemoveElements("y_values");
		int32_t yKind = kGraphNoValue;
		for (VDataSource_array* series : inRequest.fSeries) {
			VValueBag* values = bag.AddNewElement("y_values");
			for (int32_t i = 1; i <= size; ++i) {
				VValueSingle* value = StoredElement(*series, i, IsPieGraph(inRequest.fType));
				// The first series normally settles the y kind; a later one is asked just when no
				// kind has been found yet.
				if (yKind == kGraphNoValue && i == 1)
					yKind = GetGraphValueKind(value);
				AddValue(*values, value);
			}
		}
		VRefPtr<VValueBag> settings(RetainOrAddElement(bag, "settings"), false);
		SetElementValue(*settings, "x_type", new VLong(xKind));
		SetElementValue(*settings, "y_type", new VLong(yKind));
	} else if (inRequest.fSettings) {
		const GraphSettings& given = *inRequest.fSettings;
		VRefPtr<VValueBag> settings(RetainOrAddElement(bag, "settings"), false);
		const std::pair<const char*, const VValueSingle*> limits[] = {
			{ "x_min", given.fXMin.get() }, { "x_max", given.fXMax.get() }, { "y_min", given.fYMin.get() }, { "y_max", given.fYMax.get() }
		};
		for (const auto& limit : limits) {
			VRefPtr<VValueBag> element(RetainOrAddElement(*settings, limit.first), false);
			SetCDataFromValue(*element, limit.second);
		}
		SetElementValue(*settings, "x_prop", new VBoolean(given.fXProportional));
		SetElementValue(*settings, "x_grid", new VBoolean(given.fXGrid));
		SetElementValue(*settings, "y_grid", new VBoolean(given.fYGrid));
		// ReadSettingsParameters does not fill the grid sizes, so its requests store the defaults
		// of GraphSettings, 10 and 20.
		SetElementValue(*settings, "x_grid_size", new VReal(given.fXGridSize));
		SetElementValue(*settings, "y_grid_size", new VReal(given.fYGridSize));
	} else {
		return false;
	}
	ReplaceLegend(bag, inRequest.fLabels);
	return true;
}

// Sources and sizes are checked before the bag is emptied, so a refusal there leaves the earlier
// graph in place.
bool ReadGraphParameters(VGraphSVG_xsl& ioGraph, CommandCallBlock& ioBlock)
{
	const int32_t type = GetParamInteger(ioBlock, 2);
	VRefPtr<VDataSource> xSource(GetParamDataSource(ioBlock, 3, true), false);
	if (!xSource)
		return false;
	VDataSource_array_link x(xSource.Get());
	// Series start at parameter 4: a count of 7 gives 4 series, and a count of 12 gives 9, cut to
	// 8. A pie graph uses just the first.
	int32_t seriesCount = std::min(ioBlock.count - 3, kMaxGraphSeries);
	if (IsPieGraph(type))
		seriesCount = std::min(seriesCount, 1);
	if (seriesCount <= 0)
		return false;
	const int32_t size = x.GetArraySize();
	// The links are built on raw pointers, so this vector keeps a reference to each source while
	// they are in use. Being declared first, it is also destroyed after them.
	std::vector<VRefPtr<VDataSource>> sources;
	std::vector<std::unique_ptr<VDataSource_array_link>> series;
	for (int32_t i = 0; i < seriesCount; ++i) {
		sources.emplace_back(GetParamDataSource(ioBlock, 4 + i, true), false);
		if (!sources.back())
			return false;
		series.push_back(std::make_unique<VDataSource_array_link>(sources.back().Get()));
		if (series.back()->GetArraySize() != size)
			return false;
	}
	GraphDataRequest request;
	request.fType = type;
	request.fX = &x;
	for (auto& one : series)
		request.fSeries.push_back(one.get());
	// A pie graph takes its legend from the x array. One non-empty label is enough to keep the
	// full list, empty entries included, so that labels and slices match by position; if all are
	// empty there is no legend.
	if (IsPieGraph(type)) {
		bool any = false;
		for (int32_t i = 1; i <= size; ++i) {
			VString label;
			x.GetElementString(i, label);
			any = any || !label.IsEmpty();
			request.fLabels.push_back(label);
		}
		if (!any)
			request.fLabels.clear();
	}
	// Settings and legend of an earlier graph must not carry over. If StoreGraphData then refuses
	// the type or an empty x array, the bag stays empty.
	ioGraph.GetGraphData().Destroy();
	return StoreGraphData(ioGraph, request);
}

bool ReadSettingsParameters(VGraphSVG_xsl& ioGraph, CommandCallBlock& ioBlock)
{
	GraphSettings settings;
	ReadLimits(ioBlock, 2, settings.fXMin, settings.fXMax);
	ReadLimits(ioBlock, 4, settings.fYMin, settings.fYMax);
	GetOptionalParamBoolean(ioBlock, 6, settings.fXProportional);
	GetOptionalParamBoolean(ioBlock, 7, settings.fXGrid);
	GetOptionalParamBoolean(ioBlock, 8, settings.fYGrid);
	GraphDataRequest request;
	request.fSettings = &settings;
	VValueBag& bag = ioGraph.GetGraphData();
	// The type stored by the data command decides whether labels are read: the legend of a pie
	// graph came from its x array and is kept.
	const VValueSingle* type = bag.GetUniqueElement("type") ? bag.GetUniqueElement("type")->GetAttribute(VValueBag::CDataAttributeName) : nullptr;
	if (!(type && IsPieGraph(type->GetLong())) && ioBlock.count > 8) {
		bool any = false;
		for (int32_t i = 9; i <= ioBlock.count; ++i) {
			VString label;
			GetParamString(ioBlock, i, label);
			any = any || !label.IsEmpty();
			request.fLabels.push_back(label);
		}
		// Short lists are padded to the number of series: 2 labels for 3 series become 3, the last
		// one empty and stored as a space. Surplus labels are kept, not cut.
		if (any)
			request.fLabels.resize(std::max<size_t>(request.fLabels.size(), size_t(bag.GetElementsCount("y_values"))));
		else
			request.fLabels.clear();
	}
	return StoreGraphData(ioGraph, request);
}

VString MakeXPathLiteral(const VString& inText)
{
	const std::string text = inText.ToUTF8();
	if (text.find('\'') == std::string::npos)
		return Utf8("'" + text + "'");
	if (text.find('"') == std::string::npos)
		return Utf8("\"" + text + "\"");
	// XPath 1.0 has no escape inside a literal, so the text is split at its single quotes. For
	// a'b"c the loop adds 'a' and "'", then the tail 'b"c' closes the call. At least one single
	// quote is present here, so concat() gets the two or more arguments it requires.
	std::string expression = "concat(";
	size_t start = 0;
	for (size_t quote = text.find('\''); quote != std::string::npos; quote = text.find('\'', start)) {
		expression += "'" + text.substr(start, quote - start) + "',\"'\",";
		start = quote + 1;
	}
	expression += "'" + text.substr(start) + "')";
	return Utf8(expression);
}

bool Generate(VGraphSVG_xsl& ioGraph, CommandCallBlock& ioBlock, bool inSettingsOnly)
{
	VDBLanguageContext* context = GetCommandContext(ioBlock);
	if (!context)
		return false;
	VRefPtr<VValueBag> bag(&ioGraph.GetGraphData());
	std::unique_ptr<IXMLDomDocument> document(BuildGraphDocument(*bag));
	if (!document)
		return false;
	const VValueBag* typeBag = bag->GetUniqueElement("type");
	const VValueSingle* typeValue = typeBag ? typeBag->GetAttribute(VValueBag::CDataAttributeName) : nullptr;
	const int32_t type = typeValue ? typeValue->GetLong() : 1;
	if (inSettingsOnly && IsPieGraph(type))
		return false;
	VRefPtr<VFolder> folder(RetainSpecialFolder(kXslFolderKind, false, GetCurrentFolderDatabase()), false);
	if (!folder || !folder->Exists()) {
		vThrowError(VE_STREAM_CANNOT_FIND_SOURCE);
		return false;
	}
	const VValueBag* settings = bag->GetUniqueElement("settings");
	// Gives null when the settings, the element or its content is missing; the callers below then
	// fall back to a text axis that is not proportional.
	auto setting = [settings](const char* inName) -> const VValueSingle* {
		const VValueBag* element = settings ? settings->GetUniqueElement(inName) : nullptr;
		return element ? element->GetAttribute(VValueBag::CDataAttributeName) : nullptr;
	};
	const VValueSingle* xType = setting("x_type");
	const VValueSingle* xProp = setting("x_prop");
	const int32_t xKind = xType ? xType->GetLong() : kGraphText;
	// Texts have no distances between them, so the proportional setting is ignored for a text axis
	// or one without values.
	const bool proportional = xProp && xProp->GetBoolean() && xKind != kGraphText && xKind != kGraphNoValue;
	VString name;
	GetStylesheetName(type, proportional, name);
	const std::string stylesheet = folder->GetPath().GetNativePath() + (folder->GetPath().GetNativePath().ends_with('/') ? "" : "/") + name.ToUTF8();
	// The URL is passed as an XPath string literal, since bare text would be evaluated as an
	// expression. FolderURL escapes both quote characters, so the simple quoted form results.
	if (type == 8 && !SetProcessXsltParameter(*context, VString("graph_base_url"), MakeXPathLiteral(FolderURL(*folder))))
		return false;
	IXMLDomDocument* result = nullptr;
	if (!TransformDOMInProcess(*context, document.get(), stylesheet, result))
		return false;
	std::unique_ptr<IXMLDomDocument> svg(result);
	document.reset();
	std::string bytes;
	if (!svg->Serialize(svg->GetDocumentNode(), VString("UTF-8"), false, false, bytes))
		return false;
	VPicture picture;
	picture.EncapsulateBlob(bytes.data(), bytes.size());
	// Parameter 1 is written last, so a failure in an earlier step leaves its picture unchanged.
	SetParamPicture(ioBlock, 1, picture);
	return true;
}
