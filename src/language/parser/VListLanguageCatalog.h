#pragma once

// The language catalogue filled from syntax lines instead of the application's resources:
// the grammar file alone ("gram.qzsyntax", line N describing command N) or numbered lines of
// a names file, with the built-in English keywords and no command bodies. Tools and tests
// that tokenize or render code use it.

#include "language/registry/LanguageCatalog.h"

#include <filesystem>

class VListLanguageCatalog : public VLegacyLanguage {
public:
	VListLanguageCatalog();

	// Every line of the file is a syntax line; line N describes command N.
	bool LoadGrammarFile(const std::filesystem::path& inPath);
	// Lines "command N <syntax line>"; other lines are left to other readers.
	bool LoadNamesFile(const std::filesystem::path& inPath);
	void SetCommand(int32_t inNumber, const ulmo::VString& inSyntaxLine) { SetGrammarLine(inNumber, inSyntaxLine); }
	void SetPortableLiterals(bool inPortable) { SetEnglishForced(inPortable); }
};
