// What the span reference delegate gives back as source and opens: stored expression blobs
// read in either byte order and refused when malformed, expressions normalised, and links
// opened only when they are web links or files inside the database folder (a stand-in
// xdg-open first on PATH records what is opened).

#include "../parser/CodeTestSupport.h"
#include "language/context/FormulaEntryPoints.h"
#include "language/context/VQzDocSpanTextRefDelegate.h"
#include "language/tokens/TokenTextConversion.h"
#include "resources/SpecialFolders.h"
#include "support/NullSpecialFolderDatabase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

using ulmo::VString;
namespace fs = std::filesystem;

namespace {

using SpanTextRefSources = CodeTest;

void PutWord(std::vector<uBYTE>& ioBlob, size_t inOffset, uint32_t inWord)
{
	std::memcpy(ioBlob.data() + inOffset, &inWord, 4);
}

// A blob as a writer of the native byte order stores it: the header, then the tokens of the
// source (texts in the Mac character set when inUTF8 is false).
std::vector<uBYTE> MakeBlob(const char* inSource, bool inUTF8 = true, uint32_t inVersion = kTokenBlobMinVersion)
{
	MemHandle tokens = ParseFormulaText(nullptr, VString(inSource), nullptr, false, 0);
	EXPECT_NE(tokens, nullptr) << inSource;
	if (!tokens)
		return {};
	if (!inUTF8) {
		EXPECT_TRUE(ConvertFormulaStringsToMacCharset(tokens));
	}
	const std::vector<uBYTE> bytes = HandleBytes(tokens);
	DisposeMemHandle(tokens);
	std::vector<uBYTE> blob(size_t(kTokenBlobHeaderSize), 0);
	PutWord(blob, 0, kTokenBlobMagic);
	PutWord(blob, 4, inVersion);
	PutWord(blob, 8, kTokenBlobSecondMagic);
	PutWord(blob, 16, inUTF8 ? 1 : 0);
	blob.insert(blob.end(), bytes.begin(), bytes.end());
	return blob;
}

// The same blob as a writer of the other byte order stores it (the token buffer turned by
// the formula buffer's own swap toward the other order).
std::vector<uBYTE> Swapped(std::vector<uBYTE> inBlob)
{
	for (size_t offset = 0; offset < size_t(kTokenBlobHeaderSize); offset += 4) {
		uint32_t word;
		std::memcpy(&word, inBlob.data() + offset, 4);
		PutWord(inBlob, offset, __builtin_bswap32(word));
	}
	EXPECT_TRUE(SwapFormulaBuffer(0, int32_t(inBlob.size()) - kTokenBlobHeaderSize, inBlob.data() + kTokenBlobHeaderSize));
	return inBlob;
}

VString BlobText(const std::vector<uBYTE>& inBlob)
{
	VQzDocSpanTextRefDelegate delegate;
	VString text("stale");
	delegate.TokenBlobToText(inBlob.empty() ? nullptr : inBlob.data(), ulmo::sLONG(inBlob.size()), text);
	return text;
}

VString Normalized(const char* inSource)
{
	VQzDocSpanTextRefDelegate delegate;
	VString text(inSource);
	EXPECT_TRUE(delegate.NormalizeExpression(text, nullptr, true)) << inSource;
	return text;
}

TEST_F(SpanTextRefSources, BlobsReadInEitherByteOrder)
{
	const char* const sources[] = { "1+2", "text_length(\"été\")+3.5", "\"a\"+\"b\"" };
	for (const char* source : sources) {
		const VString expected = Normalized(source);
		ASSERT_FALSE(expected.IsEmpty()) << source;
		EXPECT_EQ(BlobText(MakeBlob(source)).ToUTF8(), expected.ToUTF8());
		EXPECT_EQ(BlobText(Swapped(MakeBlob(source))).ToUTF8(), expected.ToUTF8());
		// Texts stored in the Mac character set come back as they were typed.
		EXPECT_EQ(BlobText(MakeBlob(source, false)).ToUTF8(), expected.ToUTF8());
		EXPECT_EQ(BlobText(Swapped(MakeBlob(source, false))).ToUTF8(), expected.ToUTF8());
	}
	EXPECT_NE(BlobText(MakeBlob("\"été\"")).ToUTF8().find("été"), std::string::npos);
	EXPECT_NE(BlobText(MakeBlob("\"été\"", false)).ToUTF8().find("été"), std::string::npos);
}

TEST_F(SpanTextRefSources, MalformedBlobsGiveNoText)
{
	const std::vector<uBYTE> good = MakeBlob("1+2");
	ASSERT_GT(good.size(), size_t(kTokenBlobHeaderSize));
	struct Case {
		const char* fWhat;
		std::function<void(std::vector<uBYTE>&)> fDamage;
	};
	const Case cases[] = {
		{ "no bytes", [](std::vector<uBYTE>& b) { b.clear(); } },
		{ "the header alone", [](std::vector<uBYTE>& b) { b.resize(size_t(kTokenBlobHeaderSize)); } },
		{ "version 1615", [](std::vector<uBYTE>& b) { PutWord(b, 4, kTokenBlobMinVersion - 1); } },
		{ "first magic", [](std::vector<uBYTE>& b) { PutWord(b, 0, 0x544F4B4F); } },
		{ "second magic", [](std::vector<uBYTE>& b) { PutWord(b, 8, 0); } },
		{ "tokens cut", [](std::vector<uBYTE>& b) { b.resize(b.size() - 3); } },
		{ "swapped and cut", [](std::vector<uBYTE>& b) { b = Swapped(b); b.resize(size_t(kTokenBlobHeaderSize) + 6); } },
		{ "tokens' length past the blob", [](std::vector<uBYTE>& b) { b[kTokenBlobHeaderSize + 2] = 0x7F; b[kTokenBlobHeaderSize + 3] = 0x7F; } },
	};
	for (const Case& c : cases) {
		std::vector<uBYTE> blob = good;
		c.fDamage(blob);
		EXPECT_TRUE(BlobText(blob).IsEmpty()) << c.fWhat;
	}
	EXPECT_FALSE(BlobText(good).IsEmpty());
}

TEST_F(SpanTextRefSources, NormalizingGivesTheRenderersTrimmedText)
{
	VQzDocSpanTextRefDelegate delegate;
	VString text("  1  +   2  ");
	EXPECT_TRUE(delegate.NormalizeExpression(text, nullptr, false));
	EXPECT_EQ(text.ToUTF8(), Normalized("1+2").ToUTF8());
	EXPECT_NE(text.ToUTF8().front(), ' ');
	EXPECT_NE(text.ToUTF8().back(), ' ');
	// The spacing is the renderer's, whatever was typed.
	VString spaced("1 *   ( 2+3 )");
	EXPECT_TRUE(delegate.NormalizeExpression(spaced, nullptr, false));
	EXPECT_EQ(spaced.ToUTF8(), Normalized("1*(2+3)").ToUTF8());
}

// A database folder holding "a b.txt", "sub/c.txt", a link to a file outside it and a link to
// its own subfolder, as the special folders see it.
class LinkFolder : public ::testing::Test {
protected:
	class FolderDatabase : public qztest::NullSpecialFolderDatabase {
	public:
		explicit FolderDatabase(const fs::path& inStructure)
			: fStructure(inStructure.string())
		{}
		ulmo::VFile* RetainStructureFile() const override { return new ulmo::VFile(VString(std::string_view(fStructure)), ulmo::FPS_POSIX); }

