#pragma once

// Writes XML as a stream of events: elements opened and closed in order, attributes of the
// element just opened, character data. Names and texts are escaped; the result is always
// well formed as long as every opened element is closed (EndDocument closes the rest).

#include "platform/base/VString.h"

#include <vector>

namespace ulmo {

class VSaxWriter {
public:
	explicit VSaxWriter(bool inWithIndentation = true)
		: fIndent(inWithIndentation)
	{}

	void StartDocument();
	void StartElement(const VString& inName);
	// Only right after StartElement; ignored otherwise (false).
	bool AddAttribute(const VString& inName, const VString& inValue);
	void AddCharacters(const VString& inText);
	void EndElement();
	// Closes every element still open.
	void EndDocument();
	// Text as it stands, between elements (a writer laying its document out itself); closes
	// the start tag of the element just opened.
	void AddLayout(const VString& inText);
	// Closes the start tag of the element just opened: its content follows, and it ends with
	// an end tag.
	void CloseStartTag();
	// What was written since the last call, handed out and forgotten (a writer streaming to a
	// file).
	void TakeText(VString& outText);

	const VString& GetText() const { return fText; }
	VIndex GetDepth() const { return VIndex(fOpen.size()); }

	// Whether a text is an XML name (letters, digits, '_', '-', '.', ':'; no leading digit,
	// '-' or '.').
	static bool IsValidName(const VString& inName);

private:
	void NewLine();

	VString fText;
	std::vector<VString> fOpen;
	bool fStartTagOpen = false;
	bool fHasText = false; // the innermost element got character data: no layout inside it
	bool fIndent;
};

} // namespace ulmo
