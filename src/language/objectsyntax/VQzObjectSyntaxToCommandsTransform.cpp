/*
 * Rewrites object notation in a parse tree into plain command calls. TransformTree walks down
 * until it meets notation and hands that subtree to TransformNode, which rewrites children before
 * their parent, so inner results are ready as arguments of the outer command. The Rewrite methods
 * detach the parts of a node, build or reuse a command around them and put it in the old place.
 * Nodes are made through the parser's configuration, and a replaced top node reaches the caller
 * through the return value. Loops and Use blocks also need generated variables, numbered by
 * counters shared by all transforms.
 */
#include "language/objectsyntax/VQzObjectSyntaxToCommandsTransform.h"

#include "language/objectsyntax/VQzParser.h"
#include "language/parser/CTokens2Text.h"

#include <atomic>

using ulmo::VString;

const char kAutoIteratorPrefix[] = "_Qz_auto_iter_";
const char kAutoMutexPrefix[] = "_Qz_auto_mutex_";

namespace {

// The counters are raised before use, so the first names end in 1. Nothing here resets them, so
// transforming the same source twice gives different names.
std::atomic<int32_t> sIteratorCounter{ 0 };
std::atomic<int32_t> sMutexCounter{ 0 };

bool IsObjectNotationKind(uBYTE inKind)
{
	return inKind == TokenMember || inKind == TokenOpenBracket || inKind == kNodeObjectCall || inKind == TokenForEach || inKind == TokenUse;
}

// Whether object notation is anywhere in the subtree (pre-order).
bool HoldsObjectNotation(const VQzParseTreeNode* inNode)
{
	// The visitor returns nothing and cannot stop the walk, so seen must stay true after the first
	// hit.
	bool seen = false;
	auto look = [&seen](const VQzParseTreeNode* inVisited) { seen = seen || IsObjectNotationKind(inVisited->Kind()); };
	TraverseTree(look, inNode);
	return seen;
}

bool IsAccess(const VQzParseTreeNode* inNode)
{
	return inNode && (inNode->IsMemberAccess() || inNode->Kind() == TokenOpenBracket);
}

// The number goes at byte 2, where TransformTree reads it back. The token may belong to a node
// already in the tree, which then becomes a command without moving.
void MakeCommandToken(TokenRecord& outToken, int16_t inNumber)
{
	outToken.Clear();
	outToken.SetKind(TokenCommand);
	outToken.Set<int16_t>(2, inNumber);
}

} // namespace

int32_t NextAutoIteratorNumber()
{
	return ++sIteratorCounter;
}

int32_t NextAutoMutexNumber()
{
	return ++sMutexCounter;
}

VQzParseTreeNode* VQzObjectSyntaxToCommandsTransform::NewNode(uBYTE inKind)
{
	return fParser.GetConfig()->MakeNode(inKind);
}

VQzParseTreeNode* VQzObjectSyntaxToCommandsTransform::NewCommand(int16_t inNumber, std::initializer_list<VQzParseTreeNode*> inArguments)
{
	TokenRecord token;
	MakeCommandToken(token, inNumber);
	VQzParseTreeNode* command = fParser.GetConfig()->MakeNode(token);
	// A command without arguments gets no list node at all.
	if (inArguments.size() > 0) {
		VQzParseTreeNode* list = NewNode(kNodeArgumentList);
		AddChildren(list, inArguments);
		list->SetParent(command);
	}
	return command;
}

VQzParseTreeNode* VQzObjectSyntaxToCommandsTransform::NewTextLiteral(const VString& inText)
{
	TokenRecord token(TokenLiteral);
	token.fBytes[2] = kLiteralText;
	ConvertToPascalUTF8(inText, token.PascalAt(4), 256);
	return fParser.GetConfig()->MakeNode(token);
}

VQzParseTreeNode* VQzObjectSyntaxToCommandsTransform::NewLocalVariable(const VString& inName)
{
	TokenRecord token(TokenLocalVariable);
	ConvertToPascalUTF8(inName, token.PascalAt(2), 256);
	return fParser.GetConfig()->MakeNode(token);
}

