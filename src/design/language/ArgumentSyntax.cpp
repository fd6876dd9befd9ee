/*
 * Decodes the packed syntax of commands, either to write a whole command's syntax as text or to
 * list the literal choices of one argument. GetSyntaxAtCursor parses the line and hands the tokens
 * to GetSyntaxOfParsedLine, which keeps a stack of open calls to learn which command and argument
 * the line ends in. GetCommandSyntaxForArgument then finds that argument's node and follows its
 * alternatives. SyntaxNodes is the one reader of the packed bytes, and its node numbers count from
 * 1.
 */
#include "design/language/ArgumentSyntax.h"

#include "language/objects/VListSyntaxAnalyser.h"
#include "language/parser/CParser.h"
#include "language/parser/ICodeDatabase.h"
#include "language/registry/LanguageCatalog.h"
#include "runtime/localization/VQzLocalizationManager.h"
#include "runtime/text/MacText.h"
#include "values/tokens/TokenFormat.h"

#include <cstring>
#include <deque>
#include <string>

using namespace ulmo;

namespace {

// Syntax codes of the items the choices and the index shift look at.
constexpr uBYTE kNoParameterItem = 0;
constexpr uBYTE kTableOrFieldItem = 17; // "F"
constexpr uBYTE kTableItem = 18; // "f"
constexpr uBYTE kTableOrFieldOnlyItem = 20; // "W"
constexpr uBYTE kStarItem = 23; // "*"
constexpr int32_t kCommandWithLeadingField = 675;
// Bounds the walks along node links, so that links leading in a circle still end.
constexpr int32_t kMaxWalk = 256;

// The words the syntax text names the kinds by, and the operators' own texts, by syntax code.
constexpr const char* kItemTexts[] = { "", "number", "real", "text", "text", "text", "boolean", "time", "object", "pointer", "expression",
	"value", "collection", "picture", "variable", "field", "variable or field", "table or field", "table", "parameter", "table or field",
	"variable, field or parameter", "variable or parameter", "*", ">", "<", ">=", "<=", "#", "&", "|", "=", "+", "><", "formula", "%" };
// The codes index kItemTexts, so its entries can't be reordered. From this code on the entries are
// texts to type as they stand, except 34, "formula", which names a kind.
constexpr uBYTE kFirstOperatorItem = 23;

// One unpacked node. fAlternative and fNext hold node numbers, fNext leading to the next argument.
// fPlace is 1 at the start of a repeated group, 2 at its end and 3 for an item that is a group by
// itself; fLoop leads from the end back to the start.
struct SyntaxNode {
	uBYTE fCode = 0;
	int16_t fAlternative = -1;
	bool fOptional = false;
	uBYTE fPlace = 0;
	int16_t fNext = -1;
	uint16_t fLoop = kNoLoopLink;
};

// Reads the catalogue's bytes in place without copying them, so they must outlive this object.
class SyntaxNodes {
public:
	explicit SyntaxNodes(const uBYTE* inSyntax)
		: fSyntax(inSyntax)
	{
		std::memcpy(&fCount, inSyntax, 2);
	}
	int16_t GetCount() const { return fCount; }
	bool IsNode(int32_t inNode) const { return inNode >= 1 && inNode <= fCount; }
	// Valid only for node numbers that IsNode accepts; callers test that or stay within GetCount.
	SyntaxNode Get(int32_t inNode) const
	{
		const uBYTE* bytes = fSyntax + kSyntaxHeaderSize + kSyntaxNodeSize * (inNode - 1);
		SyntaxNode node;
		node.fCode = bytes[0];
		// The two-byte fields are copied with memcpy because a byte buffer gives no promise of
		// their alignment.
		std::memcpy(&node.fAlternative, bytes + 2, 2);
		node.fOptional = bytes[4] != 0;
		node.fPlace = bytes[5];
		std::memcpy(&node.fNext, bytes + 8, 2);
		std::memcpy(&node.fLoop, bytes + 10, 2);
		return node;
	}

private:
	const uBYTE* fSyntax;
	int16_t fCount = 0;
};

// A code beyond the table is named "value", so a syntax with a newer code can still be written
// out.
const char* ItemText(uBYTE inCode)
{
	return inCode < std::size(kItemTexts) ? kItemTexts[inCode] : "value";
}

// The items in the order the line wrote them: ";" in sequence, "|" between alternatives, an
// optional item marked "'", a repeated group in braces.
std::string RenderItems(const SyntaxNodes& inNodes)
{
	std::string text;
	for (int32_t n = 1; n <= inNodes.GetCount(); ++n) {
		const SyntaxNode node = inNodes.Get(n);
		// A single item of code 0 means the command takes no parameter; the empty text makes the
		// caller leave out the parentheses.
		if (node.fCode == kNoParameterItem && inNodes.GetCount() == 1)
			break;
		if (node.fPlace == 1 || node.fPlace == 3)
			text += "{ ";
		text += ItemText(node.fCode);
		if (node.fOptional)
			text += "'";
		if (node.fPlace == 2 || node.fPlace == 3)
			text += " }";
		// Items are joined with "|" only when the link leads to the very next node. A number
		// linked to node 2, a text and an optional boolean give "number | text ; boolean'".
		if (n < inNodes.GetCount())
			text += node.fAlternative == n + 1 ? " | " : " ; ";
	}
	return text;
}

// The node that starts argument inArgument (from 1); 0 past the last one. A repeated group's
// end leads back to its start.
int32_t FindArgumentNode(const SyntaxNodes& inNodes, int32_t inArgument)
{
	// Takes one link for each argument passed. With a group of nodes 1 and 2, node 2 looping to 1,
	// argument 3 goes 1, 2, 1 and ends at node 1. The loop link counts only where fNext leads
	// nowhere, and running out of links before the argument is reached answers 0.
	int32_t node = 1;
	for (int32_t argument = 1; argument < inArgument && inNodes.IsNode(node); ++argument) {
		const SyntaxNode current = inNodes.Get(node);
		if (argument > kMaxWalk)
			return 0;
		if (current.fNext > 0)
			node = current.fNext;
		else if (current.fPlace == 2 && current.fLoop != kNoLoopLink)
			node = current.fLoop;
		else if (current.fPlace != 3) // the only item of a repeated group stands for every later one
			return 0;
	}
	return inNodes.IsNode(node) ? node : 0;
}

void AppendChoice(std::u16string& ioChoices, const VString& inChoice)
{
	if (!ioChoices.empty())
		ioChoices += u'|';
	ioChoices += inChoice.View();
}

// Table numbers may have gaps, so each one is tested, and only references written in brackets are
// offered.
void AppendTableChoices(const ICodeDatabase& inDatabase, std::u16string& ioChoices)
{
	const int16_t count = inDatabase.CountTables();
	for (int16_t table = 1; table <= count; ++table) {
		if (!inDatabase.TableExists(table))
			continue;
		VString reference;
		inDatabase.GetTableReferenceText(table, reference);
		if (reference.View().starts_with(u"["))
			AppendChoice(ioChoices, reference);
	}
}

const SyntaxNode* FirstParameter(const SyntaxNodes& inNodes, SyntaxNode& outNode)
{
	if (inNodes.GetCount() < 1)
		return nullptr;
	outNode = inNodes.Get(1);
	return &outNode;
}

} // namespace

