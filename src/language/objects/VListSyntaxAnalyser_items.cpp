// Items of syntax lines: parsing into nodes, the links between them and the two layouts.

#include "language/objects/VListSyntaxAnalyser.h"

#include <cstring>
#include <memory>

namespace {

bool IsSkipped(uBYTE inChar)
{
	return inChar <= ' ';
}

// The comment starts at the first "//": the line ends before it.
int32_t EndBeforeComment(const uBYTE* inPascal)
{
	int32_t end = inPascal[0];
	for (int32_t i = 1; i < inPascal[0]; ++i)
		if (inPascal[i] == '/' && inPascal[i + 1] == '/')
			return i - 1;
	return end;
}

// The items as a tree: a sequence of alternations of terms, a group or repeat holding a sequence.
// It is kept in flat lists, reused from line to line (the language's signatures are analysed at
// every start): a sequence is a run of fAlternations, an alternation a run of fTerms. A run is
// written whole when it ends, after the runs nested in it, so each one is contiguous.
struct Run {
	uint32_t fBegin = 0;
	uint32_t fEnd = 0;
	uint32_t Size() const { return fEnd - fBegin; }
	bool Empty() const { return fEnd == fBegin; }
};
struct Term {
	enum Kind {
		kItem,
		kGroup,
		kRepeat
	} fKind = kItem;
	int fNode = 0; // kItem: its node
	Run fInside; // kGroup, kRepeat: the sequence inside
	int fFirst = 0; // first and last node inside
	int fLast = 0;
};
struct ItemTree {
	std::vector<Term> fTerms;
	std::vector<Run> fAlternations;
	// The runs being read, nested ones above the ones they are in.
	std::vector<Term> fPendingTerms;
	std::vector<Run> fPendingAlternations;
	void Clear()
	{
		fTerms.clear();
		fAlternations.clear();
		fPendingTerms.clear();
		fPendingAlternations.clear();
	}
};

// The pending entries from inMark on moved to the end of the list, as one run.
template <typename T>
Run Flush(std::vector<T>& ioPending, size_t inMark, std::vector<T>& ioList)
{
	Run run;
	run.fBegin = uint32_t(ioList.size());
	ioList.insert(ioList.end(), ioPending.begin() + std::ptrdiff_t(inMark), ioPending.end());
	run.fEnd = uint32_t(ioList.size());
	ioPending.resize(inMark);
	return run;
}

class ItemParser {
public:
	ItemParser(const uBYTE* inText, int32_t inStart, int32_t inEnd, bool inSyntaxMarks, std::vector<VListSyntaxAnalyser::Node>& ioNodes, ItemTree& ioTree)
		: fText(inText)
		, fPos(inStart)
		, fEnd(inEnd)
		, fSyntaxMarks(inSyntaxMarks)
		, fNodes(ioNodes)
		, fTree(ioTree)
	{
	}

	// A run of fTree.fAlternations.
	Run ParseSequence(int inDepth)
	{
		const size_t mark = fTree.fPendingAlternations.size();
		while (true) {
			const Run alt = ParseAlternation(inDepth);
			if (!alt.Empty())
				fTree.fPendingAlternations.push_back(alt);
			uBYTE c = Peek();
			if (c == ';') {
				++fPos;
				continue;
			}
			// The end, a closing character or a character that ends the items.
			return Flush(fTree.fPendingAlternations, mark, fTree.fAlternations);
		}
	}

private:
	// A run of fTree.fTerms.
	Run ParseAlternation(int inDepth)
	{
		const size_t mark = fTree.fPendingTerms.size();
		while (true) {
			Term term;
			if (!ParseTerm(inDepth, term))
				break;
			fTree.fPendingTerms.push_back(term);
			if (Peek() != '|')
				break;
			++fPos;
		}
		return Flush(fTree.fPendingTerms, mark, fTree.fTerms);
	}

