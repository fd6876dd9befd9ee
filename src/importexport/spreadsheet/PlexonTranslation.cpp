// The formula tree of a token block and its text in the spreadsheet area's formula syntax.

#include "importexport/spreadsheet/PlexonFormula.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace ulmo {

namespace {

// "If" branches nested deeper end the translation of the cell; deeper trees too, so that
// emitting and destroying a tree never recurses without bound.
constexpr sLONG kMaxIfNesting = 256;
// Compared with fDepth, which is 1 more than the deepest child's. Chains of operators deepen a
// tree without nesting any "If", so the limit above would not stop them.
constexpr sLONG kMaxTreeDepth = 512;

// What an operand counts as when "+", "-", "*" or "/" is written. kTypeExpression stands for a
// left operand that is itself arithmetic, whose type is known only once it has been emitted.
enum : sLONG { kTypeExpression = 0, kTypeNumber = 1, kTypeDate = 2, kTypeTime = 3, kTypeText = 4 };

// The spreadsheet area's names of the old functions (1280 on); null where a rule of its own writes the node.
const char* const kNewFunctionNames[] = { "IF", "AND", "OR", "TRUE", "FALSE", "NOT", "ISBLANK", nullptr, "MID", "LEN",
	nullptr, nullptr, "NOW", "MIN", "MAX", "AVERAGE", "SUM", "COUNTA", "VAR.P", "STDEV.P", "RAND", "ABS", "ROUND", "SQRT",
	"LN", "EXP", "UNSUPPORTED", "SIN", "COS", "TAN", "ASIN", "ACOS", "ATAN", "", "TYPE", "LOOKUP", "FINDCELL",
	"COLUMNLETTER", "ROW", "INDIRECT", nullptr, "UNSUPPORTED_EVALQZ", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
	nullptr, nullptr, nullptr };
// The table is indexed by code - kTokFunctionFirst, so a missing or extra entry would give the
// functions after it a wrong name.
static_assert(sizeof(kNewFunctionNames) / sizeof(kNewFunctionNames[0]) == kTokFunctionLast - kTokFunctionFirst + 1);

struct CommandName {
	uWORD fCode;
	const char* fText;
};

// Language commands with a counterpart; the text carries its opening parenthesis.
constexpr CommandName kCommandNames[] = { { 1537, "AVERAGE(" }, { 1538, "MAX(" }, { 1539, "MIN(" }, { 1543, "INT(" },
	{ 1545, "TEXT(" }, { 1547, "SUBSTRING(" }, { 1548, "UPPER(" }, { 1549, "LOWER(" }, { 1550, "SEARCH(" },
	{ 1551, "LENGTH(" }, { 1552, "SIN(" }, { 1553, "COS(" }, { 1554, "TAN(" }, { 1555, "ATAN(" }, { 1556, "EXP(" },
	{ 1557, "LN(" }, { 1558, "DAY(" }, { 1559, "MONTH(" }, { 1560, "YEAR(" }, { 1561, "STDEV.P(" }, { 1562, "VARIANCE(" },
	{ 1563, "SUMSQ(" }, { 1568, "NOW()" }, { 1569, "TODAY()" }, { 1570, "NOT(" }, { 1625, "CHAR(" }, { 1626, "CODE(" },
	{ 1629, "ROUND(" }, { 1630, "TRUNC(" }, { 1632, "MOD(" }, { 1633, "ABS(" }, { 1634, "RANDOM(" }, { 1637, "DATEVALUE(" },
	{ 1648, "DAY(" }, { 1712, "CURRENTTIME(" }, { 1713, "TIME(" }, { 1714, "TIMEVALUE(" }, { 1748, "TRUE" },
	{ 1749, "FALSE" }, { 1768, "SUBSTITUTE(" }, { 1829, "TYPE(" }, { 2073, "SQRT(" } };

// These four codes are handled by cases of their own in Emitter::Command, before the name table is
// searched, and so have no row in it.
constexpr uWORD kCommandFraction = 1544;
constexpr uWORD kCommandDropped = 1546;
constexpr uWORD kCommandReplace = 1766;
constexpr uWORD kCommandDateSum = 1927;

const char* FindCommandName(uWORD inCode)
{
	// The binary search relies on kCommandNames being in ascending order of code. A row put out of
	// order can make itself or its neighbours impossible to find.
	const auto found = std::lower_bound(std::begin(kCommandNames), std::end(kCommandNames), inCode,
		[](const CommandName& inName, uWORD inKey) { return inName.fCode < inKey; });
	return found != std::end(kCommandNames) && found->fCode == inCode ? found->fText : nullptr;
}

// The six codes that Emitter::Arithmetic writes: 520 and 531 as "+", 521 and 532 as "-", 524 as
// "*", 525 as "/". The other operators have their own cases in Emitter::Operator.
bool IsArithmetic(uWORD inCode)
{
	return inCode == 520 || inCode == 521 || inCode == 524 || inCode == 525 || inCode == 531 || inCode == 532;
}

bool IsMinus(uWORD inCode)
{
	return inCode == 521 || inCode == 532;
}

bool IsPlus(uWORD inCode)
{
	return inCode == 520 || inCode == 531;
}

void AppendQuotedText(VString& ioText, const VString& inText)
{
	// Positions count from 1, so a result of 1 or more means the text contains a double quote. It
	// is then enclosed in single quotes: 5" pipe becomes '5" pipe'.
	const UniChar quote = inText.FindUniChar('"') >= 1 ? '\'' : '"';
	ioText.AppendUniChar(quote);
	ioText.AppendString(inText);
	ioText.AppendUniChar(quote);
}

// The column letters and the row digits that follow them in a reference text.
void ParseReferencedCell(const VString& inText, sLONG& outColumn, sLONG& outRow)
{
	// Zero stays in either result when the text has no letters or no digits to read.
	outColumn = 0;
	outRow = 0;
	const UniChar* chars = inText.GetCPointer();
	const VIndex length = inText.GetLength();
	VIndex i = 0;
	while (i < length && !(chars[i] >= 'A' && chars[i] <= 'Z'))
		++i;
	VIndex end = i;
	while (end < length && chars[end] >= 'A' && chars[end] <= 'Z')
		++end;
	if (end > i)
		outColumn = ColumnNumberFromLetters(chars + i, end - i);
	const auto isDigit = [](UniChar c) { return c >= '0' && c <= '9'; };
	// Digits that open the text are passed over, then everything up to the next digit, so the row
	// is the number after the letters: "B12" gives 12.
	i = 0;
	while (i < length && isDigit(chars[i]))
		++i;
	while (i < length && !isDigit(chars[i]))
		++i;
	// The loop stops as soon as the value passes kPlexonMaxIndex, so a long run of digits cannot
	// overflow. The result is then cut to kPlexonMaxIndex + 1, which still shows that the row is
	// out of range.
	sLONG8 row = 0;
	for (; i < length && isDigit(chars[i]) && row <= kPlexonMaxIndex; ++i)
		row = row * 10 + (chars[i] - '0');
	outRow = sLONG(std::min<sLONG8>(row, kPlexonMaxIndex + 1));
}

} // namespace

