#pragma once

// A document written event by event: its own output settings, the stack of open elements and
// the indentation, every text going through the XML module's formatter into the open document
// of the language reference it was made for.

#include "platform/markup/IXMLSaxStreams.h"
#include "xml/dom/VXMLSettings.h"

#include <cstdint>
#include <memory>
#include <vector>

class VDBLanguageContext;

namespace ulmo {
class VFileDesc;
}

class XMLQzSaxWriter : private ulmo::IXMLByteSink {
public:
	// IsOk tells whether the formatter could be made for the settings' encoding.
	XMLQzSaxWriter(int32_t inDocumentRef, const VXMLSettings& inSettings);
	~XMLQzSaxWriter() override;
	XMLQzSaxWriter(const XMLQzSaxWriter&) = delete;
	XMLQzSaxWriter& operator=(const XMLQzSaxWriter&) = delete;

	int32_t GetDocumentRef() const { return fDocumentRef; }
	VXMLSettings& GetSettings() { return fSettings; }
	bool IsOk() const { return fOk; }

	// The command's context (none: unbound); the open document is resolved through it at the
	// first write of the command.
	void Bind(VDBLanguageContext* inContext);
	VDBLanguageContext* GetContext() const { return fContext; }
	// The document of the reference, resolved for the bound command; none when closed.
	ulmo::VFileDesc* ResolveDocument();

	// The text through the formatter, escaped or raw.
	void Write(const ulmo::VString& inText, bool inEscaped = false);
	void WriteLineBreak();
	void WriteIndent();
	// Ends a start tag left open with ">" (and a line break when asked).
	void CloseStartTag(bool inLineBreak);
	// 0, -9916 (no open element) or -36 (a write failed).
	int32_t CloseElement();
	// The byte order mark of the encoding and the declaration line.
	void WriteDeclaration();

	// A start tag is opened: pushes the name and writes the indentation (the pending "<name"
	// and attributes are the caller's).
	void BeginElement(const ulmo::VString& inName);
	// After the start tag's text: one level deeper while indenting.
	void EnterElement();
	bool HasOpenElements() const { return !fOpen.empty(); }
	bool IsAtLineStart() const { return fAtLineStart; }
	// Comments sit one level deeper while indenting.
	void ShiftLevel(int32_t inBy);

private:
	bool PutBytes(const void* inBytes, size_t inCount) override;
	void WriteByteOrderMark(const void* inBytes, size_t inSize);

	VXMLSettings fSettings;
	const ulmo::VString fUnit{ "   " };
	int32_t fDocumentRef;
	int32_t fLevel = 0;
	bool fStartTagOpen = false;
	bool fAtLineStart = false;
	bool fOk = true;
	std::vector<ulmo::VString> fOpen;
	std::unique_ptr<ulmo::IXMLSaxFormatter> fFormatter;
	VDBLanguageContext* fContext = nullptr;
	ulmo::VFileDesc* fDocument = nullptr;
};
