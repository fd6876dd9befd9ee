/*
 * Builds the XML text in fText event by event. A start tag is left without its '>' so that
 * attributes can still be added; the next child, text or layout closes it, and an element ended
 * before that gets '/>'. The stack of open names supplies the end tags and the indentation depth.
 */
#include "platform/markup/VSaxWriter.h"

namespace ulmo {

void VSaxWriter::StartDocument()
{
	fText = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
	if (fIndent)
		fText.AppendUniChar('\n');
}

bool VSaxWriter::IsValidName(const VString& inName)
{
	if (inName.IsEmpty())
		return false;
	// Digits, '-' and '.' pass from the second character on: "a1" is accepted, "1a" refused.
	for (VIndex i = 0; i < inName.GetLength(); ++i) {
		UniChar c = inName[i];
		bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' || c >= 0xC0;
		bool other = (c >= '0' && c <= '9') || c == '-' || c == '.';
		if (!letter && !(other && i > 0))
			return false;
	}
	return true;
}

void VSaxWriter::NewLine()
{
	if (!fIndent)
		return;
	if (!fText.IsEmpty() && fText[fText.GetLength() - 1] != '\n')
		fText.AppendUniChar('\n');
	fText.AppendUniCharRepeat('\t', VIndex(fOpen.size()));
}

void VSaxWriter::CloseStartTag()
{
	if (fStartTagOpen) {
		fText.AppendUniChar('>');
		fStartTagOpen = false;
	}
}

void VSaxWriter::StartElement(const VString& inName)
{
	CloseStartTag();
	if (!fHasText)
		NewLine();
	fText.AppendUniChar('<');
	fText.AppendString(inName);
	fOpen.push_back(inName);
	fStartTagOpen = true;
	fHasText = false;
}

bool VSaxWriter::AddAttribute(const VString& inName, const VString& inValue)
{
	if (!fStartTagOpen)
		return false;
	VString value(inValue);
	value.TranscodeToXML();
	fText.AppendUniChar(' ');
	fText.AppendString(inName);
	fText.AppendCString("=\"");
	fText.AppendString(value);
	fText.AppendUniChar('"');
	return true;
}

void VSaxWriter::AddCharacters(const VString& inText)
{
	// Returning before the start tag is closed lets an element given only empty text still end as
	// '/>'.
	if (inText.IsEmpty())
		return;
	CloseStartTag();
	VString text(inText);
	text.TranscodeToXML();
	fText.AppendString(text);
	fHasText = true;
}

void VSaxWriter::EndElement()
{
	if (fOpen.empty())
		return;
	VString name = fOpen.back();
	// Popped before NewLine, so the end tag is indented like its start tag.
	fOpen.pop_back();
	if (fStartTagOpen) {
		fText.AppendCString("/>");
		fStartTagOpen = false;
	} else {
		if (!fHasText)
			NewLine();
		fText.AppendCString("</");
		fText.AppendString(name);
		fText.AppendUniChar('>');
	}
	fHasText = false;
}

void VSaxWriter::AddLayout(const VString& inText)
{
	CloseStartTag();
	fText.AppendString(inText);
}

void VSaxWriter::TakeText(VString& outText)
{
	outText = fText;
	// Only the text is forgotten: open elements and a pending start tag carry over to the next
	// piece.
	fText.Clear();
}

void VSaxWriter::EndDocument()
{
	while (!fOpen.empty())
		EndElement();
	if (fIndent)
		fText.AppendUniChar('\n');
}

} // namespace ulmo
