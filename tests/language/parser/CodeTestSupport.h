#pragma once

// The test catalogue and structure (tests/fixtures/language/test_catalog.txt), a small
// constant list, and helpers that describe tokens compactly for tables of cases.

#include "language/objects/VQzConstantsManager.h"
#include "language/parser/CParser.h"
#include "language/parser/VListCodeDatabase.h"
#include "language/parser/VListLanguageCatalog.h"
#include "values/tokens/VQzTokens.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

inline std::filesystem::path FixturesDir()
{
	return QZ_FIXTURES_DIR;
}

// Installs the test catalogue, database and constants for the duration of a test.
class CodeTest : public ::testing::Test {
protected:
	void SetUp() override;
	void TearDown() override;

	VListLanguageCatalog fCatalog;
	VListCodeDatabase fDatabase;
	VQzConstantList* fConstants = nullptr;
};

// "Kind:payload" of each token of a buffer, joined by blanks.
std::string DescribeBuffer(MemHandle inBuffer);
// The same for the tokens a parse produced.
std::string DescribeParse(const CParser& inParser);
std::string DescribeToken(const TokenRecord& inToken);
// The bytes of a handle.
std::vector<uBYTE> HandleBytes(MemHandle inHandle);
// A method fixture's text with its line ends made CR.
ulmo::VString ReadMethodFixture(const std::string& inName);
std::vector<std::string> MethodFixtureNames();