VQzParseTreeNode* VQzObjectSyntaxToCommandsTransform::NewAssignment(VQzParseTreeNode* inTarget, VQzParseTreeNode* inValue)
{
	VQzParseTreeNode* assignment = NewNode(TokenAssign);
	// The target is child 0 and the value child 1; RewriteAccess relies on this order to tell a
	// write from a read.
	AddChildren(assignment, { inTarget, inValue });
	return assignment;
}

VQzParseTreeNode* VQzObjectSyntaxToCommandsTransform::NewOperator(uBYTE inCode, VQzParseTreeNode* inLeft, VQzParseTreeNode* inRight)
{
	TokenRecord token(TokenOperator);
	token.fBytes[2] = inCode;
	VQzParseTreeNode* op = fParser.GetConfig()->MakeNode(token);
	AddChildren(op, { inLeft, inRight });
	return op;
}

VQzParseTreeNode* VQzObjectSyntaxToCommandsTransform::MemberNameOf(const VQzParseTreeNode* inMemberToken)
{
	// A missing token gives an empty name, so the command still gets its name argument.
	VString name;
	if (inMemberToken)
		ConvertFromPascalUTF8(inMemberToken->GetToken().PascalAt(2), name);
	return NewTextLiteral(name);
}

bool VQzObjectSyntaxToCommandsTransform::Transform(VQzParseTreeNode*& ioTree)
{
	// Rewriting may replace the top node, so the caller's pointer is updated. A null tree is left
	// alone.
	if (ioTree)
		ioTree = TransformTree(ioTree);
	return true;
}

VQzParseTreeNode* VQzObjectSyntaxToCommandsTransform::TransformTree(VQzParseTreeNode* inNode)
{
	if (!inNode)
		return nullptr;
	uBYTE kind = inNode->Kind();
	if (kind == TokenCommand) {
		int16_t number = inNode->GetToken().Int16At2();
		const VQzParseTreeNode* arguments = inNode->GetChild(0);
		// The count of children is tested first, as arguments is null when there are none. The
		// text is taken before the argument is rewritten, so it shows the object notation and not
		// the commands.
		if ((number == kCommandAssertionCheck || number == kCommandAssertionEvaluate) && inNode->CountChildren() == 1 && arguments->CountChildren() == 1)
			AddSourceTextArgument(inNode);
	} else if (kind == TokenAssign) {
		// Notation on either side sends the whole assignment to TransformNode, because an access
		// that is the target must become a set command that swallows the assignment.
		for (const VQzParseTreeNode* child : inNode->GetChildren())
			if (HoldsObjectNotation(child))
				return TransformNode(inNode);
	} else if (IsObjectNotationKind(kind)) {
		return TransformNode(inNode);
	}
	// A rewritten child takes the same slot in its parent, so walking by index stays valid.
	for (int32_t i = 0; i < inNode->CountChildren(); ++i) {
		VQzParseTreeNode* child = TransformTree(inNode->GetChild(i));
		if (child && child->IsStatementEnd())
			++fStatementCount;
	}
	return inNode;
}

