/*
 * Builds XML text piece by piece and sends it to an open document. Write passes text to the
 * formatter, which was given this object as its sink, and the encoded bytes come back through
 * PutBytes. BeginElement, EnterElement and CloseElement share the stack of open names, the level
 * and the two flags that choose between "/>" and an end tag and decide on its indentation. Bind
 * must be called with a context first, or the bytes have nowhere to go.
 */
#include "xml/sax/XMLQzSaxWriter.h"

#include "language/context/LanguageServices.h"
#include "language/context/VDBLanguageContext.h"
#include "platform/base/VFileDesc.h"
#include "platform/markup/IXMLDomWrapper.h"

using namespace ulmo;

XMLQzSaxWriter::XMLQzSaxWriter(int32_t inDocumentRef, const VXMLSettings& inSettings)
	: fSettings(inSettings)
	, fDocumentRef(inDocumentRef)
{
	IXMLDomWrapper* dom = GetXMLDomWrapper();
	fFormatter.reset(dom ? dom->CreateSaxFormatter(fSettings.GetEncoding(), this) : nullptr);
	fOk = fFormatter != nullptr;
}

XMLQzSaxWriter::~XMLQzSaxWriter() = default;

void XMLQzSaxWriter::Bind(VDBLanguageContext* inContext)
{
	fContext = inContext;
	// Forgetting the document forces a new lookup in the next command, as it may have been closed
	// in between.
	fDocument = nullptr;
}

VFileDesc* XMLQzSaxWriter::ResolveDocument()
{
	if (!fDocument && fContext)
		if (VQzFileManager* files = fContext->GetFileManager())
			fDocument = fDocumentRef > 0 ? files->FindFileDesc(fDocumentRef) : nullptr;
	return fDocument;
}

bool XMLQzSaxWriter::PutBytes(const void* inBytes, size_t inCount)
{
	VFileDesc* document = ResolveDocument();
	// With no document the bytes are dropped.
	return !document || document->PutDataAtPos(inBytes, VSize(inCount), -1) == VE_OK;
}

void XMLQzSaxWriter::Write(const VString& inText, bool inEscaped)
{
	if (!fFormatter || !fFormatter->Write(inText, inEscaped))
		fOk = false;
	fAtLineStart = false;
}

void XMLQzSaxWriter::WriteLineBreak()
{
	if (!fSettings.GetIndent())
		return;
	Write(VString("\r\n"));
	// This must follow Write, which clears the flag.
	fAtLineStart = true;
}

void XMLQzSaxWriter::WriteIndent()
{
	if (fLevel <= 0)
		return;
	VString indent;
	for (int32_t i = 0; i < fLevel; ++i)
		indent += fUnit;
	Write(indent);
}

void XMLQzSaxWriter::CloseStartTag(bool inLineBreak)
{
	if (!fStartTagOpen)
		return;
	fStartTagOpen = false;
	Write(VString(">"));
	if (inLineBreak)
		WriteLineBreak();
}

// The level drops before the end tag is written, so the tag lines up with its start tag. It is
// indented only at the start of a line, which keeps "<a>text</a>" together.
int32_t XMLQzSaxWriter::CloseElement()
{
	if (fOpen.empty())
		return -9916;
	VString name = fOpen.back();
	fOpen.pop_back();
	if (fSettings.GetIndent())
		--fLevel;
	if (fStartTagOpen) {
		fStartTagOpen = false;
		Write(VString("/>"));
	} else {
		if (fAtLineStart)
			WriteIndent();
		Write(VString("</") + name + VString(">"));
	}
	WriteLineBreak();
	return fOk ? 0 : -36;
}

// The mark goes straight to the document, because the formatter would encode its bytes as text.
void XMLQzSaxWriter::WriteByteOrderMark(const void* inBytes, size_t inSize)
{
	if (!PutBytes(inBytes, inSize))
		fOk = false;
}

void XMLQzSaxWriter::WriteDeclaration()
{
	const VString& encoding = fSettings.GetEncoding();
	// The marks are those of little-endian order for UTF-16 and UTF-32. Encodings not tested below
	// get no mark.
	static const unsigned char kUTF8[] = { 0xEF, 0xBB, 0xBF };
	static const unsigned char kUTF16[] = { 0xFF, 0xFE };
	static const unsigned char kUTF32[] = { 0xFF, 0xFE, 0x00, 0x00 };
	if (encoding.EqualToString(VString("UTF-8")))
		WriteByteOrderMark(kUTF8, sizeof kUTF8);
	else if (encoding.EqualToString(VString("UTF-16")))
		WriteByteOrderMark(kUTF16, sizeof kUTF16);
	else if (encoding.EqualToString(VString("UTF-32")) || encoding.EqualToString(VString("UCS4")) || encoding.EqualToString(VString("UCS-4")) || encoding.EqualToString(VString("UCS_4")))
		WriteByteOrderMark(kUTF32, sizeof kUTF32);
	VString declaration = VString("<?xml version=\"1.0\" encoding=\"") + encoding + VString("\"");
	if (fSettings.GetStandalone())
		declaration += VString(" standalone=\"yes\"");
	declaration += VString("?>");
	Write(declaration);
	WriteLineBreak();
}

void XMLQzSaxWriter::BeginElement(const VString& inName)
{
	fStartTagOpen = true;
	fOpen.push_back(inName);
	// The level is still that of the parent's content, since EnterElement raises it later: at
	// level 2 the tag starts after six spaces.
	WriteIndent();
}

void XMLQzSaxWriter::EnterElement()
{
	if (fSettings.GetIndent())
		++fLevel;
}

void XMLQzSaxWriter::ShiftLevel(int32_t inBy)
{
	if (fSettings.GetIndent())
		fLevel += inBy;
}