	private:
		std::string fStructure;
	};

	void SetUp() override
	{
		char pattern[] = "/tmp/qz-span-links-XXXXXX";
		ASSERT_NE(::mkdtemp(pattern), nullptr);
		fRoot = fs::canonical(pattern);
		fFolder = fRoot / "app";
		fs::create_directories(fFolder / "sub");
		std::ofstream(fFolder / "app.qzdb") << "x";
		std::ofstream(fFolder / "a b.txt") << "x";
		std::ofstream(fFolder / "sub" / "c.txt") << "x";
		std::ofstream(fRoot / "x.txt") << "x";
		fs::create_symlink(fRoot / "x.txt", fFolder / "out.txt");
		fs::create_symlink(fFolder / "sub", fFolder / "ldir");
		fDatabase = std::make_unique<FolderDatabase>(fFolder / "app.qzdb");
		fSavedDatabase = GetCurrentFolderDatabase();
		SetCurrentFolderDatabase(fDatabase.get());
	}
	void TearDown() override
	{
		SetCurrentFolderDatabase(fSavedDatabase);
		if (!fSavedPath.empty())
			::setenv("PATH", fSavedPath.c_str(), 1);
		std::error_code ignored;
		fs::remove_all(fRoot, ignored);
	}
	// An xdg-open first on PATH appending its argument to the record.
	void InstallOpener()
	{
		const fs::path bin = fRoot / "bin";
		fs::create_directories(bin);
		std::ofstream(bin / "xdg-open") << "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" << Record().string() << "'\n";
		fs::permissions(bin / "xdg-open", fs::perms::owner_all);
		fSavedPath = std::getenv("PATH") ? std::getenv("PATH") : "";
		::setenv("PATH", (bin.string() + ":" + fSavedPath).c_str(), 1);
	}
	fs::path Record() const { return fRoot / "opened"; }
	// The record once it holds that many lines (the opener is not waited for by the caller).
	std::vector<std::string> RecordedLines(size_t inCount) const
	{
		std::vector<std::string> lines;
		for (int i = 0; i < 3000 && lines.size() < inCount; ++i) {
			lines.clear();
			std::ifstream in(Record());
			for (std::string line; std::getline(in, line);)
				lines.push_back(line);
			if (lines.size() < inCount)
				::usleep(10000);
		}
		return lines;
	}