// Returns the node that now stands in the place of inNode. The order matters: calls and
// assignments are reshaped first, then the children are transformed, and last the node itself.
VQzParseTreeNode* VQzObjectSyntaxToCommandsTransform::TransformNode(VQzParseTreeNode* inNode)
{
	VQzParseTreeNode* node = inNode;
	// The call becomes a command in the same node, so the steps below go on with it and reach its
	// arguments.
	if (node->Kind() == kNodeObjectCall)
		RewriteObjectCall(node);
	if (node->Kind() == TokenAssign) {
		VQzParseTreeNode* target = node->GetChild(0);
		if (IsAccess(target)) {
			VQzParseTreeNode* parent = node->GetParent();
			// Place and statement mark are read now, because rewriting the target takes the
			// assignment out of the tree.
			int32_t index = node->IndexInParent();
			bool statementEnd = node->IsStatementEnd();
			// This transforms the object and the key but not the assigned value. The value ends up
			// in the argument list of the set command, where the child loop below reaches it.
			VQzParseTreeNode* rewritten = TransformNode(target);
			node = parent && index >= 0 ? parent->GetChild(index) : rewritten;
			node->SetStatementEnd(statementEnd);
		} else if (target && target->Kind() == TokenOpenCharIndex && target->CountChildren() >= 1 && IsAccess(target->GetChild(0))) {
			node = RewriteCharIndexAssignment(node);
		}
	}
	for (int32_t i = 0; i < node->CountChildren(); ++i) {
		VQzParseTreeNode* child = node->GetChild(i);
		if (child->IsStatementEnd())
			++fStatementCount;
		// The result can be ignored: a replaced child has already been put in its parent's list.
		TransformNode(child);
	}
	switch (node->Kind()) {
		case TokenMember:
		case TokenOpenBracket:
			// An access that lacks one of its two parts is left unchanged.
			if (IsAccess(node) && node->CountChildren() == 2)
				return RewriteAccess(node);
			break;
		case TokenForEach:
			return RewriteForEach(node);
		case TokenUse:
			return RewriteUse(node);
		default:
			break;
	}
	return node;
}

// Turns the access node itself into the command. For "$o.a.b:=5" the inner access has the outer
// one as parent and becomes get($o;"a"); the outer one is the target and becomes
// set(get($o;"a");"b";5).
VQzParseTreeNode* VQzObjectSyntaxToCommandsTransform::RewriteAccess(VQzParseTreeNode* inAccess)
{
	bool byMember = inAccess->Kind() == TokenMember;
	VQzParseTreeNode* assignment = inAccess->GetParent();
	VQzParseTreeNode* value = nullptr;
	// Only the left side counts as a write; an access that is the assigned value is a read.
	if (assignment && assignment->Kind() == TokenAssign && assignment->CountChildren() == 2 && assignment->GetChild(0) == inAccess)
		value = assignment->GetChild(1);
	VQzParseTreeNode* object = inAccess->GetChild(0);
	VQzParseTreeNode* key = inAccess->GetChild(1);
	// The parts are taken out before this, since they move to the new argument list.
	inAccess->ClearChildren();
	MakeCommandToken(inAccess->GetToken(), value ? kCommandObjectSet : kCommandObjectGet);
	VQzParseTreeNode* list = NewNode(kNodeArgumentList);
	list->SetParent(inAccess);
	AddChildren(list, { object, byMember ? MemberNameOf(key) : key, value });
	if (value) {
		assignment->ReplaceWith(inAccess);
		assignment->ClearChildren();
	}
	return inAccess;
}

// Merges the access, the character position and the value into one command. The parts are still
// untransformed here; the child loop of TransformNode handles them afterwards.
VQzParseTreeNode* VQzObjectSyntaxToCommandsTransform::RewriteCharIndexAssignment(VQzParseTreeNode* inAssignment)
{
	VQzParseTreeNode* target = inAssignment->GetChild(0);
	VQzParseTreeNode* value = inAssignment->GetChild(1);
	VQzParseTreeNode* access = target->GetChild(0);
	VQzParseTreeNode* position = target->GetChild(1);
	if (access->CountChildren() != 2)
		return inAssignment;
	bool byMember = access->Kind() == TokenMember;
	VQzParseTreeNode* object = access->GetChild(0);
	VQzParseTreeNode* key = access->GetChild(1);
	inAssignment->ClearChildren();
	VQzParseTreeNode* command = NewCommand(kCommandObjectSetCharacter, { object, byMember ? MemberNameOf(key) : key, position, value });
	// The command is a new node, so it must be given the statement mark and the line of the
	// assignment it replaces.
	command->SetStatementEnd(true);
	command->SetLine(inAssignment->GetLine());
	if (inAssignment->GetParent())
		inAssignment->ReplaceWith(command);
	return command;
}