VString GetCommandSyntaxText(const VLegacyLanguage& inCatalog, int32_t inCommand, bool inNumbered)
{
	const VQzLanguageCommand* record = inCatalog.GetCommand(inCommand);
	if (record == nullptr || record->IsEmpty())
		return VString();
	VString text;
	// The localized text replaces the generated one completely; an empty translation counts as
	// none.
	if (!LocalizeXliffKey(VString("cmd" + std::to_string(inCommand)), text) || text.IsEmpty()) {
		const std::string items = RenderItems(SyntaxNodes(inCatalog.GetCommandSyntax(inCommand)));
		text = record->GetName();
		if (!items.empty())
			text.AppendString(VString(" ( " + items + " )"));
	}
	if (inNumbered) {
		VString numbered("(" + std::to_string(inCommand) + ") ");
		numbered.AppendString(text);
		return numbered;
	}
	return text;
}

VString GetCommandSyntaxForArgument(const VLegacyLanguage& inCatalog, const ICodeDatabase* inDatabase, int32_t inCommand, int32_t inArgument, VConstantReference)
{
	// Numbers from 65536 up are plug-in commands, which have no syntax in the catalogue.
	if (inArgument < 1 || inCommand <= 0 || inCommand >= 65536 || !inCatalog.IsCommandDefined(inCommand))
		return VString();
	const SyntaxNodes nodes(inCatalog.GetCommandSyntax(inCommand));
	const ICodeDatabase* database = inDatabase ? inDatabase : GetHostCodeDatabase();
	std::u16string choices;
	// Several alternatives may accept a table, but the tables are listed once.
	bool tables = false;
	int32_t node = FindArgumentNode(nodes, inArgument);
	for (int32_t steps = 0; node != 0 && nodes.IsNode(node) && steps < kMaxWalk; ++steps) {
		// Kinds such as number or text add nothing, because there is no fixed text to offer. An
		// argument with the alternatives 24 and 25 gives ">|<".
		const SyntaxNode item = nodes.Get(node);
		if ((item.fCode == kTableItem || item.fCode == kTableOrFieldItem || item.fCode == kTableOrFieldOnlyItem) && !tables && database) {
			AppendTableChoices(*database, choices);
			tables = true;
		} else if (item.fCode >= kFirstOperatorItem && item.fCode < std::size(kItemTexts) && item.fCode != 34) {
			AppendChoice(choices, VString(ItemText(item.fCode)));
		}
		// Alternatives are followed only towards higher node numbers; this ends the chain at -1
		// and also stops a link that points backwards.
		if (item.fAlternative <= node)
			break;
		node = item.fAlternative;
	}
	return VString(choices);
}