	fs::path fRoot;
	fs::path fFolder;
	std::unique_ptr<FolderDatabase> fDatabase;
	const ISpecialFolderDatabase* fSavedDatabase = nullptr;
	std::string fSavedPath;
};

TEST_F(LinkFolder, RelativeLinksResolveOnlyToFilesInsideTheFolder)
{
	const std::string inside = (fFolder / "a b.txt").string();
	struct Case {
		const char* fLink;
		std::string fFile;
	};
	const Case cases[] = {
		{ "a%20b.txt", inside },
		{ "/a%20b.txt", inside },
		{ "./sub/../a%20b.txt", inside },
		{ "sub/c.txt", (fFolder / "sub" / "c.txt").string() },
		{ "../x.txt", "" },
		{ "sub/../../x.txt", "" },
		{ "%2E%2E/x.txt", "" },
		{ "out.txt", "" }, // a link leading outside
		{ "ldir/c.txt", "" }, // through a linked folder
		{ "sub", "" },
		{ "missing.txt", "" },
		{ "a%2", "" },
		{ "a%zzb.txt", "" },
		{ "a%00b.txt", "" },
		{ "", "" },
	};
	for (const Case& c : cases)
		EXPECT_EQ(VQzDocSpanTextRefDelegate::ResolveRelativeLink(fFolder.string(), c.fLink), c.fFile) << c.fLink;
}

TEST_F(LinkFolder, ClicksOpenWebLinksAndFilesOfTheFolderOnly)
{
	InstallOpener();
	VQzDocSpanTextRefDelegate delegate;
	auto click = [&](const char* inLink) { return delegate.OnReferenceClick(ulmo::kSpanTextRef_URL, VString(inLink)); };
	EXPECT_TRUE(click("www.example.org"));
	EXPECT_TRUE(click("https://example.org/p?q=1"));
	EXPECT_TRUE(click("a%20b.txt"));
	for (const char* refused : { "../x.txt", "file:///etc/passwd", "javascript:alert(1)", "out.txt", "ldir/c.txt", "sub", "ftp://example.org/f" })
		EXPECT_FALSE(click(refused)) << refused;
	EXPECT_FALSE(delegate.OnReferenceClick(ulmo::kSpanTextRef_Expression, VString("https://example.org")));
	EXPECT_TRUE(click("mailto:a@example.org"));
	// The openers run unwaited, in any order; a refused link would have taken a line.
	std::vector<std::string> lines = RecordedLines(4);
	std::sort(lines.begin(), lines.end());
	std::vector<std::string> expected{ "http://www.example.org", "https://example.org/p?q=1", "file://" + fFolder.string() + "/a%20b.txt", "mailto:a@example.org" };
	std::sort(expected.begin(), expected.end());
	EXPECT_EQ(lines, expected);
	// With no database open, a relative link opens nothing.
	SetCurrentFolderDatabase(nullptr);
	EXPECT_FALSE(click("a%20b.txt"));
}

} // namespace
