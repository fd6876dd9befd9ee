#pragma once

// Rewrites a statement of the ODBC commands before it is prepared: comments go, and every
// reference to language data written in the text (":name", "<<name>>", ":[Table]Field", a
// pointer variable) becomes a "?" marker, listed in text order so that its value is bound as a
// parameter and never pasted into the text.

#include "platform/base/VString.h"

#include <cstdint>
#include <vector>

class VDBLanguageContext;

// A reference found in the text: a variable (scope 0 local, 1 process, 2 interprocess, its
// name) or a field (table and field numbers).
struct ODBCTextReference {
	enum Kind : int16_t { kField = 0, kVariable = 1 };
	int16_t fKind = kVariable;
	uint8_t fScope = 1;
	ulmo::VString fName;
	int16_t fTable = 0;
	int16_t fField = 0;
};

class VStmtPreprocessor {
public:
	// Names are resolved with inResolve: true when the reference designates data (it may turn
	// a variable holding a pointer into what it points to), false to leave the text as typed.
	using Resolver = bool (*)(void* inData, ODBCTextReference& ioReference);

	VStmtPreprocessor(const ulmo::VString& inText, Resolver inResolve, void* inData);

	// Drops "/* */" and "//" comments outside quotes.
	void StripComments();
	// Fills the output text and the references from the source text; 0.
	int16_t ReplaceReferences();
	const ulmo::VString& GetOutput() const { return fOutput; }
	const ulmo::VString& GetSource() const { return fSource; }
	const std::vector<ODBCTextReference>& GetReferences() const { return fReferences; }

private:
	// From the index after the introducer: the index of the reference's last character, or
	// -100 when nothing there is a reference.
	int32_t ParseReference(int32_t inIndex);

	std::vector<ODBCTextReference> fReferences;
	ulmo::VString fOutput;
	ulmo::VString fSource;
	Resolver fResolve;
	void* fData;
};