	bool ParseTerm(int inDepth, Term& outTerm)
	{
		uBYTE c = Peek();
		if (c == 0 || c == ';' || c == '|' || c == ')' || c == '}')
			return false;
		if (c == '(' || c == '{') {
			++fPos;
			if (inDepth >= VListSyntaxAnalyser::kMaxDepth) {
				fPos = fEnd + 1; // too deep: the items end here
				return false;
			}
			outTerm.fKind = c == '(' ? Term::kGroup : Term::kRepeat;
			size_t before = fNodes.size();
			outTerm.fInside = ParseSequence(inDepth + 1);
			uBYTE close = Peek();
			if (close == ')' || close == '}')
				++fPos;
			if (fNodes.size() == before)
				return !outTerm.fInside.Empty();
			outTerm.fFirst = int(before + 1);
			outTerm.fLast = int(fNodes.size());
			return true;
		}
		// One item: a character or a two-character operator, then "'" and the non-value mark.
		VListSyntaxAnalyser::Node node;
		node.fChar = c;
		++fPos;
		uBYTE next = PeekRaw();
		if ((c == '>' && next == '=') || (c == '<' && next == '=') || (c == '+' && next == '-') || (c == '>' && next == '<')) {
			node.fSecond = next;
			++fPos;
		}
		while (true) {
			uBYTE mark = Peek();
			if (mark == '\'') {
				node.fOptional = true;
				++fPos;
			} else if (mark == '"' || (fSyntaxMarks && mark == 0xA1)) {
				node.fValue = false;
				++fPos;
			} else {
				break;
			}
		}
		fNodes.push_back(node);
		outTerm.fKind = Term::kItem;
		outTerm.fNode = int(fNodes.size());
		outTerm.fFirst = outTerm.fLast = outTerm.fNode;
		return true;
	}

	// The next character that is no blank or control character; 0 at the end.
	uBYTE Peek()
	{
		while (fPos <= fEnd && IsSkipped(fText[fPos]))
			++fPos;
		return fPos <= fEnd ? fText[fPos] : 0;
	}
	uBYTE PeekRaw() const { return fPos <= fEnd ? fText[fPos] : 0; }

	const uBYTE* fText;
	int32_t fPos;
	int32_t fEnd;
	bool fSyntaxMarks;
	std::vector<VListSyntaxAnalyser::Node>& fNodes;
	ItemTree& fTree;
};

// The first node of an alternation (a run of terms); 0 for none.
int FirstNodeOf(const ItemTree& inTree, Run inAlt)
{
	return inAlt.Empty() ? 0 : inTree.fTerms[inAlt.fBegin].fFirst;
}

void LayoutSequence(const ItemTree& inTree, Run inSeq, int inContinue, int inAlternative, std::vector<VListSyntaxAnalyser::Node>& ioNodes);

void LayoutTerm(const ItemTree& inTree, const Term& inTerm, int inContinue, int inAlternative, std::vector<VListSyntaxAnalyser::Node>& ioNodes)
{
	if (inTerm.fKind == Term::kItem) {
		VListSyntaxAnalyser::Node& node = ioNodes[size_t(inTerm.fNode - 1)];
		node.fNext = inContinue;
		node.fAlt = inAlternative;
		return;
	}
	if (inTerm.fKind == Term::kRepeat && inTerm.fFirst > 0) {
		VListSyntaxAnalyser::Node& first = ioNodes[size_t(inTerm.fFirst - 1)];
		VListSyntaxAnalyser::Node& last = ioNodes[size_t(inTerm.fLast - 1)];
		first.fRepeatStart = true;
		last.fLoop = inTerm.fFirst;
		if (inTerm.fFirst == inTerm.fLast) {
			last.fPlace = 3;
		} else {
			first.fPlace = 1;
			last.fPlace = 2;
			first.fLoop = inTerm.fLast + 1; // the group's exit: the node after it (past the count at the end)
		}
	}
	LayoutSequence(inTree, inTerm.fInside, inContinue, inAlternative, ioNodes);
	// The other alternatives of a repeated group's first item start the group too: when the
	// arguments end there, the walk leaves by the group's exit ("{ v | a ; v | E }").
	if (inTerm.fKind == Term::kRepeat && inTerm.fFirst > 0 && inTerm.fFirst != inTerm.fLast && inTerm.fInside.Size() > 1) {
		const Run firstAlt = inTree.fAlternations[inTerm.fInside.fBegin];
		for (uint32_t i = firstAlt.fBegin + 1; i < firstAlt.fEnd; ++i) {
			const Term& term = inTree.fTerms[i];
			if (term.fKind != Term::kItem)
				continue;
			VListSyntaxAnalyser::Node& node = ioNodes[size_t(term.fNode - 1)];
			if (node.fPlace != 0)
				continue;
			node.fPlace = 1;
			node.fLoop = inTerm.fLast + 1;
		}
	}
}

void LayoutAlternation(const ItemTree& inTree, Run inAlt, int inContinue, int inAlternative, std::vector<VListSyntaxAnalyser::Node>& ioNodes)
{
	const Term* const terms = inTree.fTerms.data() + inAlt.fBegin;
	const size_t count = inAlt.Size();
	for (size_t i = 0; i < count; ++i)
		LayoutTerm(inTree, terms[i], inContinue, i + 1 < count ? terms[i + 1].fFirst : inAlternative, ioNodes);
	// Alternatives at the end of a repeated group all loop back.
	for (size_t i = count; i-- > 1;) {
		const Term& term = terms[i - 1];
		if (term.fKind != Term::kItem)
			continue;
		int self = term.fNode;
		int following = self + 1;
		if (following > int(ioNodes.size()))
			continue;
		const VListSyntaxAnalyser::Node& next = ioNodes[size_t(following - 1)];
		if (next.fLoop != 0 && next.fLoop != following && next.fLoop != self) {
			ioNodes[size_t(self - 1)].fLoop = next.fLoop;
			ioNodes[size_t(self - 1)].fPlace = next.fPlace;
		}
	}
}

void LayoutSequence(const ItemTree& inTree, Run inSeq, int inContinue, int inAlternative, std::vector<VListSyntaxAnalyser::Node>& ioNodes)
{
	const Run* const alternations = inTree.fAlternations.data() + inSeq.fBegin;
	const size_t count = inSeq.Size();
	for (size_t i = 0; i < count; ++i)
		LayoutAlternation(inTree, alternations[i], i + 1 < count ? FirstNodeOf(inTree, alternations[i + 1]) : inContinue, inAlternative, ioNodes);
}

template <typename T>
void Put(uBYTE* ioBytes, int32_t inOffset, T inValue)
{
	std::memcpy(ioBytes + inOffset, &inValue, sizeof(T));
}

int32_t SkipBlanks(const uBYTE* inText, int32_t inPos, int32_t inEnd)
{
	while (inPos <= inEnd && (inText[inPos] == ' ' || inText[inPos] == '\t'))
		++inPos;
	return inPos;
}

} // namespace

