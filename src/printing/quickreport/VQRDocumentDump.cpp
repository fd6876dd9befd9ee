/*
 * Builds the JSON text by appending to one string, with a small helper for each nested part:
 * quoted text, font, borders, data source and page area. DumpQRDocument walks the document once,
 * column by column and then break by break, and only reads from it. Keys and array entries come
 * out in a fixed order, so two dumps can be compared as plain text.
 */
#include "printing/quickreport/VQRDocumentDump.h"

#include "printing/quickreport/VQRDocument.h"

#include <cstdio>

namespace {

std::string Quoted(const std::string& inText)
{
	std::string out = "\"";
	for (const char c : inText) {
		if (c == '"' || c == '\\')
			out += '\\';
		// The cast matters where char is signed: a UTF-8 byte from 0x80 up would otherwise be
		// negative, count as below 0x20 and be escaped.
		if (uint8_t(c) < 0x20) {
			char escape[8];
			std::snprintf(escape, sizeof escape, "\\u%04x", unsigned(uint8_t(c)));
			out += escape;
		} else
			out += c;
	}
	return out + "\"";
}

std::string Font(const VQRFontInfo& inFont)
{
	return "{\"name\":" + Quoted(inFont.fName) + ",\"size\":" + std::to_string(inFont.fSize) + ",\"style\":" + std::to_string(inFont.fStyle) + ",\"align\":" + std::to_string(inFont.fAlignment) +
		",\"color\":" + std::to_string(inFont.fTextColor) + ",\"background\":" + std::to_string(inFont.fBackColor) + ",\"frame\":" + std::to_string(inFont.fFrameColor) + "}";
}

std::string Borders(const VQRCellBorders& inBorders)
{
	std::string out = "[";
	// The text starts as a lone bracket, so a size above 1 means that an entry is already there
	// and a comma is due. Two lines give [[1,0],[0,-1]].
	for (const VQRBorderLine& line : inBorders.fLines)
		out += (out.size() > 1 ? ",[" : "[") + std::to_string(line.fKind) + "," + std::to_string(line.fColor) + "]";
	return out + "]";
}

// A null reference fails both casts and so gives null, which is how a column without a source
// appears.
std::string Source(const VQRDocument_DataRef* inRef)
{
	if (const auto* field = dynamic_cast<const VQRDocument_FieldRef*>(inRef))
		return "{\"table\":" + std::to_string(field->Table()) + ",\"field\":" + std::to_string(field->Field()) + ",\"subfield\":" + std::to_string(field->Subfield()) + "}";
	if (const auto* formula = dynamic_cast<const VQRDocument_Formula*>(inRef))
		return "{\"formula\":" + Quoted(std::string(formula->Tokens().begin(), formula->Tokens().end())) + ",\"number\":" + std::to_string(formula->GetNumber()) + "}";
	return "null";
}

// The picture is represented by its size alone; its content does not enter the dump.
std::string Area(const VQRHeaderFooter& inArea)
{
	return "{\"height\":" + std::to_string(inArea.fHeight) + ",\"texts\":[" + Quoted(inArea.fTexts[0]) + "," + Quoted(inArea.fTexts[1]) + "," + Quoted(inArea.fTexts[2]) + "],\"font\":" + Font(inArea.fFont) +
		",\"picture\":" + std::to_string(inArea.fPicture.size()) + "}";
}

} // namespace

std::string DumpQRDocument(const VQRDocument& inDocument)
{
	std::string out = "{\"kind\":" + std::to_string(inDocument.GetReportKind()) + ",\"table\":" + std::to_string(inDocument.GetMasterTable()) + ",\"breakRows\":" + std::to_string(inDocument.CountBreakRows()) + ",\"columns\":[";
	for (int32_t i = 0; i < inDocument.CountColumns(); ++i) {
		const VQRDocument_Column& column = *inDocument.GetColumn(i);
		out += i ? "," : "";
		// The stored width and the automatic flag are written, not fEffectiveWidth, so measuring a
		// column does not alter its dump. The loaded values and accumulators of a run are left out
		// as well.
		out += "{\"title\":" + Quoted(column.fTitle) + ",\"source\":" + Source(column.fDataRef.get()) + ",\"width\":" + std::to_string(column.fFixedWidth) + ",\"auto\":" + std::to_string(column.fAutoWidth) +
			",\"format\":" + Quoted(column.fFormat) + ",\"repeat\":" + std::to_string(column.fRepeatValues) + ",\"hidden\":" + std::to_string(column.fHidden) + ",\"titleHidden\":" + std::to_string(column.fTitleRowHidden) +
			",\"detailHidden\":" + std::to_string(column.fDetailRowHidden) + ",\"titleFont\":" + Font(column.fTitleFont) + ",\"detailFont\":" + Font(column.fDetailFont) +
			",\"titleBorders\":" + Borders(column.fTitleBorders) + ",\"borders\":" + Borders(column.fDetailBorders) + ",\"breaks\":[";
		for (int32_t k = 0; k < column.CountBreaks(); ++k) {
			const VQRDocument_Break& cell = *column.GetBreak(k);
			out += k ? "," : "";
			out += "{\"text\":" + Quoted(cell.fText) + ",\"operations\":" + std::to_string(cell.fOperations) + ",\"hidden\":" + std::to_string(cell.fHidden) + ",\"spacing\":" + std::to_string(cell.fSpacing) +
				",\"font\":" + Font(cell.fFont) + ",\"borders\":" + Borders(cell.fBorders) + "}";
		}
		out += "]}";
	}
	out += "],\"sorts\":[";
	for (size_t p = 0; p < inDocument.GetSortList().size(); ++p)
		out += (p ? "," : "") + std::to_string(inDocument.GetSortList()[p]);
	out += "],\"header\":" + Area(inDocument.HeaderFooter(true)) + ",\"footer\":" + Area(inDocument.HeaderFooter(false)) + ",\"margins\":[";
	for (int32_t i = 0; i < 4; ++i)
		out += (i ? "," : "") + std::to_string(inDocument.fMargins[i]);
	out += "],\"output\":";
	const VQROutput::Settings* settings = inDocument.GetOutputSettings();
	if (!settings)
		out += "null";
	else {
		out += "{\"kind\":" + std::to_string(settings->GetKindCode());
		// The kind code is written for all settings; the casts add the fields that only text or
		// HTML settings have.
		if (const auto* text = dynamic_cast<const VQROutput_TextFile::Settings*>(settings))
			out += ",\"fieldDelimiter\":" + std::to_string(text->fFieldDelimiter) + ",\"recordDelimiter\":" + std::to_string(text->fRecordDelimiter);
		if (const auto* html = dynamic_cast<const VQROutput_HtmlFile::Settings*>(settings))
			out += ",\"template\":" + Quoted(html->fTemplate);
		out += "}";
	}
	return out + "}";
}
