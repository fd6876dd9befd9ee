#pragma once

// Reads JSON text into JSON values. Malformed or truncated text gives an error with its
// position; nesting deeper than kJSONMaxDepth is refused.

#include "platform/base/VJSONValue.h"

#include <string>
#include <string_view>

namespace ulmo {

// Importer options (bits).
enum EJSONImporterOptions : sLONG {
	JSON_IMPORT_DEFAULT = 0,
	// A leading byte order mark is skipped (otherwise it is a syntax error).
	JSON_IMPORT_SKIP_BOM = 1,
	// "//" and "/* */" comments count as white space.
	JSON_IMPORT_ALLOW_COMMENTS = 2,
	// The line of every value is recorded by its path (see GetPathsLines).
	JSON_IMPORT_TRACK_PATHS = 8,
	// Strings holding an ISO 8601 date ("2020-01-31", "2020-01-31T10:00:00Z") become dates.
	JSON_IMPORT_DATES = 128
};

class VFile;

// A failed parse also pushes an error on the task's error context, whose action description
// is the error message.
class VJSONImporter {
public:
	// Name callers give to the property that holds the paths and lines in a parsed object.
	static const VString sNameOfThePropertyWithPathsAndLines;

	explicit VJSONImporter(const VString& inText, sLONG inOptions = JSON_IMPORT_DEFAULT);
	// UTF-8 text; the bytes must outlive the importer.
	explicit VJSONImporter(std::string_view inUTF8, sLONG inOptions = JSON_IMPORT_DEFAULT);
	explicit VJSONImporter(const char* inUTF8, sLONG inOptions = JSON_IMPORT_DEFAULT)
		: VJSONImporter(std::string_view(inUTF8), inOptions)
	{}

	// Reads the one value the text holds; a property name given twice keeps its first place
	// and takes its last value. On failure the value is undefined and the error accessors say
	// what and where.
	[[nodiscard]] VError Parse(VJSONValue& outValue);

	[[nodiscard]] static VError ParseString(const VString& inText, VJSONValue& outValue, sLONG inOptions = JSON_IMPORT_DEFAULT);
	[[nodiscard]] static VError ParseUTF8(std::string_view inUTF8, VJSONValue& outValue, sLONG inOptions = JSON_IMPORT_DEFAULT);
	// A file of UTF-8 text; a missing or unreadable file gives the file's error.
	[[nodiscard]] static VError ParseFile(const VFile& inFile, VJSONValue& outValue, sLONG inOptions = JSON_IMPORT_DEFAULT);

	// With JSON_IMPORT_TRACK_PATHS: an object whose properties are the paths of the values read
	// ("a", "a.b", "a.list[2]"), each holding the 1-based line where the value starts.
	VJSONValue GetPathsLines() const { return fPathsLines; }

	VError GetError() const { return fError; }
	// "line 3, column 7: ..."; empty after a success.
	const VString& GetErrorMessage() const { return fErrorMessage; }
	// 1-based; 0 after a success. Columns count characters.
	sLONG GetErrorLine() const { return fErrorLine; }
	sLONG GetErrorColumn() const { return fErrorColumn; }
	// 0-based offset in code units (bytes for UTF-8 text).
	VSize GetErrorOffset() const { return fErrorOffset; }

private:
	template <class CharT>
	friend class VJSONTextParser;

	VString fText;
	std::string_view fUTF8;
	bool fIsUTF8;
	sLONG fOptions;
	VJSONValue fPathsLines;
	VError fError = VE_OK;
	VString fErrorMessage;
	sLONG fErrorLine = 0;
	sLONG fErrorColumn = 0;
	VSize fErrorOffset = 0;
};

} // namespace ulmo