uint16_t VListSyntaxAnalyser::GetGrammarTypeCode(uBYTE inChar, uBYTE inSecond)
{
	if (inSecond) {
		if (inChar == '>' && inSecond == '=')
			return 42;
		if (inChar == '<' && inSecond == '=')
			return 43;
		if (inChar == '+' && inSecond == '-')
			return 48;
		if (inChar == '>' && inSecond == '<')
			return 49;
	}
	switch (inChar) {
		case 'X': return 34;
		case 'L': return 6;
		case 'l': return 4;
		case 'R': return 3;
		case 'a': return 14;
		case 'A': return 11;
		case 'B': return 10;
		case 'T': return 8;
		case 'o': return 56;
		case 'U': return 17;
		case 'e': return 36;
		case 'E': return 36;
		case 'j': return 57;
		case 'p': return 16;
		case 'V': return 37;
		case 'C': return 21;
		case 'Y': return 38;
		case 'F': return 23;
		case 'f': return 23;
		case '$': return 37;
		case 'W': return 32;
		case 'y': return 38;
		case 'v': return 37;
		case '*': return 39;
		case '>': return 40;
		case '<': return 41;
		case '#': return 44;
		case '&': return 45;
		case '!': return 46;
		case '=': return 47;
		case 'Z': return 50;
		case '%': return 54;
		case 'S': return 14;
		case 'D': return 15;
		case 'u': return 33;
		default: return 0;
	}
}

uBYTE GetSyntaxItemCode(uBYTE inChar, uBYTE inSecond)
{
	if (inSecond) {
		if (inChar == '>' && inSecond == '=')
			return 26;
		if (inChar == '<' && inSecond == '=')
			return 27;
		if (inChar == '+' && inSecond == '-')
			return 32;
		if (inChar == '>' && inSecond == '<')
			return 33;
	}
	switch (inChar) {
		case 'X': return 0;
		case 'L': return 1;
		case 'l': return 1;
		case 'R': return 2;
		case 'a': return 3;
		case 'A': return 4;
		case 'B': return 6;
		case 'T': return 7;
		case 'o': return 8;
		case 'U': return 9;
		case 'e': return 10;
		case 'E': return 11;
		case 'j': return 12;
		case 'p': return 13;
		case 'V': return 14;
		case 'C': return 15;
		case 'Y': return 16;
		case 'F': return 17;
		case 'f': return 18;
		case '$': return 19;
		case 'W': return 20;
		case 'y': return 21;
		case 'v': return 22;
		case '*': return 23;
		case '>': return 24;
		case '<': return 25;
		case 0xB3: return 26;
		case 0xB2: return 27;
		case '#': return 28;
		case '&': return 29;
		case '!': return 30;
		case '=': return 31;
		case '+':
		case 0xB1: return 32;
		case 0xC7: return 33;
		case 'Z': return 34;
		case '%':
		case 0xA4: return 35;
		default: return 5;
	}
}

