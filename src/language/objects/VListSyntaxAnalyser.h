#pragma once

// Command syntax lines: "[result <==] name : theme : items [// comment]". A line becomes a
// grammar buffer (parameter matching: 6-byte header, 8-byte nodes) and a syntax buffer
// (name and theme: 4-byte header, 12-byte nodes). Items are letters (or two-character
// operators) joined by ";" (sequence) and "|" (alternative), grouped by "(" ")" and
// repeated by "{" "}"; "'" marks an optional item and a double quote a non-value item.

#include "platform/base/VMemoryBuffer.h"
#include "platform/base/VString.h"

#include <map>
#include <vector>

namespace ulmo {
class VStream;
}

using ulmo::uBYTE;
using ulmo::UniChar;

using VSyntaxBuffer = ulmo::VMemoryBuffer<>;

// Grammar node flags.
constexpr uBYTE kGrammarPlaceMask = 3; // 1 first, 2 last, 3 only item of a repeated group
constexpr uBYTE kGrammarRepeatStart = 0x10;
constexpr uBYTE kGrammarMandatoryFollows = 0x20;
constexpr uBYTE kGrammarValue = 0x40;
constexpr uBYTE kGrammarOptional = 0x80;
constexpr uint16_t kNoLoopLink = 0xAAAA;
constexpr int32_t kGrammarHeaderSize = 6;
constexpr int32_t kGrammarNodeSize = 8;
constexpr int32_t kSyntaxHeaderSize = 4;
constexpr int32_t kSyntaxNodeSize = 12;

class VListSyntaxAnalyser {
public:
	// With a stream (not owned) the file operations read it from its start.
	explicit VListSyntaxAnalyser(ulmo::VStream* inStream = nullptr);
	virtual ~VListSyntaxAnalyser() = default;

	struct Entry {
		ulmo::VString fName;
		int32_t fTheme;
	};
	using ReplacementLines = std::map<int32_t, ulmo::VString>;

	// The next line of the stream (CR, LF, CR LF and LF CR end a line; bytes past 255 are
	// dropped); false at the end or on a stream error.
	bool ReadLine();
	void SetLine(const ulmo::VString& inLine);
	// A 4-byte header (byte 0 zero, the line count at byte 2) and the grammar buffer of every
	// line, line N replaced by the map's text for N.
	bool AnalyseGrammarFile(const ReplacementLines& inReplacements, VSyntaxBuffer& outBuffer);
	// The entry count, one 32-bit offset per entry, then the syntax buffers; at most 2000
	// entries, empty lines skipped but counted.
	bool AnalyseSyntaxFile(std::vector<Entry>& outEntries, const ReplacementLines& inReplacements, VSyntaxBuffer& outBuffer);
	static constexpr int32_t kMaxSyntaxEntries = 2000;

	// The grammar buffer of the line; on a memory failure the buffer is left unchanged.
	bool AnalyseGrammar(const ulmo::VString& inLine, VSyntaxBuffer& outBuffer);
	// The syntax buffer, the name (empty for none or one beginning with "@") and the theme.
	bool AnalyseSyntax(const ulmo::VString& inLine, VSyntaxBuffer& outBuffer, ulmo::VString& outName, int32_t& outTheme);

	// The grammar buffer's code of an item: a letter, or an operator of one or two characters.
	static uint16_t GetGrammarTypeCode(uBYTE inChar, uBYTE inSecond);

	// Nesting deeper than this ends the items of a line.
	static constexpr int kMaxDepth = 10;

	// One item of a line: nodes count from 1, links of 0 mean none.
	struct Node {
		uBYTE fChar = 0; // first character of the item
		uBYTE fSecond = 0; // second character of a two-character operator, else 0
		bool fOptional = false;
		bool fValue = true;
		int fAlt = 0; // 0: none; nodes count from 1
		int fNext = 0;
		int fLoop = 0; // 0: not set
		uBYTE fPlace = 0;
		bool fRepeatStart = false;
		bool fMandatoryFollows = false;
	};

protected:
	bool AnalyseGrammarPascal(const uBYTE* inLine, VSyntaxBuffer& outBuffer);
	bool AnalyseSyntaxPascal(const uBYTE* inLine, VSyntaxBuffer& outBuffer, ulmo::VString& outName, int32_t& outTheme);
	void ParseItems(const uBYTE* inPascal, int32_t inStart, int32_t inEnd, bool inSyntaxMarks);
	bool CanSkipToEnd(int inNode, int inDepth) const;
	void MarkMandatoryFollowers();

	std::vector<Node> fNodes;
	uBYTE fLine[256] = { 0 };
	bool fAtEnd = false;
	ulmo::VStream* fStream = nullptr;
};

class VMakeGRAM : public VListSyntaxAnalyser {
public:
	using VListSyntaxAnalyser::VListSyntaxAnalyser;
};
class VMakeSYNT : public VListSyntaxAnalyser {
public:
	using VListSyntaxAnalyser::VListSyntaxAnalyser;
};

// The line in the Mac character set as a Pascal string (cut to 255 bytes).
void SyntaxLineToPascal(const ulmo::VString& inLine, uBYTE* outPascal);
uBYTE GetSyntaxItemCode(uBYTE inChar, uBYTE inSecond);

// Where the name of a syntax line (a Pascal string) lies: 1-based start and length; false
// for an empty line.
bool FindSyntaxLineName(const uBYTE* inPascalLine, int32_t& outStart, int32_t& outLength);
void GetSyntaxLineName(const uBYTE* inPascalLine, ulmo::VString& outName);
// The same on a text line.
void GetSyntaxLineName(const ulmo::VString& inLine, ulmo::VString& outName);