// A higher number binds tighter. Zero means "not an operator", so an operator directly under a
// function, or at the root, has a parent level of 0 and gets no parentheses of its own.
sLONG GetOperatorPrecedence(uWORD inCode)
{
	if (inCode == 512)
		return 1;
	if (inCode == 513)
		return 2;
	if (inCode >= 514 && inCode <= 519)
		return 3;
	if (inCode >= 520 && inCode <= 522)
		return 4;
	if (inCode == 523)
		return 6;
	if (inCode >= 524 && inCode <= 528)
		return 5;
	if (inCode >= 529 && inCode <= 532)
		return 6;
	return 0;
}

// --- The tree

VPlexonASTBuilder::VPlexonASTBuilder(const void* inData, VSize inSize, const VJSONObject* inCell, sLONG inRow, sLONG inColumn)
	: fView(inData, inSize)
	, fCell(inCell)
	, fRow(inRow)
	, fColumn(inColumn)
	, fCellIsText(inCell && PlexonValueTypeOf(*inCell) == EPlexonValueType::kString)
{
	// A block that is malformed or has fewer than two tree units leaves fRoot null, and
	// TranslateCellFormula then leaves the cell as it was.
	if (!fView.IsWellFormed() || fView.TreeUnits() < 2)
		return;
	// The last tree unit is left out of the range. The third argument is the "If" nesting, which
	// starts at 0.
	std::unique_ptr<VPlexonASTNode> root = BuildRange(0, VSize(fView.TreeUnits()) - 1, 0);
	// One failure at any depth discards the whole tree, so a partly read formula is never emitted.
	if (!fFailed)
		fRoot = std::move(root);
}

// Makes the node of the token at a unit offset, reading the operands its code calls for. A null
// result goes together with fFailed, so callers can simply stop.
std::unique_ptr<VPlexonASTNode> VPlexonASTBuilder::MakeNode(sWORD inOffset)
{
	uWORD code = 0;
	// BuildRange passes a negative value through to here when it is -1000 or when an operator's
	// count is the last entry of its range. Both end the translation.
	if (inOffset < 0 || !fView.Unit(VSize(inOffset), code)) {
		fFailed = true;
		return nullptr;
	}
	auto node = std::make_unique<VPlexonASTNode>();
	VPlexonASTData& data = node->fData;
	data.fCode = code;
	const VSize operand = VSize(inOffset) + 1;
	bool read = true;
	VSize next = 0;
	switch (code) {
		case kTokText:
		case kTokVariable:
		case 1027:
		case 1029:
		case 1030:
			read = fView.Name(operand, data.fText, next);
			break;
		case kTokReference: {
			PlexonReference reference;
			read = fView.Reference(operand, reference);
			if (read) {
				AppendCellReference(data.fText, reference, fColumn, fRow);
				// The position is read back from the text just written. The emitter needs it to
				// look up the referenced cell's value type.
				ParseReferencedCell(data.fText, data.fReferencedColumn, data.fReferencedRow);
			}
			break;
		}
		case kTokRange: {
			PlexonReference first, second;
			// A reference takes five units, so the second corner starts at operand + 5. No
			// referenced column or row is set for a range.
			read = fView.Reference(operand, first) && fView.Reference(operand + 5, second);
			if (read) {
				AppendCellReference(data.fText, first, fColumn, fRow);
				data.fText.AppendUniChar(':');
				AppendCellReference(data.fText, second, fColumn, fRow);
			}
			break;
		}
		case kTokReal:
			read = fView.Real(operand, data.fReal);
			break;
		case kTokDate:
			read = fView.Long8(operand, data.fSeconds);
			break;
		case kTokTime: {
			sLONG seconds = 0;
			read = fView.Long(operand, seconds);
			// Read as a 32-bit value and widened, so that times and dates share fSeconds.
			data.fSeconds = seconds;
			break;
		}
		case kTokField: {
			uWORD table = 0, field = 0;
			read = fView.Unit(operand, table) && fView.Unit(operand + 1, field);
			data.fTable = sWORD(table);
			data.fField = sWORD(field);
			break;
		}
		// The remaining codes have no operands to read; the code alone decides what is written for
		// them.
		default:
			break;
	}
	if (!read) {
		fFailed = true;
		return nullptr;
	}
	return node;
}