void VListSyntaxAnalyser::ParseItems(const uBYTE* inPascal, int32_t inStart, int32_t inEnd, bool inSyntaxMarks)
{
	fNodes.clear();
	fNodes.reserve(32); // most lines' items fit: one allocation for the analyser
	thread_local ItemTree tree;
	tree.Clear();
	ItemParser parser(inPascal, inStart, inEnd, inSyntaxMarks, fNodes, tree);
	const Run seq = parser.ParseSequence(0);
	LayoutSequence(tree, seq, 0, 0, fNodes);
}

bool VListSyntaxAnalyser::CanSkipToEnd(int inNode, int inDepth) const
{
	if (inNode <= 0 || inNode > int(fNodes.size()))
		return true;
	if (inDepth > int(fNodes.size()) + 1)
		return false;
	const Node& node = fNodes[size_t(inNode - 1)];
	if (GetGrammarTypeCode(node.fChar, node.fSecond) == 34)
		return true;
	// Links only lead forward, so the walk ends.
	if (node.fOptional && node.fNext > inNode && CanSkipToEnd(node.fNext, inDepth + 1))
		return true;
	if (node.fOptional && node.fNext == 0)
		return true;
	if (node.fAlt > inNode && CanSkipToEnd(node.fAlt, inDepth + 1))
		return true;
	if (node.fPlace == 1 && (node.fLoop == 0 || node.fLoop > inNode) && CanSkipToEnd(node.fLoop, inDepth + 1))
		return true;
	if (node.fPlace == 3 && (node.fNext == 0 || node.fNext > inNode) && CanSkipToEnd(node.fNext, inDepth + 1))
		return true;
	return false;
}

void VListSyntaxAnalyser::MarkMandatoryFollowers()
{
	for (int n = 1; n < int(fNodes.size()); ++n) {
		int next = fNodes[size_t(n - 1)].fNext;
		bool reachable = CanSkipToEnd(next, 0);
		if (!reachable && next > 0 && next <= int(fNodes.size())) {
			const Node& m = fNodes[size_t(next - 1)];
			reachable = (m.fAlt > next && CanSkipToEnd(m.fAlt, 0))
				|| (m.fRepeatStart && m.fPlace == 1 && (m.fLoop == 0 || m.fLoop > next) && CanSkipToEnd(m.fLoop, 0));
		}
		fNodes[size_t(n - 1)].fMandatoryFollows = !reachable;
	}
}

bool VListSyntaxAnalyser::AnalyseGrammar(const ulmo::VString& inLine, VSyntaxBuffer& outBuffer)
{
	uBYTE line[256];
	SyntaxLineToPascal(inLine, line);
	return AnalyseGrammarPascal(line, outBuffer);
}