void VQzObjectSyntaxToCommandsTransform::RewriteObjectCall(VQzParseTreeNode* inCall)
{
	VQzParseTreeNode* callee = inCall->GetChild(0);
	VQzParseTreeNode* arguments = inCall->GetChild(1);
	inCall->ClearChildren();
	// A call that ends a statement has nothing to take its result, so it gets the command without
	// one.
	MakeCommandToken(inCall->GetToken(), inCall->IsStatementEnd() ? kCommandObjectCallNoReturn : kCommandObjectCall);
	VQzParseTreeNode* list = NewNode(kNodeArgumentList);
	list->SetParent(inCall);
	// The callee must not become a get command, as the call needs object and member name as
	// separate arguments: "$o.f(1)" gives call($o;"f";1). So its two parts are transformed one by
	// one.
	if (IsAccess(callee)) {
		VQzParseTreeNode* object = callee->GetChild(0);
		VQzParseTreeNode* key = callee->GetChild(1);
		if (object)
			object = TransformNode(object);
		if (key)
			key = TransformNode(key);
		AddChildren(list, { object, callee->IsMemberAccess() ? MemberNameOf(key) : key });
	} else if (callee && callee->Kind() == kNodeObjectCall) {
		// The callee is itself a call: its result is called by an empty member name, so that
		// no code is lost.
		callee->SetParent(nullptr);
		AddChildren(list, { TransformNode(callee), NewTextLiteral(VString()) });
	}
	if (arguments) {
		// Works on a copy of the list, because SetParent moves each value out of arguments during
		// the loop.
		std::vector<VQzParseTreeNode*> values = arguments->GetChildren();
		for (VQzParseTreeNode* value : values)
			value->SetParent(list);
	}
}

void VQzObjectSyntaxToCommandsTransform::AddSourceTextArgument(VQzParseTreeNode* inCommand)
{
	VQzParseTreeNode* arguments = inCommand->GetChild(0);
	fRecords.clear();
	EmitTreeTokens(arguments->GetChild(0), fRecords, true, false, true);
	VString text;
	// End and sequence records only carry structure and would add nothing to the expression's
	// text.
	for (const TokenRecord& record : fRecords)
		if (record.Kind() != TokenEnd && record.Kind() != kNodeSequence)
			AppendTokenAsText(0, record, text, 0, nullptr, nullptr, fParser.GetDatabase());
	// The text becomes the second argument, so a second pass finds two and does not add another.
	NewTextLiteral(text)->SetParent(arguments);
}