// Builds a tree from entries in postfix order, using a stack of finished subtrees. An entry of 0
// or more is the offset of a leaf's token. A negative one gives an operand count, and the offset
// of the operator's token follows it. Indexes are relative to inFirst, so a branch of an "If"
// cannot read beyond its own entries.
std::unique_ptr<VPlexonASTNode> VPlexonASTBuilder::BuildRange(VSize inFirst, VSize inCount, sLONG inDepth)
{
	// inDepth grows by one for each "If" branch entered, which is the only way this method
	// recurses.
	if (inDepth > kMaxIfNesting) {
		fFailed = true;
		return nullptr;
	}
	std::vector<std::unique_ptr<VPlexonASTNode>> stack;
	const auto entry = [&](VSize inIndex, sWORD& outEntry) {
		if (inIndex >= inCount || !fView.TreeEntry(inFirst + inIndex, outEntry)) {
			fFailed = true;
			return false;
		}
		return true;
	};
	VSize m = 0;
	while (m < inCount && !fFailed) {
		sWORD value = 0;
		if (!entry(m, value))
			break;
		std::unique_ptr<VPlexonASTNode> node;
		VSize next = m + 1;
		if (value < 0 && value != -1000 && m + 1 < inCount) {
			// The count is stored as -(n + 1): -3 means two operands, and -1 a function without
			// arguments.
			const VSize operands = VSize(-(sLONG(value) + 1));
			sWORD offset = 0;
			if (!entry(m + 1, offset) || !(node = MakeNode(offset)))
				break;
			// Operands come off the stack last first. For A-B, child 0 is B and child 1 is A, the
			// order the emitter relies on throughout. If the stack runs out, the node simply has
			// fewer children than declared.
			for (VSize i = 0; i < operands && !stack.empty(); ++i) {
				stack.back()->fParent = node.get();
				node->fChildren.push_back(std::move(stack.back()));
				stack.pop_back();
			}
			next = m + 2;
			if (node->fData.fCode == kTokIf) {
				// After an "If" come the first count, the first branch, one skipped entry, the
				// second count and the second branch. With m = 4 and counts 5 and 3, the first
				// branch is entries 7 and 8, entry 9 is skipped, entry 10 holds the second count,
				// the second branch is entries 11 and 12, and reading goes on at 13.
				sWORD firstCount = 0, secondCount = 0;
				// The least counts, 3 and 1, stand for empty branches. Checking them first keeps
				// the unsigned subtractions below from wrapping round, and the last test keeps
				// both branches inside this range.
				if (!entry(m + 2, firstCount) || firstCount < 3 || !entry(m + VSize(firstCount) + 1, secondCount) || secondCount < 1
					|| m + VSize(firstCount) + VSize(secondCount) + 1 > inCount) {
					fFailed = true;
					break;
				}
				std::unique_ptr<VPlexonASTNode> first = BuildRange(inFirst + m + 3, VSize(firstCount) - 3, inDepth + 1);
				std::unique_ptr<VPlexonASTNode> second = BuildRange(inFirst + m + VSize(firstCount) + 2, VSize(secondCount) - 1, inDepth + 1);
				// Children are written in index order, so the second branch comes out before the
				// first, after the operands already taken from the stack.
				for (std::unique_ptr<VPlexonASTNode>* branch : { &second, &first }) {
					// An empty branch gives null without setting fFailed, and adds no child.
					if (*branch) {
						(*branch)->fParent = node.get();
						node->fChildren.push_back(std::move(*branch));
					}
				}
				next = m + VSize(firstCount) + VSize(secondCount) + 1;
			}
		} else if (!(node = MakeNode(value))) {
			break;
		}
		for (const auto& child : node->fChildren)
			node->fDepth = std::max(node->fDepth, child->fDepth + 1);
		// Tested at every node, before it goes on the stack, so a tree that is too deep is dropped
		// when it is one level over the limit and destroying it stays shallow.
		if (node->fDepth > kMaxTreeDepth) {
			fFailed = true;
			break;
		}
		stack.push_back(std::move(node));
		m = next;
	}
	if (fFailed || stack.empty())
		return nullptr;
	// The last subtree is the result; subtrees left below it are destroyed with the stack.
	return std::move(stack.back());
}