bool VListSyntaxAnalyser::AnalyseGrammarPascal(const uBYTE* line, VSyntaxBuffer& outBuffer)
{
	int32_t end = EndBeforeComment(line);
	int16_t resultType = 2;
	int16_t arrayNumber = 0;
	int32_t pos = SkipBlanks(line, 1, end);
	if (pos <= end) {
		uBYTE r = line[pos];
		int32_t after = SkipBlanks(line, pos + 1, end);
		uBYTE next = after <= end ? line[after] : 0;
		if (next == '<') {
			resultType = r == 'L' ? 4 : int16_t(GetGrammarTypeCode(r, 0));
		} else if (r == 'a' && next >= '0' && next <= '9') {
			int number = next - '0';
			int32_t k = after + 1;
			if (k <= end && line[k] >= '0' && line[k] <= '9')
				number = number * 10 + (line[k++] - '0');
			k = SkipBlanks(line, k, end);
			if (k <= end && line[k] == '<') {
				resultType = 13;
				arrayNumber = int16_t(number);
			}
		}
	}
	int32_t lastColon = 0;
	for (int32_t i = 1; i <= end; ++i)
		if (line[i] == ':')
			lastColon = i;
	fNodes.clear();
	if (lastColon > 0) {
		int32_t start = SkipBlanks(line, lastColon + 1, end);
		bool number = start <= end && line[start] >= '0' && line[start] <= '9';
		if (!number)
			ParseItems(line, start, end, false);
	}
	MarkMandatoryFollowers();

	int32_t size = kGrammarHeaderSize + kGrammarNodeSize * int32_t(fNodes.size());
	std::vector<uBYTE> bytes(size_t(size), 0);
	Put<int16_t>(bytes.data(), 0, int16_t(fNodes.size()));
	Put<int16_t>(bytes.data(), 2, resultType);
	Put<int16_t>(bytes.data(), 4, arrayNumber);
	for (size_t i = 0; i < fNodes.size(); ++i) {
		const Node& node = fNodes[i];
		int32_t at = kGrammarHeaderSize + kGrammarNodeSize * int32_t(i);
		Put<uint16_t>(bytes.data(), at, GetGrammarTypeCode(node.fChar, node.fSecond));
		bytes[size_t(at + 2)] = node.fAlt ? uBYTE(node.fAlt) : 255;
		bytes[size_t(at + 3)] = node.fNext ? uBYTE(node.fNext) : 255;
		Put<uint16_t>(bytes.data(), at + 4, node.fLoop ? uint16_t(node.fLoop) : kNoLoopLink);
		uBYTE flags = node.fPlace;
		if (node.fRepeatStart)
			flags |= kGrammarRepeatStart;
		if (node.fMandatoryFollows)
			flags |= kGrammarMandatoryFollows;
		if (node.fValue)
			flags |= kGrammarValue;
		if (node.fOptional)
			flags |= kGrammarOptional;
		bytes[size_t(at + 6)] = flags;
	}
	VSyntaxBuffer built;
	if (!built.AddData(bytes.data(), bytes.size()))
		return false;
	outBuffer.Swap(built);
	return true;
}

bool VListSyntaxAnalyser::AnalyseSyntax(const ulmo::VString& inLine, VSyntaxBuffer& outBuffer, ulmo::VString& outName, int32_t& outTheme)
{
	uBYTE line[256];
	SyntaxLineToPascal(inLine, line);
	return AnalyseSyntaxPascal(line, outBuffer, outName, outTheme);
}

bool VListSyntaxAnalyser::AnalyseSyntaxPascal(const uBYTE* line, VSyntaxBuffer& outBuffer, ulmo::VString& outName, int32_t& outTheme)
{
	GetSyntaxLineName(line, outName);
	if (!outName.IsEmpty() && outName[0] == '@')
		outName.Clear();
	int32_t end = EndBeforeComment(line);
	outTheme = 0;
	int32_t pos = 1;
	while (pos <= end && line[pos] != ':')
		++pos;
	fNodes.clear();
	if (pos <= end) {
		pos = SkipBlanks(line, pos + 1, end);
		bool hasTheme = pos <= end && line[pos] >= '0' && line[pos] <= '9';
		while (pos <= end && line[pos] >= '0' && line[pos] <= '9') {
			if (outTheme < 100000)
				outTheme = outTheme * 10 + (line[pos] - '0');
			++pos;
		}
		if (hasTheme) {
			while (pos <= end && line[pos] != ':')
				++pos;
			++pos;
		}
		int32_t cut = pos;
		while (cut <= end && line[cut] != ':')
			++cut;
		if (pos <= end)
			ParseItems(line, pos, cut - 1, true);
	}
	int32_t size = kSyntaxHeaderSize + kSyntaxNodeSize * int32_t(fNodes.size());
	std::vector<uBYTE> bytes(size_t(size), 0);
	Put<int16_t>(bytes.data(), 0, int16_t(fNodes.size()));
	for (size_t i = 0; i < fNodes.size(); ++i) {
		const Node& node = fNodes[i];
		int32_t at = kSyntaxHeaderSize + kSyntaxNodeSize * int32_t(i);
		bytes[size_t(at)] = GetSyntaxItemCode(node.fChar, node.fSecond);
		Put<int16_t>(bytes.data(), at + 2, node.fAlt ? int16_t(node.fAlt) : int16_t(-1));
		bytes[size_t(at + 4)] = node.fOptional ? 1 : 0;
		bytes[size_t(at + 5)] = node.fPlace;
		bytes[size_t(at + 6)] = node.fValue ? 1 : 0;
		Put<int16_t>(bytes.data(), at + 8, node.fNext ? int16_t(node.fNext) : int16_t(-1));
		Put<uint16_t>(bytes.data(), at + 10, node.fLoop ? uint16_t(node.fLoop) : kNoLoopLink);
	}
	VSyntaxBuffer built;
	if (!built.AddData(bytes.data(), bytes.size()))
		return false;
	outBuffer.Swap(built);
	return true;
}
