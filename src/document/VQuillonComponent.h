#pragma once

// The styled-document component ('qln1'): it makes the language's document objects, tells
// them from other objects, writes documents as web pages, and pushes its own errors.

#include "document/VQuillonDocumentObject.h"

#include "platform/base/VTypes.h"

#include <string>
#include <string_view>

// The component's errors.
constexpr ulmo::OsType kComponentQuillon = ulmo::MakeOsType("qln1");
enum : ulmo::sLONG {
	kQuillonErrorExportRefused = 105, // a format or destination not written
	kQuillonErrorImportRefused = 106, // a file or BLOB that is not read, a copy of no range
	kQuillonErrorNotADocument = 107, // a parameter holds no document object
	kQuillonErrorNoBookmark = 110, // a bookmark cannot be made
	kQuillonErrorBreakInPagePart = 111, // a page, column or section break in a header or footer
	kQuillonErrorTableInTable = 112, // a table inside a table
	kQuillonErrorTableSize = 113, // a count or size out of range
	kQuillonErrorNotATable = 114, // a table command's target is no table
	kQuillonErrorOutsideTable = 115, // a row or column outside the table
	kQuillonErrorTableFull = 116, // a table that cannot take another row
	kQuillonErrorListNotArray = 201, // a list of values into a variable that is no array
	kQuillonErrorAttributeKind = 203, // an attribute's value or variable of the wrong kind
	kQuillonErrorUnknownAttribute = 205, // a name that is no attribute's
};

constexpr ulmo::sLONG kQuillonDebugLineFrames = 1;

class VQuillonComponent {
public:
	// The document object behind a language object; null for any other object.
	static VQuillonDocumentObject* GetDocumentObject(const ulmo::VJSONObject* inObject) { return VQuillonDocumentObject::CastJSONObject(inObject); }
	// Pushes the error (the component's by default) on the current error context, with one
	// named text parameter when a name is given.
	static ulmo::VError PushError(ulmo::sLONG inNumber, ulmo::OsType inSignature = kComponentQuillon, const char* inParameterName = nullptr, const ulmo::VString& inParameterValue = ulmo::VString());
	// The component's debugging flags, process-wide; bit 1 (kQuillonDebugLineFrames) frames
	// each printed line's box.
	static void SetDebugFlags(ulmo::sLONG inFlags);
	static ulmo::sLONG GetDebugFlags();

	// A new document (one reference, for the caller): empty, or a copy of a fragment whose
	// pictures are those inImages keeps.
	static VQuillonDocumentObject* NewDocumentObject(const VDocParagraph* inFragment = nullptr, const VDocText* inImages = nullptr);

	// --- Exports: every text and attribute value escaped; links only of the http, https and
	// mailto schemes become anchors (others show their text).
	// An HTML page: one p element a paragraph, its runs in spans, each picture an img whose
	// source is inImagePrefix and the picture's file name (ImageFileName).
	static std::string ExportToHTML(const VDocText& inDocument, const std::string& inImagePrefix);
	// A single-file web archive: multipart/related whose parts (the page, then each picture)
	// are in base64.
	static std::string ExportToMHTML(const VDocText& inDocument);
	// The file name a picture is written under: its identifier and its type's extension.
	static std::string ImageFileName(const ulmo::VString& inID, const VDocImage& inImage);
};