// --- Emission

namespace {

// Walks a tree and appends its text piece by piece. Text already written is never changed, so
// whatever decides a prefix or an operator must be known before the operand after it is emitted.
// The builder, the cell map and the text are held by reference and must outlive the emitter.
class Emitter {
public:
	Emitter(const VPlexonASTBuilder& inBuilder, const PlexonCellMap& inCells, VString& ioText)
		: fBuilder(inBuilder)
		, fCells(inCells)
		, fText(ioText)
	{}

	// Writes a node and everything below it; a null node writes nothing. Only arithmetic operators
	// set outType, so the caller must give it a starting value.
	void Emit(const VPlexonASTNode* inNode, sLONG* outType);

	void Infix(const VPlexonASTNode& inNode, const char* inOperator)
	{
		// Child 1 is the left operand, because the builder took the operands off the stack last
		// first.
		Emit(inNode.Child(1), nullptr);
		fText.AppendCString(inOperator);
		Emit(inNode.Child(0), nullptr);
	}

private:
	void Put(const char* inText) { fText.AppendCString(inText); }
	void Child(const VPlexonASTNode& inNode, size_t inIndex) { Emit(inNode.Child(inIndex), nullptr); }
	// The children in index order, separated by ",".
	void Children(const VPlexonASTNode& inNode)
	{
		for (size_t i = 0; i < inNode.fChildren.size(); ++i) {
			if (i > 0)
				fText.AppendUniChar(',');
			Emit(inNode.fChildren[i].get(), nullptr);
		}
	}
	void ChildrenBackwards(const VPlexonASTNode& inNode, const char* inSeparator)
	{
		// Writes the children in the order their entries stood in the tree, the reverse of
		// Children. The test i-- > 0 ends the loop without the unsigned index passing below zero
		// unnoticed.
		for (size_t i = inNode.fChildren.size(); i-- > 0;) {
			Emit(inNode.fChildren[i].get(), nullptr);
			if (i > 0)
				fText.AppendCString(inSeparator);
		}
	}
	// The name may open a parenthesis of its own, as "(-PV" does; the caller then closes that one.
	void Call(const char* inName, const VPlexonASTNode& inNode)
	{
		Put(inName);
		fText.AppendUniChar('(');
		Children(inNode);
		fText.AppendUniChar(')');
	}
	// The child wrapped in a call of each part, as in DATE(YEAR(x),MONTH(x),DAY(x)).
	void Parts(const VPlexonASTNode& inNode, size_t inIndex, const char* inOuter, const char* const (&inParts)[3])
	{
		// The child is written three times. OperandType gives the date and time types to date,
		// time, field and reference nodes alone, so the repetition does not multiply through
		// nested expressions.
		Put(inOuter);
		for (int i = 0; i < 3; ++i) {
			if (i > 0)
				fText.AppendUniChar(',');
			Put(inParts[i]);
			Child(inNode, inIndex);
			fText.AppendUniChar(')');
		}
		fText.AppendUniChar(')');
	}
	void DateOf(const VPlexonASTNode& inNode, size_t inIndex) { Parts(inNode, inIndex, "DATE(", { "YEAR(", "MONTH(", "DAY(" }); }
	void TimeOf(const VPlexonASTNode& inNode, size_t inIndex) { Parts(inNode, inIndex, "TIME(", { "HOUR(", "MINUTE(", "SECOND(" }); }
	// Turns a plain number into a time, counting it as seconds: 90 becomes TIME(0,0,90).
	void SecondsOf(const VPlexonASTNode& inNode, size_t inIndex)
	{
		Put("TIME(0,0,");
		Child(inNode, inIndex);
		fText.AppendUniChar(')');
	}

	const PlexonCellEntry* FindCell(sLONG inColumn, sLONG inRow) const
	{
		const auto found = fCells.find({ inColumn, inRow });
		return found != fCells.end() ? &found->second : nullptr;
	}
	EPlexonValueType ReferencedType(const VPlexonASTNode& inNode) const
	{
		const PlexonCellEntry* cell = FindCell(inNode.fData.fReferencedColumn, inNode.fData.fReferencedRow);
		// A cell that is not in the map has type kNone, which OperandType takes as a number.
		return cell ? cell->fValueType : EPlexonValueType::kNone;
	}
	sLONG OperandType(const VPlexonASTNode* inNode, bool inLeft) const;

	void Operator(const VPlexonASTNode& inNode, uWORD inParent, sLONG* outType);
	void Arithmetic(const VPlexonASTNode& inNode, sLONG* outType);
	void OldFunction(const VPlexonASTNode& inNode);
	void Command(const VPlexonASTNode& inNode);
	void DateSum(const VPlexonASTNode& inNode);
	void TextFormat(const VPlexonASTNode& inNode);