// Builds a sequence that declares an iterator variable, fills it, runs a While or Repeat loop and
// sets the variable to null. The children are already transformed, so the condition can be cloned
// as it is.
VQzParseTreeNode* VQzObjectSyntaxToCommandsTransform::RewriteForEach(VQzParseTreeNode* inLoop)
{
	VString iterator(kAutoIteratorPrefix);
	iterator.AppendLong(NextAutoIteratorNumber());
	int32_t count = inLoop->CountChildren();
	int32_t clauseIndex = -1;
	for (int32_t i = 0; i < count && clauseIndex < 0; ++i) {
		uBYTE kind = inLoop->GetChild(i)->Kind();
		if (kind == TokenWhile || kind == TokenUntil)
			clauseIndex = i;
	}
	VQzParseTreeNode* clause = clauseIndex >= 0 ? inLoop->GetChild(clauseIndex) : nullptr;
	// The child count from which a begin can be present: variable, collection and begin make 3,
	// and the body of a full method makes 4.
	int32_t withBegin = fLineCount == 1 ? 3 : 4;
	VQzParseTreeNode* variable = inLoop->GetChild(0);
	VQzParseTreeNode* collection = inLoop->GetChild(1);
	// A clause must lie behind the begin. Variable, collection, clause and body also make 4, but
	// there the clause is at 2, so begin stays null; at 3, child 2 is the begin.
	VQzParseTreeNode* begin = count >= withBegin && (!clause || clauseIndex >= 3) ? inLoop->GetChild(2) : nullptr;
	VQzParseTreeNode* end = count >= withBegin + 1 && (!clause || clauseIndex >= 4) ? inLoop->GetChild(3) : nullptr;
	VQzParseTreeNode* body = fLineCount != 1 && count > 2 ? inLoop->GetChild(count - 1) : nullptr;
	// When the block has no body, the last child is one of the parts already taken.
	if (body == clause || body == begin || body == end)
		body = nullptr;
	VQzParseTreeNode* condition = clause ? clause->GetChild(0) : nullptr;
	// The parts are held in locals from here on and can be attached to the new nodes.
	inLoop->ClearChildren();
	if (clause)
		clause->ClearChildren();

	VQzParseTreeNode* make = NewCommand(kCommandMakeIterator, { collection, begin, end });
	VQzParseTreeNode* sequence = NewNode(kNodeSequence);
	AddChildren(sequence, { NewCommand(kCommandDeclareObject, { NewLocalVariable(iterator) }), NewAssignment(NewLocalVariable(iterator), make) });
	if (clause && clause->Kind() == TokenUntil) {
		// An Until loop needs the variable and the condition twice, and a node has one parent, so
		// this second advance uses clones.
		VQzParseTreeNode* copies = NewCommand(kCommandNextIterator, { NewLocalVariable(iterator), variable ? variable->CloneTree(*fParser.GetConfig()) : nullptr, NewCommand(kCommandBooleanNot, { condition ? condition->CloneTree(*fParser.GetConfig()) : nullptr }) });
		VQzParseTreeNode* until = NewOperator(OpOr, condition, NewCommand(kCommandBooleanNot, { copies }));
		VQzParseTreeNode* repeat = NewNode(TokenRepeat);
		AddChildren(repeat, { body, until });
		// The If makes the first advance, so an empty collection never enters the Repeat, whose
		// test comes after the body.
		VQzParseTreeNode* test = NewNode(TokenIf);
		AddChildren(test, { NewCommand(kCommandNextIterator, { NewLocalVariable(iterator), variable }), repeat });
		test->SetParent(sequence);
	} else {
		VQzParseTreeNode* next = NewCommand(kCommandNextIterator, { NewLocalVariable(iterator), variable });
		VQzParseTreeNode* loop = NewNode(TokenWhile);
		// Without a While clause the advance alone decides; with one, both must hold for another
		// round.
		AddChildren(loop, { condition ? NewOperator(OpAnd, next, condition) : next, body });
		loop->SetParent(sequence);
	}
	// The iterator is let go once the loop is done.
	NewAssignment(NewLocalVariable(iterator), NewCommand(kCommandNullValue, {}))->SetParent(sequence);
	// Without a parent there is nothing to replace, and the returned sequence becomes the new top.
	if (inLoop->GetParent())
		inLoop->ReplaceWith(sequence);
	return sequence;
}

// Gives a list of the opening statements, the body and the closing command. The generated variable
// keeps the result of the Use command and hands it to the End use command, which ties the two ends
// together even when blocks are nested.
VQzParseTreeNode* VQzObjectSyntaxToCommandsTransform::RewriteUse(VQzParseTreeNode* inUse)
{
	VString mutex(kAutoMutexPrefix);
	mutex.AppendLong(NextAutoMutexNumber());
	VQzParseTreeNode* expression = inUse->GetChild(0);
	VQzParseTreeNode* body = inUse->GetChild(1);
	inUse->ClearChildren();
	VQzParseTreeNode* list = NewNode(kNodeList);
	VQzParseTreeNode* sequence = NewNode(kNodeSequence);
	AddChildren(sequence, { NewCommand(kCommandDeclareObject, { NewLocalVariable(mutex) }), NewAssignment(NewLocalVariable(mutex), NewCommand(kCommandUse, { expression })) });
	sequence->SetParent(list);
	if (body)
		body->SetParent(list);
	// A single line (the Use header alone) has no end of the block.
	if (fLineCount != 1 || body) {
		VQzParseTreeNode* end = NewCommand(kCommandEndUse, { NewLocalVariable(mutex) });
		// The closing command is a statement of its own behind the body, so it needs its own mark.
		end->SetStatementEnd(true);
		end->SetParent(list);
	}
	if (inUse->GetParent())
		inUse->ReplaceWith(list);
	return list;
}