VSyntaxAtCursor GetSyntaxOfParsedLine(const VLegacyLanguage& inCatalog, const CParser& inParser, const ICodeDatabase* inDatabase)
{
	// One open call: its command, the argument reached so far, and whether a star or a field was
	// seen in its first argument. A comparison opens a frame with argument 0, which stands for the
	// command's result.
	struct Frame {
		int32_t fArgument;
		int32_t fCommand;
		bool fStar = false;
		bool fField = false;
	};
	std::deque<Frame> frames;
	int32_t command = 0;
	VConstantReference constant;
	bool valueExpected = false;
	for (int32_t n = 0; n < inParser.GetTokenCount(); ++n) {
		const TokenRecord& token = inParser.GetToken(n)->fToken;
		const bool binary = token.Byte(2) == kBinaryReferenceLength && token.Byte(3) == kBinaryReferenceMarker;
		const uBYTE kind = token.Kind();
		if (kind != TokenConstant && kind != TokenSemicolon)
			constant = {};
		switch (kind) {
		case TokenCommand:
			// Remembered for the token that follows: an opening parenthesis right after it starts
			// this command's arguments. Operands reset it to 0, so a parenthesis after them
			// belongs to no command.
			command = token.Int16At2();
			valueExpected = false;
			break;
		case TokenPluginCommand: {
			int16_t plugin = 0, index = 0;
			VString name;
			// A binary reference carries the plug-in and command numbers itself; otherwise the
			// token holds a Pascal string, length byte first, and the name is looked up.
			if (binary) {
				plugin = token.Get<int16_t>(4);
				index = token.Get<int16_t>(6);
			} else if (const ICodeDatabase* database = inDatabase ? inDatabase : GetHostCodeDatabase()) {
				const uBYTE* pascal = token.PascalAt(2);
				CopyMacTextToString(pascal + 1, pascal[0], name);
				database->FindPluginCommandByName(name, plugin, index);
			}
			// The plug-in goes in the high 16 bits: plug-in 2, command 5 gives 131077. The casts
			// to unsigned keep a negative index from spreading its sign into the high half.
			command = (int32_t(uint16_t(plugin)) << 16) | uint16_t(index);
			valueExpected = false;
			break;
		}
		case TokenOpenParen:
			frames.push_back({ 1, command });
			valueExpected = true;
			break;
		case TokenSemicolon:
			if (!frames.empty())
				++frames.back().fArgument;
			valueExpected = true;
			break;
		case TokenCloseParen:
			if (!frames.empty()) {
				// The closed call's command becomes current again, so a comparison after the
				// parenthesis is taken as one with that command's result.
				command = frames.back().fCommand;
				frames.pop_back();
			}
			valueExpected = false;
			break;
		case TokenAssign:
			command = 0;
			valueExpected = true;
			break;
		case TokenOperator: {
			const uBYTE op = token.OperatorCodeOf();
			if ((op == OpEqual || op == OpNotEqual) && command != 0) {
				frames.push_back({ 0, command });
				valueExpected = true;
				break;
			}
			if (op == OpMultiply && !frames.empty() && frames.back().fArgument == 1)
				frames.back().fStar = true;
			valueExpected = op == OpPlus;
			break;
		}
		case TokenFieldRef:
			if (!frames.empty() && frames.back().fArgument == 1)
				frames.back().fField = true;
			command = 0;
			valueExpected = false;
			break;
		case TokenConstant:
			command = 0;
			valueExpected = false;
			constant = binary ? VConstantReference{ token.Get<int16_t>(4), token.Get<int16_t>(6) } : VConstantReference{};
			break;
		default:
			command = 0;
			valueExpected = false;
			break;
		}
	}
	VSyntaxAtCursor result;
	result.fValueExpected = valueExpected;
	// Outside any call there is no command to report, only whether a value is expected.
	if (frames.empty())
		return result;
	const Frame& frame = frames.back();
	int32_t argument = frame.fArgument;
	// Leaves out plug-in commands, which have no nodes here, and argument 0, the result, which
	// must not be shifted.
	if (frame.fCommand > 0 && frame.fCommand < 65536 && argument > 0) {
		const SyntaxNodes nodes(inCatalog.GetCommandSyntax(frame.fCommand));
		SyntaxNode first;
		if (nodes.GetCount() > 1 && FirstParameter(nodes, first)) {
			// A leading star or table that the line left out still has its node, so the typed
			// position moves up by one. In a syntax starting with "*", the second argument typed
			// without a star is argument 3.
			if ((first.fCode == kStarItem && !frame.fStar) || (first.fCode == kTableOrFieldItem && !frame.fField))
				++argument;
		}
		if (frame.fCommand == kCommandWithLeadingField && !frame.fField)
			++argument;
	}
	result.fCommand = frame.fCommand;
	result.fArgument = argument;
	result.fText = GetCommandSyntaxForArgument(inCatalog, inDatabase, frame.fCommand, argument, constant);
	return result;
}

VSyntaxAtCursor GetSyntaxAtCursor(const VLegacyLanguage& inCatalog, const VString& inLine, int16_t inDefaultTable, const ICodeDatabase* inDatabase)
{
	if (inLine.GetLength() < 3)
		return {};
	// Resolved once here so that the parser and the walk use the same database.
	const ICodeDatabase* database = inDatabase ? inDatabase : GetHostCodeDatabase();
	CParser parser(true, database, false, &inCatalog);
	parser.Parse(inDefaultTable, inLine);
	return GetSyntaxOfParsedLine(inCatalog, parser, database);
}
