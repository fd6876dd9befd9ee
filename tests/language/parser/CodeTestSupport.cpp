/*
 * Gives parser tests a fixed language environment and turns tokens into short strings, so a whole
 * token stream can be compared with one literal. SetUp publishes pointers to the fixture's own
 * catalogue and database and registers a constant list; TearDown withdraws them before those
 * members are destroyed. DescribeBuffer and DescribeParse walk different sources, but both leave
 * the wording to DescribeToken, so their results are directly comparable. The fixture readers
 * supply method texts with CR line ends, by sorted file name.
 */
#include "CodeTestSupport.h"

#include "language/parser/CTokens2Text.h"

#include <fstream>
#include <sstream>

void CodeTest::SetUp()
{
	ASSERT_TRUE(fCatalog.LoadNamesFile(FixturesDir() / "language" / "test_catalog.txt"));
	ASSERT_TRUE(fDatabase.LoadNamesFile(FixturesDir() / "language" / "test_catalog.txt"));
	SetProgramLanguageCatalog(&fCatalog);
	SetHostCodeDatabase(&fDatabase);
	// A named theme (name tokens) and a numbered one (binary tokens).
	fConstants = new VQzConstantList;
	auto math = std::make_unique<VQzConstantTheme>();
	// The constant goes in while the theme is still held here: AddTheme takes ownership through
	// std::move and leaves the pointer null.
	fConstants->AddConstant(*math, kFirstNamedThemeId, 1, "Pi", "3.14159:R", false);
	fConstants->AddTheme(std::move(math), "Math", kFirstNamedThemeId);
	auto kinds = std::make_unique<VQzConstantTheme>();
	fConstants->AddConstant(*kinds, 12, 3, "Is text", "2:L", false);
	fConstants->AddTheme(std::move(kinds), "Kinds", 12);
	GetConstantsManager()->AddConstantList(fConstants);
}

void CodeTest::TearDown()
{
	GetConstantsManager()->RemoveConstantList(fConstants);
	fConstants->Release();
	SetProgramLanguageCatalog(nullptr);
	SetHostCodeDatabase(nullptr);
}

std::string DescribeToken(const TokenRecord& inToken)
{
	std::ostringstream out;
	uBYTE kind = inToken.Kind();
	out << GetTokenKindName(kind);
	ulmo::VString text;
	switch (kind) {
		case TokenOperator:
			out << ":" << int(inToken.OperatorCodeOf());
			break;
		case TokenCommand:
		case TokenParameter:
			out << ":" << inToken.Int16At2();
			break;
		case TokenLiteral:
			switch (inToken.LiteralType()) {
				case kLiteralText:
					ConvertFromPascalUTF8(inToken.PascalAt(4), text);
					out << ":text(" << int(inToken.fBytes[4]) << ")" << text.ToUTF8();
					break;
				case kLiteralReal: out << ":real " << inToken.Get<double>(4); break;
				case kLiteralDate:
					out << ":date " << inToken.Get<int16_t>(8) << "-" << inToken.Get<int16_t>(6) << "-" << inToken.Get<int16_t>(4);
					break;
				case kLiteralLong: out << ":long " << inToken.Get<int32_t>(4) << (inToken.LiteralFormat() ? "h" : ""); break;
				case kLiteralTime: out << ":time " << inToken.Get<int32_t>(4); break;
				default: out << ":type " << int(inToken.LiteralType()); break;
			}
			break;
		case TokenFieldRef: {
			out << ":" << inToken.Get<int16_t>(4) << "." << inToken.Int16At2();
			// The step count sits at offset 6 and the steps follow from offset 8, two bytes each.
			// Words 1 and 3 with a single step of 2 come out as ":1.3/2".
			int16_t steps = inToken.Get<int16_t>(6);
			for (int16_t i = 0; i < steps; ++i)
				out << "/" << inToken.Get<int16_t>(8 + 2 * i);
			break;
		}
		case TokenPluginCommand:
		case TokenConstant:
			// These kinds come in two forms. A binary reference prints its two numbers, as ":ref
			// 12;3"; a name falls through and prints as text.
			if (IsBinaryReference(inToken.PascalAt(2))) {
				out << ":ref " << inToken.Get<int16_t>(4) << ";" << inToken.Get<int16_t>(6);
				break;
			}
			[[fallthrough]];
		default: {
			int offset = GetTokenTextOffset(kind);
			if (offset) {
				ConvertFromPascalUTF8(inToken.PascalAt(offset), text);
				out << ":" << text.ToUTF8();
			}
			break;
		}
	}
	// Flags show only when set, so expected strings for plain tokens stay short; flags of 4 would
	// add "!4".
	if (inToken.Flags())
		out << "!" << int(inToken.Flags());
	return out.str();
}

std::string DescribeBuffer(MemHandle inBuffer)
{
	std::string out;
	TokenRecord token;
	int16_t offset = 0;
	while (ReadNextToken(inBuffer, token, offset) == 0 && token.Kind() != TokenEnd) {
		if (!out.empty())
			out += " ";
		out += DescribeToken(token);
	}
	return out;
}

std::string DescribeParse(const CParser& inParser)
{
	std::string out;
	// Unlike DescribeBuffer, this loop has no test for TokenEnd: each token the parser holds is
	// described.
	for (int32_t i = 0; i < inParser.GetTokenCount(); ++i) {
		if (!out.empty())
			out += " ";
		out += DescribeToken(inParser.GetToken(i)->fToken);
	}
	return out;
}

std::vector<uBYTE> HandleBytes(MemHandle inHandle)
{
	if (!inHandle)
		return {};
	return std::vector<uBYTE>(reinterpret_cast<uBYTE*>(*inHandle), reinterpret_cast<uBYTE*>(*inHandle) + GetMemHandleSize(inHandle));
}

ulmo::VString ReadMethodFixture(const std::string& inName)
{
	std::ifstream in(FixturesDir() / "methods" / inName, std::ios::binary);
	std::stringstream buffer;
	buffer << in.rdbuf();
	std::string bytes = buffer.str();
	// All trailing line feeds go, not just one: "a\nb\n\n" ends up as "a\rb".
	while (!bytes.empty() && bytes.back() == '\n')
		bytes.pop_back();
	for (char& c : bytes)
		if (c == '\n')
			c = '\r';
	ulmo::VString text;
	text.FromUTF8(bytes);
	return text;
}

std::vector<std::string> MethodFixtureNames()
{
	std::vector<std::string> names;
	for (const auto& entry : std::filesystem::directory_iterator(FixturesDir() / "methods"))
		names.push_back(entry.path().filename().string());
	// directory_iterator gives entries in no specified order; sorting makes runs repeatable.
	std::sort(names.begin(), names.end());
	return names;
}
