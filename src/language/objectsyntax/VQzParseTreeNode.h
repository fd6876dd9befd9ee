#pragma once

// A node of the object-syntax parse tree: a token record (byte 0 its kind) placed by the
// grammar, the line it came from, and its links. The configuration that made a node owns
// it; parent and child links never own, so detaching or dropping a node frees nothing.

#include "values/tokens/TokenFormat.h"

#include <cstdint>
#include <initializer_list>
#include <vector>

class VQzParserConfig;

// Kinds that exist only in trees.
constexpr uBYTE kNodeList = TokenTransient40; // statements, SQL lines, comments, branches
constexpr uBYTE kNodeObjectCall = TokenTransient45; // callee, then the argument list if any
constexpr uBYTE kNodeSequence = TokenTransient48; // statements that share one source line
constexpr uBYTE kNodeArgumentList = 51;

class VQzParseTreeNode {
public:
	VQzParseTreeNode(const TokenRecord& inToken, int32_t inLine)
		: fToken(inToken)
		, fLine(inLine)
	{}
	VQzParseTreeNode(const VQzParseTreeNode&) = delete;
	VQzParseTreeNode& operator=(const VQzParseTreeNode&) = delete;

	uBYTE Kind() const { return fToken.Kind(); }
	// A member token read from the code keeps its name at byte 2; a member access made by
	// the grammar has 0 there.
	bool IsMemberToken() const { return Kind() == TokenMember && fToken.fBytes[2] != 0; }
	bool IsMemberAccess() const { return Kind() == TokenMember && fToken.fBytes[2] == 0; }

	TokenRecord& GetToken() { return fToken; }
	const TokenRecord& GetToken() const { return fToken; }
	int32_t GetLine() const { return fLine; }
	void SetLine(int32_t inLine) { fLine = inLine; }
	bool IsStatementEnd() const { return fStatementEnd; }
	void SetStatementEnd(bool inOn) { fStatementEnd = inOn; }

	VQzParseTreeNode* GetParent() const { return fParent; }
	const std::vector<VQzParseTreeNode*>& GetChildren() const { return fChildren; }
	int32_t CountChildren() const { return int32_t(fChildren.size()); }
	VQzParseTreeNode* GetChild(int32_t inIndex) const
	{
		return inIndex >= 0 && inIndex < CountChildren() ? fChildren[size_t(inIndex)] : nullptr;
	}

	// Detaches the node from its parent, then appends it to inParent's children (null only
	// detaches). A parent inside the node's own subtree is refused: it would make a cycle.
	void SetParent(VQzParseTreeNode* inParent);
	// -1 without a parent.
	int32_t IndexInParent() const;
	// Every child loses its parent link.
	void ClearChildren();
	// Puts inNode at this node's place among its parent's children and detaches this node.
	void ReplaceWith(VQzParseTreeNode* inNode);
	// The children list emptied without touching the children's parent links.
	void ForgetChildren() { fChildren.clear(); }

	// A deep copy registered with the configuration; its lines are the configuration's line
	// counter, its statement-end flags clear.
	VQzParseTreeNode* CloneTree(VQzParserConfig& ioConfig) const;

	// Set on the root of a successful parse: the number of records the parse read.
	int32_t GetTokenCount() const { return fTokenCount; }
	void SetTokenCount(int32_t inCount) { fTokenCount = inCount; }

private:
	bool IsInSubtreeOf(const VQzParseTreeNode* inNode) const;

	TokenRecord fToken;
	int32_t fLine;
	bool fStatementEnd = false;
	std::vector<VQzParseTreeNode*> fChildren;
	VQzParseTreeNode* fParent = nullptr;
	// Where the node was put among its parent's children: checked before use, since removing
	// an earlier sibling moves it (a method's list holds a child per statement).
	mutable int32_t fIndexHint = -1;
	int32_t fTokenCount = 0;
};

// A parse error the grammar recorded: the node it names (not owned) and its code (0 a line or
// condition that did not parse, 16 a call of an unparsable callee, 17 a variable called).
struct VQzParseError {
	VQzParseTreeNode* fNode = nullptr;
	int32_t fCode = 0;
};

// 1 plus the node counts of all children.
int32_t CountNodes(const VQzParseTreeNode* inNode);
// Each child in turn gets inParent as parent.
void AddChildren(VQzParseTreeNode* inParent, std::initializer_list<VQzParseTreeNode*> inChildren);

// The pre-order walk: the functor on the node, then on each child's subtree in order.
template <class Functor>
void TraverseTree(Functor& ioFunctor, const VQzParseTreeNode* inNode)
{
	if (!inNode)
		return;
	ioFunctor(inNode);
	for (const VQzParseTreeNode* child : inNode->GetChildren())
		TraverseTree(ioFunctor, child);
}
// The first child of inSource moves to inTarget; inSource's children list is then emptied
// without touching the links of the others.
void MoveFirstChild(VQzParseTreeNode* inTarget, VQzParseTreeNode* inSource);
// The token count of the root above the node.
int32_t GetRootTokenCount(const VQzParseTreeNode* inNode);
