/*
 * The tree's links change here in both directions at once: attaching, detaching and replacing a
 * node update the parent's child list together with the child's parent pointer, and nothing is
 * freed. The cached index only speeds up the search for a node among its siblings and is rechecked
 * at each use.
 */
#include "language/objectsyntax/VQzParseTreeNode.h"

#include "language/objectsyntax/VQzParserConfig.h"

#include <algorithm>

bool VQzParseTreeNode::IsInSubtreeOf(const VQzParseTreeNode* inNode) const
{
	for (const VQzParseTreeNode* node = this; node; node = node->fParent)
		if (node == inNode)
			return true;
	return false;
}

void VQzParseTreeNode::SetParent(VQzParseTreeNode* inParent)
{
	// A refused call leaves the node under its old parent, since the test comes before the
	// detaching.
	if (inParent && inParent->IsInSubtreeOf(this))
		return;
	if (fParent) {
		int32_t index = IndexInParent();
		// The index is -1 when the parent's list was emptied by ForgetChildren while this link
		// stayed; there is then nothing to erase.
		if (index >= 0)
			fParent->fChildren.erase(fParent->fChildren.begin() + index);
	}
	fParent = inParent;
	if (inParent) {
		fIndexHint = int32_t(inParent->fChildren.size());
		inParent->fChildren.push_back(this);
	}
}

int32_t VQzParseTreeNode::IndexInParent() const
{
	if (!fParent)
		return -1;
	auto& siblings = fParent->fChildren;
	// With children A, B, C, erasing A leaves C with hint 2 in a list of two, so the search below
	// finds 1 and stores it.
	if (fIndexHint >= 0 && size_t(fIndexHint) < siblings.size() && siblings[size_t(fIndexHint)] == this)
		return fIndexHint;
	auto found = std::find(siblings.begin(), siblings.end(), this);
	fIndexHint = found == siblings.end() ? -1 : int32_t(found - siblings.begin());
	return fIndexHint;
}

void VQzParseTreeNode::ClearChildren()
{
	for (VQzParseTreeNode* child : fChildren)
		if (child->fParent == this)
			child->fParent = nullptr;
	fChildren.clear();
}

void VQzParseTreeNode::ReplaceWith(VQzParseTreeNode* inNode)
{
	if (!inNode || inNode == this)
		return;
	VQzParseTreeNode* parent = fParent;
	int32_t index = IndexInParent();
	// Detaching inNode first takes it out of its old list, so a child of this node can move up
	// into its place.
	inNode->SetParent(nullptr);
	if (!parent || index < 0 || parent->IsInSubtreeOf(inNode))
		return;
	parent->fChildren[size_t(index)] = inNode;
	inNode->fParent = parent;
	inNode->fIndexHint = index;
	fParent = nullptr;
}

VQzParseTreeNode* VQzParseTreeNode::CloneTree(VQzParserConfig& ioConfig) const
{
	VQzParseTreeNode* copy = ioConfig.MakeNode(fToken);
	for (const VQzParseTreeNode* child : fChildren)
		child->CloneTree(ioConfig)->SetParent(copy);
	return copy;
}

int32_t CountNodes(const VQzParseTreeNode* inNode)
{
	if (!inNode)
		return 0;
	int32_t count = 1;
	for (const VQzParseTreeNode* child : inNode->GetChildren())
		count += CountNodes(child);
	return count;
}

void AddChildren(VQzParseTreeNode* inParent, std::initializer_list<VQzParseTreeNode*> inChildren)
{
	for (VQzParseTreeNode* child : inChildren)
		if (child)
			child->SetParent(inParent);
}

void MoveFirstChild(VQzParseTreeNode* inTarget, VQzParseTreeNode* inSource)
{
	if (VQzParseTreeNode* first = inSource->GetChild(0))
		first->SetParent(inTarget);
	inSource->ForgetChildren();
}

int32_t GetRootTokenCount(const VQzParseTreeNode* inNode)
{
	if (!inNode)
		return 0;
	while (inNode->GetParent())
		inNode = inNode->GetParent();
	return inNode->GetTokenCount();
}
