#pragma once

// A command's syntax buffer read node by node: the nodes, the items they take arguments for,
// and the walk over them that the calls of commands with arguments already made follow.

#include "values/LanguageValue.h"
#include "platform/base/VTypes.h"

#include <cstdint>

namespace command_syntax {

using ulmo::uBYTE;

constexpr int32_t kSyntaxNodeBytes = 12;
constexpr int32_t kSyntaxHeaderBytes = 4;

// One node of a syntax buffer, as ReadSyntaxNode reads it.
struct SyntaxNode {
	uBYTE fItem;
	int16_t fAlt;
	bool fOptional;
	uBYTE fPlace;
	bool fValue;
	int16_t fNext;
	int16_t fLoop; // -1 when not set
};

// Node inNumber (from 1) of a syntax buffer.
inline SyntaxNode ReadSyntaxNode(const uBYTE* inSyntax, int32_t inNumber)
{
	const uBYTE* at = inSyntax + kSyntaxHeaderBytes + kSyntaxNodeBytes * (inNumber - 1);
	SyntaxNode node;
	node.fItem = at[0];
	node.fAlt = CellGet<int16_t>(at, 2);
	node.fOptional = at[4] != 0;
	node.fPlace = at[5];
	node.fValue = at[6] != 0;
	node.fNext = CellGet<int16_t>(at, 8);
	uint16_t loop = CellGet<uint16_t>(at, 10);
	node.fLoop = loop == 0xAAAA || loop == 0 ? int16_t(-1) : int16_t(loop);
	return node;
}

// The command's syntax buffer and its node count (0 when it has none or it is malformed);
// false when the command is unknown.
bool LookUpCommandSyntax(int16_t inCommand, const uBYTE** outSyntax, int32_t* outCount, bool* outAvailable);

// The operator an operator item takes (inCode: the one given, for an item taking < or >);
// 255 for an item that takes none.
uBYTE OperatorForItem(uBYTE inItem, uBYTE inCode);

inline bool IsOperatorItem(uBYTE inItem)
{
	return (inItem >= 23 && inItem <= 33) || inItem == 35;
}

// Items a value matches by its kind ("e" takes a lone array variable as the variable, its
// tokens read: an array value is left to the walk).
inline bool IsValueOnlyItem(uBYTE inItem)
{
	return inItem >= 1 && inItem <= 13;
}

// The walk over a command's syntax nodes that CallCommandWithTokens takes, for arguments
// already made: inMatch(node, pending argument) answers 1 when the node's item takes the argument
// (for item 0: when the arguments ended), 0 when it does not and -1 when only the walk can tell.
template <class Match>
bool WalkSyntaxNodes(const uBYTE* inSyntax, int32_t inNodeCount, int32_t inCount, Match&& inMatch)
{
	auto normalize = [&](int32_t inLink) { return inLink < 1 || inLink > inNodeCount ? -1 : inLink; };
	int32_t next = 0; // the pending argument
	int32_t node = 1;
	for (int32_t steps = 0; node != -1 && node <= inNodeCount; ++steps) {
		if (steps > 100000)
			return false;
		const SyntaxNode current = ReadSyntaxNode(inSyntax, node);
		const int matched = inMatch(current, next);
		if (matched < 0)
			return false;
		if (matched) {
			if (current.fItem == 0)
				return true;
			++next;
			if ((current.fPlace == 2 || current.fPlace == 3) && current.fLoop > 0)
				node = normalize(current.fLoop);
			else if (!(current.fPlace == 1 && (current.fLoop < 0 || current.fNext < 1 || current.fNext == current.fLoop)))
				node = normalize(current.fNext);
			continue;
		}
		// As in the walk, an optional item that finds the arguments ended is left out, its
		// alternative link notwithstanding.
		const bool ended = next == inCount;
		if (current.fAlt > 0 && !(current.fOptional && ended)) {
			node = normalize(current.fAlt);
			continue;
		}
		if (current.fOptional) {
			const int32_t following = current.fPlace == 3 ? normalize(node + 1) : current.fPlace == 2 ? normalize(current.fLoop) : normalize(current.fNext);
			if (following == -1)
				return ended;
			node = following;
			continue;
		}
		if (current.fPlace == 1 && current.fLoop > 0)
			node = normalize(current.fLoop);
		else if (current.fPlace == 2)
			node = normalize(current.fNext);
		else if (current.fPlace == 3)
			node = normalize(node + 1);
		else
			return false;
	}
	return next == inCount;
}

} // namespace command_syntax
