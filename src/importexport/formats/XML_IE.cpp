#include "importexport/formats/XML_IE.h"

#include "platform/base/VBlob.h"

#include <filesystem>
#include <fstream>

using namespace ulmo;

namespace {

bool IsNameStart(UniChar inChar)
{
	return (inChar >= 'A' && inChar <= 'Z') || (inChar >= 'a' && inChar <= 'z') || inChar == '_' || inChar == ':' || (inChar >= 0xC0 && inChar != 0xD7 && inChar != 0xF7);
}

bool IsNameChar(UniChar inChar)
{
	return IsNameStart(inChar) || (inChar >= '0' && inChar <= '9') || inChar == '.' || inChar == '-' || inChar == 0xB7;
}

} // namespace

bool XML_IE::IsValidName(const VString& inName)
{
	if (inName.IsEmpty() || !IsNameStart(inName.GetUniChar(1)))
		return false;
	for (VIndex i = 2; i <= inName.GetLength(); ++i) {
		if (!IsNameChar(inName.GetUniChar(i)))
			return false;
	}
	return true;
}

VString XML_IE::MakeElementName(const VString& inName, sLONG inNumber, const char* inPrefix, bool inReplaceSpaces)
{
	if (!inReplaceSpaces)
		return inName;
	VString name;
	for (VIndex i = 1; i <= inName.GetLength(); ++i) {
		UniChar c = inName.GetUniChar(i);
		name.AppendUniChar(c == ' ' ? UniChar('_') : c);
	}
	if (!name.IsEmpty() && (!IsNameStart(name.GetUniChar(1)) || name.BeginsWith(VString("xml"), false)))
		name = VString("_") + name;
	if (!IsValidName(name))
		name = VString((std::string(inPrefix) + (inNumber != 0 ? std::to_string(inNumber) : std::string())).c_str());
	return name;
}

VString XML_IE::EscapeText(const VString& inText)
{
	VString text;
	for (VIndex i = 1; i <= inText.GetLength(); ++i) {
		UniChar c = inText.GetUniChar(i);
		switch (c) {
			case '&': text += VString("&amp;"); break;
			case '<': text += VString("&lt;"); break;
			case '>': text += VString("&gt;"); break;
			case '"': text += VString("&quot;"); break;
			default:
				if (c >= 0x20 || c == '\t' || c == '\n' || c == '\r')
					text.AppendUniChar(c);
				break;
		}
	}
	return text;
}

VString XML_IE::GetXMLText(const IE_Field& inItem, size_t inRow) const
{
	const VValueSingle* value = inItem.GetValue(inRow);
	if (const auto* blob = dynamic_cast<const VBlob*>(value); blob && !blob->IsNull()) {
		std::vector<uBYTE> bytes(blob->GetSize());
		VString text;
		if (blob->GetData(bytes.data(), bytes.size()) == VE_OK)
			text.EncodeBase64(bytes.data(), bytes.size());
		return text;
	}
	VString text;
	inItem.GetText(inRow, text);
	return text;
}

bool XML_IE::WriteLine(const VString& inText, int inTabs)
{
	if (fSettings->fWithIndentation) {
		for (int i = 0; i < inTabs; ++i)
			(void)WriteText(VString("\t"));
	}
	return WriteText(inText) && (!fSettings->fWithIndentation || WriteEndOfLine());
}

VString XML_IE::MakeDeclarations()
{
	VString declarations;
	VString children;
	VString eol = fSettings->fWithIndentation ? VString(GetPlatform() == 1 ? "\r" : GetPlatform() == 3 ? "\n" : "\r\n") : VString();
	for (const VString& name : fValueNames) {
		if (name.IsEmpty())
			continue;
		declarations += VString("<!ELEMENT ") + name + VString(" (#PCDATA)>") + eol;
		children += (children.IsEmpty() ? VString() : VString(", ")) + name + VString("?");
	}
	declarations += VString("<!ELEMENT ") + fRecordName + VString(" (") + children + VString(")>") + eol;
	declarations += VString("<!ELEMENT Root (") + fRecordName + VString("*)>") + eol;
	return declarations;
}

bool XML_IE::WriteHeader()
{
	const IE_Structure* structure = fSettings->GetStructure();
	bool replace = fSettings->fReplaceSpaces;
	fRecordName = MakeElementName(structure ? structure->GetTableName(fSettings->fTable) : VString(), 1, "Table_", replace);
	if (fRecordName.IsEmpty())
		fRecordName = VString("Table_1");
	fValueNames.clear();
	sLONG number = 0;
	for (auto& item : fSettings->GetExportItems()) {
		const VString& title = item->GetTitle();
		fValueNames.push_back(title.IsEmpty() ? VString() : MakeElementName(title, ++number, "Field_", replace));
	}
	if (fSettings->fEncoding.EqualToString(VString("UTF-16"), false))
		(void)WriteBytes("\xFF\xFE", 2);
	VString name;
	(void)VTextConverters::GetNameFromCharSet(GetCharSet(), name);
	(void)WriteLine(VString("<?xml version=\"1.0\" encoding=\"") + name + VString("\"?>"), 0);
	switch (fSettings->fDTDMode) {
		case kIEDTDInside:
			(void)WriteLine(VString("<!DOCTYPE Root ["), 0);
			(void)WriteText(MakeDeclarations());
			(void)WriteLine(VString("]>"), 0);
			break;
		case kIEDTDOutside: {
			std::filesystem::path dtd = std::filesystem::path(fSettings->GetFilePath()).replace_extension(".dtd");
			std::string bytes;
			VString content = VString("<?xml version=\"1.0\" encoding=\"") + name + VString("\"?>\n") + MakeDeclarations();
			(void)ConvertText(content, bytes);
			std::ofstream(dtd, std::ios::binary | std::ios::trunc).write(bytes.data(), std::streamsize(bytes.size()));
			VString file;
			file.FromUTF8(dtd.filename().string());
			(void)WriteLine(VString("<!DOCTYPE Root SYSTEM \"") + EscapeText(file) + VString("\">"), 0);
			break;
		}
		case kIEDTDReference: (void)WriteLine(VString("<!DOCTYPE Root SYSTEM \"") + EscapeText(fSettings->fDTDName) + VString("\">"), 0); break;
		default: break;
	}
	if (fSettings->fStyleSheetMode == kIEStyleSheetReference && !fSettings->fStyleSheetName.IsEmpty())
		(void)WriteLine(VString("<?xml-stylesheet type=\"text/xsl\" href=\"") + EscapeText(fSettings->fStyleSheetName) + VString("\"?>"), 0);
	return WriteLine(VString("<Root>"), 0);
}

bool XML_IE::WriteRecord(sLONG inRow)
{
	(void)WriteLine(VString("<") + fRecordName + VString(">"), 1);
	IE_FieldList& items = fSettings->GetExportItems();
	for (size_t c = 0; c < items.size() && c < fValueNames.size(); ++c) {
		const VString& name = fValueNames[c];
		if (name.IsEmpty())
			continue;
		(void)WriteLine(VString("<") + name + VString(">") + EscapeText(GetXMLText(*items[c], size_t(inRow))) + VString("</") + name + VString(">"), 2);
	}
	return WriteLine(VString("</") + fRecordName + VString(">"), 1);
}

bool XML_IE::WriteFooter()
{
	return WriteLine(VString("</Root>"), 0);
}