	const VPlexonASTBuilder& fBuilder;
	const PlexonCellMap& fCells;
	VString& fText;
};

// Tells an operand's type from its node, without emitting it. Types come from the token itself,
// from the field's definition or from the referenced cell.
sLONG Emitter::OperandType(const VPlexonASTNode* inNode, bool inLeft) const
{
	if (!inNode)
		return kTypeNumber;
	const uWORD code = inNode->fData.fCode;
	// The left operand is emitted before the operator is chosen, so its type can wait. The right
	// one comes after the operator and cannot change it, so arithmetic there counts as a number.
	if (IsArithmetic(code))
		return inLeft ? kTypeExpression : kTypeNumber;
	switch (code) {
		case kTokText:
		case kTokString:
			return kTypeText;
		case kTokDate:
			return kTypeDate;
		case kTokTime:
			return kTypeTime;
		case kTokField:
			switch (GetPlexonFieldType(inNode->fData.fTable, inNode->fData.fField)) {
				case 0: case 2: case 24: case 33: return kTypeText;
				case 4: return kTypeDate;
				case 11: return kTypeTime;
				default: return kTypeNumber;
			}
		case kTokReference:
			switch (ReferencedType(*inNode)) {
				case EPlexonValueType::kString: return kTypeText;
				case EPlexonValueType::kDate: return kTypeDate;
				case EPlexonValueType::kHour: return kTypeTime;
				default: return kTypeNumber;
			}
		default:
			return kTypeNumber;
	}
}

void Emitter::Emit(const VPlexonASTNode* inNode, sLONG* outType)
{
	if (!inNode)
		return;
	const VPlexonASTNode& node = *inNode;
	const VPlexonASTData& data = node.fData;
	const uWORD code = data.fCode;
	if (code >= 512 && code <= 532) {
		// The parent's code lets Operator decide on parentheses; 0 stands for the root.
		Operator(node, node.fParent ? node.fParent->fData.fCode : 0, outType);
		return;
	}
	if (code >= kTokFunctionFirst && code <= kTokFunctionLast) {
		OldFunction(node);
		return;
	}
	if (code >= kTokCommandFirst && code <= kTokCommandLast) {
		Command(node);
		return;
	}
	char buffer[64];
	switch (code) {
		case 768: Put("TRUE"); break;
		case 769: Put("FALSE"); break;
		case 770: Put("PI()"); break;
		case kTokText: AppendQuotedText(fText, data.fText); break;
		case kTokReal: fText.AppendReal(data.fReal); break;
		case kTokDate: {
			sLONG8 year = 0;
			sLONG month = 0, day = 0;
			PlexonDateOfSeconds(data.fSeconds, year, month, day);
			std::snprintf(buffer, sizeof(buffer), "DATEVALUE(\"%04lld/%02d/%02d\")", (long long)year, int(month), int(day));
			Put(buffer);
			break;
		}
		case kTokTime: {
			const sLONG8 s = data.fSeconds;
			// Hours wrap after a day: 90061 seconds are 25:01:01 and give "01:01:01".
			std::snprintf(buffer, sizeof(buffer), "TIMEVALUE(\"%02d:%02d:%02d\")", int((s / 3600) % 24), int((s / 60) % 60), int(s % 60));
			Put(buffer);
			break;
		}
		case kTokVariable:
		case 1027:
			// The variable's name is kept as an argument, so the cell still shows what it used. A
			// "<>" before the name tells kTokVariable from 1027.
			Put("UNSUPPORTED_VARIABLE_ACCESS(\"");
			if (code == kTokVariable)
				Put("<>");
			fText.AppendString(data.fText);
			Put("\")");
			break;
		case kTokField: {
			VString table, field;
			GetPlexonFieldNames(data.fTable, data.fField, true, table, field);
			// A field is written as a call, table_field(). When either name is missing, nothing is
			// written for it.
			if (!table.IsEmpty() && !field.IsEmpty()) {
				fText.AppendString(table);
				fText.AppendUniChar('_');
				fText.AppendString(field);
				Put("()");
			}
			break;
		}
		case 1029:
			fText.AppendString(data.fText);
			fText.AppendUniChar('(');
			Children(node);
			fText.AppendUniChar(')');
			break;
		case 1030:
		case kTokReference:
		case kTokRange:
			fText.AppendString(data.fText);
			break;
		case 1024:
		case 1025:
		case kTokNamedName:
		case kTokNamedReference:
		case kTokNamedRange:
			break;
		default:
			// Other codes pass their children through in tree order with no separator; without
			// children they write nothing.
			ChildrenBackwards(node, "");
			break;
	}
}

void Emitter::Operator(const VPlexonASTNode& inNode, uWORD inParent, sLONG* outType)
{
	const uWORD code = inNode.fData.fCode;
	const sLONG level = GetOperatorPrecedence(code);
	const sLONG parentLevel = GetOperatorPrecedence(inParent);
	// A node with fewer than two children never gets parentheses here.
	const bool binary = inNode.fChildren.size() >= 2;
	// The right operand of "-" or "/" of the same level keeps its parentheses: A-(B-C) is not A-B-C.
	const bool rightOfNonAssociative = (IsMinus(inParent) || inParent == 525) && inNode.fParent->Child(0) == &inNode;
	// In (A+B)*C the sum has level 4 under a parent of level 5 and is enclosed. In A*B+C the
	// product has level 5 under 4 and is not. On equal levels, the right side of "-" or "/" alone
	// is enclosed.
	const bool parenthesised = binary && (level < parentLevel || (level == parentLevel && rightOfNonAssociative));
	if (parenthesised)
		fText.AppendUniChar('(');
	switch (code) {
		case 514: Infix(inNode, "="); break;
		case 515: Infix(inNode, "<>"); break;
		case 516: Infix(inNode, ">"); break;
		case 517: Infix(inNode, "<"); break;
		case 518: Infix(inNode, ">="); break;
		case 519: Infix(inNode, "<="); break;
		case 523: Infix(inNode, "^"); break;
		// 522, 528 and 530 become function calls rather than infix signs, with the operands in
		// their tree order.
		case 522:
			Put("OR(");
			ChildrenBackwards(inNode, ",");
			fText.AppendUniChar(')');
			break;
		case 528:
			Put("AND(");
			ChildrenBackwards(inNode, ",");
			fText.AppendUniChar(')');
			break;
		case 530:
			Put("NOT(");
			ChildrenBackwards(inNode, ",");
			fText.AppendUniChar(')');
			break;
		case 526:
			// The quotient is cut to a whole number: 7 and 2 give TRUNC(7/2), which is 3.
			Put("TRUNC(");
			Child(inNode, 1);
			fText.AppendUniChar('/');
			Child(inNode, 0);
			fText.AppendUniChar(')');
			break;
		case 529:
			Child(inNode, 0);
			fText.AppendUniChar('%');
			break;
		case 527: {
			const VPlexonASTNode* divisor = inNode.Child(0);
			const uWORD divisorCode = divisor ? divisor->fData.fCode : 0;
			// This operator means two things, and its right operand decides which. A text makes it
			// a search, with the right operand first; otherwise it is a remainder, so 7 and 3 give
			// MOD(7,3).
			bool text = divisorCode == kTokText || divisorCode == kTokString || divisorCode == kTokSubString;
			if (divisorCode == kTokReference) {
				const PlexonCellEntry* cell = FindCell(std::abs(divisor->fData.fReferencedColumn), std::abs(divisor->fData.fReferencedRow));
				text = cell && cell->fValueType == EPlexonValueType::kString;
			}
			Put(text ? "SEARCH(" : "MOD(");
			Child(inNode, text ? 0 : 1);
			fText.AppendUniChar(',');
			Child(inNode, text ? 1 : 0);
			fText.AppendUniChar(')');
			break;
		}
		case 520:
		case 521:
		case 524:
		case 525:
		case 531:
		case 532:
			Arithmetic(inNode, outType);
			break;
		default:
			break;
	}
	if (parenthesised)
		fText.AppendUniChar(')');
}

// Writes the two operands with an operator that suits their types: "&" joins when a text is
// involved, dates and times are rebuilt from their parts, and numbers beside a time become
// seconds. The resulting type goes to outType, so a chain such as A+B+C carries its type from left
// to right.
void Emitter::Arithmetic(const VPlexonASTNode& inNode, sLONG* outType)
{
	const uWORD code = inNode.fData.fCode;
	const bool plusOrMinus = IsPlus(code) || IsMinus(code);
	const char* op = IsPlus(code) ? "+" : IsMinus(code) ? "-" : code == 524 ? "*" : "/";
	if (outType)
		*outType = kTypeExpression;
	const size_t count = inNode.fChildren.size();
	if (IsMinus(code)) {
		// Subtracting a text removes it: A-B becomes SUBSTITUTE(A,B,""), with every occurrence of
		// B replaced by nothing.
		if (count == 2 && IsTextSubtraction(fBuilder, inNode)) {
			Put("SUBSTITUTE(");
			Child(inNode, 1);
			fText.AppendUniChar(',');
			Child(inNode, 0);
			Put(",\"\")");
			return;
		}
		// A minus without exactly two operands is written as a sign before child 0.
		if (count != 2) {
			Put("-");
			Child(inNode, 0);
			return;
		}
	}
	if (count == 1) {
		if (IsPlus(code)) {
			Put("+");
			Child(inNode, 0);
		}
		return;
	}
	if (count != 2)
		return;
	// The right operand's type is needed before the left one is written, because a number on the
	// left is written as seconds when a time follows.
	const sLONG t0 = OperandType(inNode.Child(0), false);
	sLONG t1 = OperandType(inNode.Child(1), true);
	sLONG result = kTypeNumber;
	switch (t1) {
		case kTypeExpression: {
			sLONG inner = kTypeExpression;
			Emit(inNode.Child(1), &inner);
			result = inner;
			// The type found replaces the placeholder, so the right operand is handled to match.
			// If A1 holds a time, A1+60+30 gives time for A1+60, and 30 is then written as
			// TIME(0,0,30).
			if (inner != kTypeExpression)
				t1 = inner;
			Put(inner == kTypeText ? "&" : op);
			break;
		}
		case kTypeNumber:
			if (t0 == kTypeTime) {
				// Seconds make sense for adding or subtracting; a number that multiplies or
				// divides a time stays a plain factor.
				if (plusOrMinus)
					SecondsOf(inNode, 1);
				else
					Child(inNode, 1);
				Put(op);
				result = kTypeTime;
			} else if (t0 == kTypeText) {
				Child(inNode, 1);
				Put("&");
				result = kTypeText;
			} else {
				Child(inNode, 1);
				Put(op);
				result = kTypeNumber;
			}
			break;
		case kTypeDate:
			DateOf(inNode, 1);
			Put(op);
			result = kTypeDate;
			break;
		case kTypeTime:
			TimeOf(inNode, 1);
			Put(op);
			result = kTypeTime;
			break;
		default:
			Child(inNode, 1);
			Put("&");
			result = kTypeText;
			break;
	}
	if (outType)
		*outType = result;
	switch (t0) {
		case kTypeDate:
			DateOf(inNode, 0);
			break;
		case kTypeTime:
			TimeOf(inNode, 0);
			break;
		case kTypeText:
			Child(inNode, 0);
			break;
		default:
			// The mirror of the number-and-time case above, with the time on the left.
			if (t1 == kTypeTime && plusOrMinus)
				SecondsOf(inNode, 0);
			else
				Child(inNode, 0);
			break;
	}
}

void Emitter::TextFormat(const VPlexonASTNode& inNode)
{
	// OldFunction comes here with exactly one child, so the value is used without a null test.
	const VPlexonASTNode* value = inNode.Child(0);
	const char* format = ",\"\"";
	if (value->fData.fCode == kTokReference) {
		const PlexonCellEntry* cell = FindCell(value->fData.fReferencedColumn, value->fData.fReferencedRow);
		const EPlexonValueType type = cell ? cell->fValueType : EPlexonValueType::kNone;
		// A referenced cell with no known type gets no format argument, so A1 gives TEXT(A1). A
		// date or an hour gets a fixed pattern, and other types an empty one.
		format = type == EPlexonValueType::kNone ? "" : type == EPlexonValueType::kDate ? ",\"MM/dd/yyyy\"" : type == EPlexonValueType::kHour ? ",\"HH:mm:ss\"" : ",\"\"";
	} else if (value->fData.fCode == kTokField) {
		const sLONG type = GetPlexonFieldType(value->fData.fTable, value->fData.fField);
		format = type == 4 ? ",\"MM/dd/yyyy\"" : type == 11 ? ",\"HH:mm:ss\"" : ",\"\"";
	}
	Put("TEXT(");
	Child(inNode, 0);
	Put(format);
	fText.AppendUniChar(')');
}

// Child 0 is the date, child 1 is added to the day, child 2 to the month and child 3 to the year.
// The last two are optional: with two children d and n the text is
// DATE(YEAR(d),MONTH(d),DAY(d)+n). With fewer than two children nothing is written.
void Emitter::DateSum(const VPlexonASTNode& inNode)
{
	const size_t count = inNode.fChildren.size();
	if (count < 2)
		return;
	Put("DATE(YEAR(");
	Child(inNode, 0);
	fText.AppendUniChar(')');
	if (count > 3) {
		fText.AppendUniChar('+');
		Child(inNode, 3);
	}
	Put(",MONTH(");
	Child(inNode, 0);
	fText.AppendUniChar(')');
	if (count > 2) {
		fText.AppendUniChar('+');
		Child(inNode, 2);
	}
	Put(",DAY(");
	Child(inNode, 0);
	Put(")+");
	Child(inNode, 1);
	fText.AppendUniChar(')');
}

void Emitter::OldFunction(const VPlexonASTNode& inNode)
{
	const uWORD code = inNode.fData.fCode;
	// The financial functions: the parts of each rewrite, child numbers between texts.
	struct Rewrite {
		const char* fParts[4];
		sLONG fChildren[3];
	};
	// A row is written as part, child, part, child, part, child, part. For children a, b and c the
	// fourth row gives NPER(a,,c,-(b)).
	static const Rewrite kFinancial[] = {
		{ { "(-PV(", ",", ",,", "))" }, { 0, 1, 2 } },     // CVCompound
		{ { "(-FV(", ",", ",,", "))" }, { 0, 1, 2 } },     // FVCompound
		{ { "NPER(", ",-(", "),", ")" }, { 0, 1, 2 } },    // PeriodNumber1
		{ { "NPER(", ",,", ",-(", "))" }, { 0, 2, 1 } },   // PeriodNumber2
		{ { "RATE(", ",-(", "),", ")" }, { 0, 1, 2 } },    // Rate1
		{ { "RATE(", ",,", ",-(", "))" }, { 0, 2, 1 } },   // Rate2
	};
	const auto rewrite = [&](const Rewrite& inRewrite) {
		for (int i = 0; i < 3; ++i) {
			Put(inRewrite.fParts[i]);
			Child(inNode, size_t(inRewrite.fChildren[i]));
		}
		Put(inRewrite.fParts[3]);
	};
	switch (code) {
		case kTokString:
			if (inNode.fChildren.size() == 1)
				TextFormat(inNode);
			else
				Call("TEXT", inNode);
			return;
		case 1290:
			// Without arguments this is the current date, TODAY(); with one it converts its
			// argument.
			Call(inNode.fChildren.empty() ? "TODAY" : "DATEVALUE", inNode);
			return;
		case kTokAddToDate:
			DateSum(inNode);
			return;
		case 1320:
			// Builds a range reference from two texts. The parentheses keep an operator inside
			// either argument from mixing with the "&".
			Put("INDIRECT((");
			Child(inNode, 0);
			Put(")&\":\"&(");
			Child(inNode, 1);
			Put("))");
			return;
		case 1322:
			// Call closes the function's parenthesis; the one added after it closes the group that
			// holds the minus sign.
			Call("(-PV", inNode);
			fText.AppendUniChar(')');
			return;
		case 1324:
			Call("(-FV", inNode);
			fText.AppendUniChar(')');
			return;
		case 1330:
			Call("(-PMT", inNode);
			fText.AppendUniChar(')');
			return;
		case 1323:
			rewrite(kFinancial[0]);
			return;
		case 1325:
			rewrite(kFinancial[1]);
			return;
		case 1326:
		case 1327:
		case 1328:
		case 1329:
			// Codes 1326 to 1329 use rows 2 to 5, so these rows must stay in the order of the
			// codes.
			rewrite(kFinancial[2 + (code - 1326)]);
			return;
		default:
			// A function whose name is null in kNewFunctionNames must be handled by a case above,
			// since the name is written here as it stands.
			Call(kNewFunctionNames[code - kTokFunctionFirst], inNode);
			return;
	}
}

void Emitter::Command(const VPlexonASTNode& inNode)
{
	const uWORD code = inNode.fData.fCode;
	switch (code) {
		case kCommandDropped:
			// The command vanishes from the text together with its arguments.
			return;
		case kCommandFraction:
			Put("MOD(");
			Child(inNode, 0);
			// The remainder of a division by 1 is the fractional part: 3.25 gives 0.25.
			Put(",1)");
			return;
		case kCommandReplace:
			Put("REPLACE(");
			Child(inNode, 0);
			fText.AppendUniChar(',');
			Child(inNode, 2);
			// The length of 0 means no character is replaced, so child 1 is inserted into child 0
			// at position child 2.
			Put(",0,");
			Child(inNode, 1);
			fText.AppendUniChar(')');
			return;
		case kCommandDateSum:
			DateSum(inNode);
			return;
		default:
			break;
	}
	if (const char* name = FindCommandName(code)) {
		Put(name);
		if (!inNode.fChildren.empty()) {
			Children(inNode);
			fText.AppendUniChar(')');
		}
		return;
	}
	// A command without counterpart keeps its number, in a name the spreadsheet area does not know.
	Put("UNSUPPORTED_COMMAND_");
	// The number written is the code less 1535, so 1540 gives UNSUPPORTED_COMMAND_5.
	fText.AppendLong(code - 1535);
	fText.AppendUniChar('(');
	Children(inNode);
	fText.AppendUniChar(')');
}

} // namespace

