// qzform grid load, qzform grid new: a list box's grid view from its "view" settings.
//   qzform grid load VIEW.xml [--save OUT.xml] [--cells N]
//                                  the grid view that the "view" element builds, as JSON
//                                  (settings with the row style sources, then each column with
//                                  its widths, limits, flags, events, data source, style
//                                  sources, styles, header and footer with their variables);
//                                  --save writes the view's settings back as a "view"
//                                  element; --cells adds each source's cells 1 to N as their
//                                  display texts (null for no cell)
//   qzform grid new [--save OUT.xml]             the same for a grid view built without
//                                                settings

#include "JSONStream.h"
#include "QzForm.h"

#include "app/ProgramEntry.h"
#include "forms/listbox/cells/VGridCellValue.h"
#include "forms/listbox/gridview/GridData.h"
#include "forms/listbox/gridview/VGridColumn.h"
#include "forms/listbox/gridview/VGridView.h"
#include "language/parser/ICodeDatabase.h"
#include "language/parser/VListCodeDatabase.h"

#include "platform/base/VValueBag.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <filesystem>
#include <fstream>
#include <utility>

using namespace ulmo;

namespace qzform {

namespace {

// "#RRGGBBAA".
std::string ColorText(const VGridDynamicColor& inColor)
{
	static constexpr char kHex[] = "0123456789ABCDEF";
	const VColor& color = inColor.GetColor();
	// Nine marks are laid down and the digits overwrite positions 1 to 8, so the first one stays
	// as the prefix.
	std::string rgba(9, '#');
	size_t at = 1;
	for (const unsigned component : { unsigned(color.fRed), unsigned(color.fGreen), unsigned(color.fBlue), unsigned(color.fAlpha) }) {
		// The high half of the component comes first: 200 is 0xC8 and gives C, then 8.
		rgba[at++] = kHex[(component >> 4) & 0xF];
		rgba[at++] = kHex[component & 0xF];
	}
	return rgba;
}

void WriteGridLine(JSONStream& ioOut, bool inVisible, const VGridDynamicColor& inColor)
{
	ioOut.BeginObject().Member("visible", inVisible).Member("code", int32_t(inColor.GetCode())).Member("rgba", ColorText(inColor)).EndObject();
}

void WriteDynamicColor(JSONStream& ioOut, const VGridDynamicColor& inColor)
{
	ioOut.BeginObject().Member("code", int32_t(inColor.GetCode())).Member("rgba", ColorText(inColor)).EndObject();
}

void WriteFont(JSONStream& ioOut, const VGridFont* inFont)
{
	// A missing font still writes a value, since the caller has already written the key it belongs
	// to.
	if (!inFont) {
		ioOut.Null();
		return;
	}
	ioOut.BeginObject()
		.Member("name", inFont->GetName().ToUTF8())
		.Member("size", inFont->GetSize())
		.Member("face", inFont->GetFace())
		.Member("automatic", inFont->GetAutomatic())
		.Member("style_sheet", inFont->GetStyleSheet())
		.Member("h_alignment", inFont->GetHorizontalAlignment())
		.Member("v_alignment", inFont->GetVerticalAlignment())
		.Key("color");
	// The chain above stopped right after the key, so the object written here becomes the value of
	// "color".
	WriteDynamicColor(ioOut, inFont->GetColor());
	ioOut.EndObject();
}

void WriteFormat(JSONStream& ioOut, const VGridFormat* inFormat)
{
	if (!inFormat) {
		ioOut.Null();
		return;
	}
	ioOut.BeginObject()
		.Member("alpha", inFormat->GetAlphaFormat().ToUTF8())
		.Member("numeric", inFormat->GetNumericFormat().ToUTF8())
		.Member("date", inFormat->GetDateFormat())
		.Member("time", inFormat->GetTimeFormat())
		.Member("picture", inFormat->GetPictureFormat())
		.Member("boolean", inFormat->GetBooleanKind())
		.Member("true_text", inFormat->GetTrueText().ToUTF8())
		.Member("false_text", inFormat->GetFalseText().ToUTF8())
		.Member("blank_if_null", inFormat->GetBlankIfNull())
		.EndObject();
}

void WriteBackColor(JSONStream& ioOut, const VGridColor* inColor)
{
	if (!inColor) {
		ioOut.Null();
		return;
	}
	ioOut.BeginObject().Key("even");
	WriteDynamicColor(ioOut, inColor->GetEvenColor());
	ioOut.Key("odd");
	WriteDynamicColor(ioOut, inColor->GetOddColor());
	ioOut.EndObject();
}

// The three keys are present for any displayer; a part it lacks shows as null, written by the
// part's own function.
void WriteStyles(JSONStream& ioOut, const VGridCellDisplayer& inDisplayer)
{
	ioOut.BeginObject().Key("font");
	WriteFont(ioOut, inDisplayer.GetFont());
	ioOut.Key("format");
	WriteFormat(ioOut, inDisplayer.GetFormat());
	ioOut.Key("back_color");
	WriteBackColor(ioOut, inDisplayer.GetBackColor());
	ioOut.EndObject();
}

void WriteVariable(JSONStream& ioOut, const VGridVariable& inVariable)
{
	VString name;
	inVariable.GetStoredName(name);
	ioOut.BeginObject().Member("scope", int32_t(inVariable.GetScope())).Member("name", name.ToUTF8()).EndObject();
}

void WriteStyleSources(JSONStream& ioOut, const VGridStyleSources& inSources, size_t inCount)
{
	// One index serves both the source and its key, so inCount must fit kKeys: the view passes
	// kViewCount, a column kColumnCount. A source that is not set leaves its key out instead of
	// writing null.
	ioOut.BeginObject();
	for (size_t i = 0; i < inCount; ++i)
		if (VGridData* source = inSources.Get(i))
			ioOut.Member(VGridStyleSources::kKeys[i], DescribeGridSource(source));
	ioOut.EndObject();
}

// The display texts of cells 1 to the count, in the column's format (the default one without).
void WriteCells(JSONStream& ioOut, const VGridColumn& inColumn, int32_t inCount)
{
	ioOut.BeginArray();
	const VGridFormat* own = inColumn.GetCellDisplayer().GetFormat();
	const VGridFormat format = own ? *own : VGridFormat();
	for (int32_t row = 1; row <= inCount; ++row) {
		// The pointer owns the cell, so it is freed at the end of each round. A column without
		// data takes the null branch for each row, which keeps the array at inCount entries and
		// entry N - 1 matching row N.
		std::unique_ptr<VGridCellValue> cell(inColumn.GetData() ? inColumn.GetData()->GetCellValue(row, 0) : nullptr);
		if (!cell) {
			ioOut.Null();
			continue;
		}
		VString text;
		cell->FormatForDisplay(text, format);
		ioOut.Value(text.ToUTF8());
	}
	ioOut.EndArray();
}

void WriteColumn(JSONStream& ioOut, const VGridColumn& inColumn, int32_t inCells)
{
	double minWidth = 0;
	double maxWidth = 0;
	// The limits arrive as doubles and are written below cut to whole numbers, so 99.5 shows as
	// 99.
	inColumn.GetLimits(minWidth, maxWidth);
	ioOut.BeginObject()
		.Member("name", inColumn.GetName().ToUTF8())
		.Member("width", int32_t(inColumn.GetWidth()))
		.Member("default_width", int32_t(inColumn.GetDefaultWidth()))
		.Member("min_width", int32_t(minWidth))
		.Member("max_width", int32_t(maxWidth))
		.Member("resizable", inColumn.IsResizable())
		.Member("visible", inColumn.GetVisible())
		.Member("enterable", inColumn.IsEnterable())
		.Member("contextual_menu", inColumn.HasContextualMenu())
		.Member("format_kind", inColumn.GetFormatKind())
		.Member("script", inColumn.GetScript())
		.Key("events")
		.BeginArray();
	// The mask is written as the numbers of its set bits: 0x5 gives 0 and 2. The 1 is widened to
	// 64 bits before the shift, as shifting a plain int by 32 or more is undefined.
	for (int32_t bit = 0; bit < 64; ++bit)
		if (inColumn.GetEventMask() & (uint64_t(1) << bit))
			ioOut.Value(bit);
	ioOut.EndArray();
	VString text;
	// This text is used again for the icon name further down, so the default values have to be
	// written out before that call.
	inColumn.GetDefaultValuesText(text);
	ioOut.Member("default_values", text.ToUTF8()).Member("source", DescribeGridSource(inColumn.GetData()));
	// With a count of 0 the "cells" key is left out entirely, so an absent key means not asked
	// for, not an empty source.
	if (inCells > 0) {
		ioOut.Key("cells");
		WriteCells(ioOut, inColumn, inCells);
	}
	ioOut.Key("style_sources");
	WriteStyleSources(ioOut, inColumn.GetStyleSources(), VGridStyleSources::kColumnCount);
	ioOut.Key("styles");
	WriteStyles(ioOut, inColumn.GetCellDisplayer());
	ioOut.Member("entry_filter", inColumn.GetCellDisplayer().GetEntryFilter().ToUTF8());
	// Header, footer and the variable of each are dereferenced directly, so a column given to this
	// function must have all of them.
	const VGridHeader& header = *inColumn.GetHeader();
	header.GetIconName(text);
	ioOut.Key("header")
		.BeginObject()
		.Member("name", header.GetName().ToUTF8())
		.Member("title", header.GetTitle().ToUTF8())
		.Key("icon")
		.BeginObject()
		.Member("source", header.GetIconSource())
		.Member("location", header.GetIconLocation())
		.Member("name", text.ToUTF8())
		.EndObject()
		.Key("variable");
	WriteVariable(ioOut, *header.GetVariable());
	ioOut.EndObject();
	const VGridFooter& footer = *inColumn.GetFooter();
	ioOut.Key("footer")
		.BeginObject()
		.Member("name", footer.GetName().ToUTF8())
		.Member("content", footer.GetContentKind())
		.Member("value_kind", footer.GetFooterValueKind())
		.Key("variable");
	WriteVariable(ioOut, *footer.GetVariable());
	ioOut.Key("styles");
	WriteStyles(ioOut, footer.GetDisplayer());
	// The first call closes the footer, the second the column object opened at the top.
	ioOut.EndObject().EndObject();
}

// The view's settings, then its columns, as one JSON text.
std::string DescribeGridView(const VGridView& inView, int32_t inCells)
{
	// The stream writes into this string, and the functions called below append to the same
	// stream. Each must leave it with its own objects closed, or what follows would nest in the
	// wrong place.
	std::string text;
	JSONStream out(text);
	out.BeginObject()
		.Key("settings")
		.BeginObject()
		.Member("columns", inView.GetColumnCount())
		.Member("toolkit_columns", inView.GetCellColsList().size())
		.Member("selection", int32_t(inView.GetCellSelectionMode()))
		.Member("sortable", inView.IsSortable())
		.Member("moveable_rows", inView.CanMoveRows())
		.Member("focusable", inView.IsFocusable())
		.Member("fixed_columns", inView.GetFixedColumnCount())
		.Member("locked_columns", inView.GetLockedColumnCount())
		.Member("hierarchical", inView.IsHierarchical())
		.Member("transparent", inView.IsTransparent())
		.Member("go_to_page", inView.GoesToPage())
		.Member("memorize_value", inView.IsValueMemorized())
		.Member("quick_report_features", inView.AreQuickReportFeaturesEnabled())
		.Member("column_resizing", inView.GetColumnResizing())
		.Member("row_height", inView.GetDefaultRowHeight())
		.Member("header_height", int32_t(inView.GetColHeaderHeight()))
		.Member("footer_height", int32_t(inView.GetColFooterHeight()))
		.Member("show_headers", inView.IsColHeadersVisible())
		.Member("show_footers", inView.IsColFootersVisible())
		.Member("h_scrollbar_mode", inView.GetHScrollbarMode())
		.Member("v_scrollbar_mode", inView.GetVScrollbarMode())
		.Key("horizontal_lines");
	WriteGridLine(out, inView.HasHorizontalLines(), inView.GetHorizontalLineColor());
	out.Key("vertical_lines");
	WriteGridLine(out, inView.IsVerticalGridVisible(), inView.GetVerticalLineColor());
	// Unlike the back color of a column's styles, the view's is written as two plain color texts,
	// without their codes.
	VGridColor back;
	inView.GetBackColor(back);
	out.Key("back_color").BeginObject().Member("even", ColorText(back.GetEvenColor())).Member("odd", ColorText(back.GetOddColor())).EndObject();
	out.Key("style_sources");
	WriteStyleSources(out, inView.GetStyleSources(), VGridStyleSources::kViewCount);
	// Closes "settings" first, so that "columns" stands beside it and not inside it.
	out.EndObject().Key("columns").BeginArray();
	// Column positions count from 1, so the last one equals the column count.
	for (int32_t position = 1; position <= inView.GetColumnCount(); ++position)
		WriteColumn(out, *inView.GetGridColumn(position), inCells);
	out.EndArray().EndObject();
	return text;
}

bool ReadViewBag(const std::string& inPath, VValueBag& outBag)
{
	// With an error code given, file_size reports a missing or unreadable path through it instead
	// of throwing, and the function can answer false.
	std::error_code error;
	const uintmax_t size = std::filesystem::file_size(inPath, error);
	std::ifstream file(inPath, std::ios::binary);
	std::string text;
	// The size is checked before resize, which would throw on a length beyond max_size.
	if (!error && file && size < std::string().max_size()) {
		text.resize(size_t(size));
		// A read that comes up short sets the stream's fail state, so a file that shrank after its
		// size was taken is caught by the test below. An empty file passes here and goes on to the
		// XML loader as empty text.
		file.read(text.data(), std::streamsize(size));
	}
	if (error || !file) {
		std::fprintf(stderr, "qzform: cannot read %s\n", inPath.c_str());
		return false;
	}
	VString xml;
	xml.FromUTF8(text.data(), text.size());
	VString message;
	// The loader is given the element name "view" and a message to fill, which the error line then
	// shows.
	if (outBag.LoadFromXML(xml, VString("view"), &message) != VE_OK) {
		std::fprintf(stderr, "qzform: %s is no \"view\" element: %s\n", inPath.c_str(), message.ToUTF8().c_str());
		return false;
	}
	return true;
}

bool WriteViewBag(const VGridView& inView, const std::string& inPath)
{
	// The view is saved to a bag and dumped under the same element name that ReadViewBag loads, so
	// the two functions agree on the root.
	VValueBag saved;
	inView.SaveToBag(saved);
	VString xml;
	saved.DumpXML(xml, VString("view"), true);
	std::ofstream file(inPath, std::ios::binary | std::ios::trunc);
	file << xml.ToUTF8();
	// A failed open or write leaves the stream failed, and flushing pushes out what is still
	// buffered, so this one test covers all three. Without the flush, a late write error would
	// only arise in the destructor, unseen.
	if (!file.flush()) {
		std::fprintf(stderr, "qzform: cannot write %s\n", inPath.c_str());
		return false;
	}
	return true;
}

// Whether a source element (a "kind" attribute and its child) is a field or an expression.
bool IsFormulaSource(const VValueBag* inSource)
{
	// Null is accepted so that callers can pass the result of an element lookup directly.
	if (!inSource)
		return false;
	// An element without a "kind" counts as an array source, hence as no formula.
	const sLONG kind = inSource->GetLongOrDefault("kind", kGridDataArray);
	return kind == kGridDataField || kind == kGridDataExpression;
}

// Whether a "data_style" element holds a formula source.
bool HoldsFormulaStyles(const VValueBag& inBag)
{
	// All the keys are tried, for a view as for a column, though a view writes only the first
	// kViewCount of them.
	const VValueBag* styles = inBag.GetUniqueElement("data_style");
	return styles && std::any_of(std::begin(VGridStyleSources::kKeys), std::end(VGridStyleSources::kKeys), [&](const char* inKey) { return IsFormulaSource(styles->GetUniqueElement(inKey)); });
}

// Whether the view's or a column's sources hold formulas: fields or expressions.
bool HoldsFormulas(const VValueBag& inView)
{
	// The view's own styles come first, then each column's data source and styles; the first
	// formula found ends the search.
	if (HoldsFormulaStyles(inView))
		return true;
	// Elements are numbered from 1, so the count itself is the last index.
	for (VIndex i = 1; i <= inView.GetElementsCount("column"); ++i) {
		const VValueBag* column = inView.GetNthElement("column", i);
		if (column && (IsFormulaSource(column->GetUniqueElement("datasource")) || HoldsFormulaStyles(*column)))
			return true;
	}
	return false;
}

} // namespace

int GridView(const std::vector<std::string>& inArgs, std::ostream& outStream)
{
	const char* usage = "usage: qzform grid load VIEW.xml [--save OUT.xml] [--cells N] | qzform grid new [--save OUT.xml]";
	const bool load = !inArgs.empty() && inArgs[0] == "load";
	// Options begin after the command word, and for load after the file path too: index 2 for
	// load, 1 otherwise.
	const size_t first = load ? 2 : 1;
	if (inArgs.empty() || (load && inArgs.size() < 2))
		throw UsageError(usage);
	std::string savePath;
	int32_t cells = 0;
	// An option that takes a value consumes the next argument. When it comes last without one, it
	// matches no branch and ends in the usage error, as does --cells without load.
	for (size_t i = first; i < inArgs.size(); ++i) {
		if (inArgs[i] == "--save" && i + 1 < inArgs.size())
			savePath = inArgs[++i];
		else if (load && inArgs[i] == "--cells" && i + 1 < inArgs.size())
			cells = std::clamp(std::atoi(inArgs[++i].c_str()), 0, 100000);
		else
			throw UsageError(usage);
	}
	// The bag is created for a new view as well, but then stays empty and unread.
	VRefPtr<VValueBag> bag(new VValueBag, false);
	if (load && !ReadViewBag(inArgs[1], *bag))
		return 1;
	// Fields and expressions parse their texts: only then does the language start.
	VListCodeDatabase names;
	// Kept in a variable because the same answer decides twice: whether the host database is set
	// here and whether it is taken away at the end.
	const bool parses = load && HoldsFormulas(*bag);
	if (parses) {
		if (!StartRuntime()) {
			std::fprintf(stderr, "qzform: cannot start the language (grammar file or texts missing)\n");
			return 1;
		}
		names.SetAcceptsDotSyntax(true);
		// Has to happen before LoadFromBag, which parses the formulas. The pointer refers to a
		// local object, so it is reset before this function returns.
		SetHostCodeDatabase(&names);
	}
	int status = 0;
	{
		// The inner block ends the view's life before the host database is reset, so the view is
		// built, described and destroyed with the names in place.
		VGridView view(nullptr, nullptr, 0);
		if (load)
			view.LoadFromBag(*bag);
		// Saving comes before describing: if the file cannot be written, no JSON is printed and
		// the status is 1. Control still falls through to the reset below instead of returning
		// from here.
		if (!savePath.empty() && !WriteViewBag(view, savePath))
			status = 1;
		else
			outStream << DescribeGridView(view, cells) << "\n";
	}
	if (parses)
		SetHostCodeDatabase(nullptr);
	return status;
}

} // namespace qzform