bool IsTextSubtraction(const VPlexonASTBuilder& inBuilder, const VPlexonASTNode& inNode)
{
	// In a cell whose own value is text, every two-operand minus counts as a text subtraction,
	// whatever its operands are.
	if (inBuilder.IsCellText())
		return true;
	for (size_t i = 0; i < 2; ++i) {
		const VPlexonASTNode* child = inNode.Child(i);
		const uWORD code = child ? child->fData.fCode : 0;
		// Only the operands' own codes are tested; a reference to a cell that holds text does not
		// count here.
		if (code == kTokText || code == kTokSubString || code == kTokString)
			return true;
	}
	return false;
}

void EmitFormula(const VPlexonASTBuilder& inBuilder, VString& ioText, const VPlexonASTNode* inNode, const PlexonCellMap& inCells, sLONG* outType)
{
	Emitter emitter(inBuilder, inCells, ioText);
	// A null node asks for the whole formula, with its leading "=". A given node writes just its
	// own part, to be placed inside a text the caller is building.
	if (!inNode) {
		ioText.AppendUniChar('=');
		emitter.Emit(inBuilder.GetRoot(), outType);
	} else {
		emitter.Emit(inNode, outType);
	}
}

void EmitInfixOperator(const VPlexonASTBuilder& inBuilder, VString& ioText, const char* inOperator, const VPlexonASTNode& inNode, const PlexonCellMap& inCells)
{
	Emitter(inBuilder, inCells, ioText).Infix(inNode, inOperator);
}

void TranslateCellFormula(VJSONObject& ioCell, sLONG inColumn, sLONG inRow, const PlexonTokenBuffer& inTokens, const PlexonCellMap& inCells)
{
	// The builder takes the row before the column, the reverse of this function. It keeps a view
	// of the token data and a pointer to the cell, so both must stay in place until the text is
	// finished.
	const VPlexonASTBuilder builder(inTokens.GetDataPtr(), inTokens.GetDataSize(), &ioCell, inRow, inColumn);
	if (!builder.GetRoot())
		return;
	VString text;
	EmitFormula(builder, text, nullptr, inCells, nullptr);
	ioCell.SetProperty(VString("formulaPro"), VJSONValue(text));
}

} // namespace ulmo
