#pragma once

// The rewrite of object notation into command calls, in place on a parse tree: member and
// element reads and writes, calls of members, For each loops and Use blocks become calls of
// the internal object commands, each statement staying on the source line it came from
// (statements that share a line are joined by sequence nodes).

#include "language/objectsyntax/VQzParseTreeNode.h"
#include "platform/base/VString.h"

#include <vector>

class VQzParser;

// Command numbers the rewrite emits.
constexpr int16_t kCommandBooleanNot = 34;
constexpr int16_t kCommandAssertionCheck = 1129;
constexpr int16_t kCommandAssertionEvaluate = 1132;
constexpr int16_t kCommandDeclareObject = 1216;
constexpr int16_t kCommandObjectGet = 1496;
constexpr int16_t kCommandObjectSet = 1497;
constexpr int16_t kCommandObjectCall = 1498;
constexpr int16_t kCommandObjectCallNoReturn = 1500;
constexpr int16_t kCommandMakeIterator = 1510;
constexpr int16_t kCommandNextIterator = 1511;
constexpr int16_t kCommandNullValue = 1517;
constexpr int16_t kCommandUse = 1529;
constexpr int16_t kCommandEndUse = 1530;
constexpr int16_t kCommandObjectSetCharacter = 1591;

// Names of the variables the rewrite makes: the prefix and the process-wide count.
extern const char kAutoIteratorPrefix[];
extern const char kAutoMutexPrefix[];

class IQzSyntacticTransform {
public:
	virtual ~IQzSyntacticTransform() = default;
	// Rewrites the tree in the slot; the slot takes the new root when the root is replaced.
	virtual bool Transform(VQzParseTreeNode*& ioTree) = 0;
};

class VQzObjectSyntaxToCommandsTransform : public IQzSyntacticTransform {
public:
	// A line count of 1: the tree is a single line (block headers without bodies).
	VQzObjectSyntaxToCommandsTransform(int32_t inLineCount, VQzParser& ioParser)
		: fLineCount(inLineCount)
		, fParser(ioParser)
	{}

	bool Transform(VQzParseTreeNode*& ioTree) override;
	// The statements the walk passed.
	int32_t GetStatementCount() const { return fStatementCount; }

private:
	VQzParseTreeNode* TransformTree(VQzParseTreeNode* inNode);
	VQzParseTreeNode* TransformNode(VQzParseTreeNode* inNode);
	void AddSourceTextArgument(VQzParseTreeNode* inCommand);
	VQzParseTreeNode* RewriteCharIndexAssignment(VQzParseTreeNode* inAssignment);
	void RewriteObjectCall(VQzParseTreeNode* inCall);
	VQzParseTreeNode* RewriteAccess(VQzParseTreeNode* inAccess);
	VQzParseTreeNode* RewriteForEach(VQzParseTreeNode* inLoop);
	VQzParseTreeNode* RewriteUse(VQzParseTreeNode* inUse);

	// New nodes, registered with the parser's configuration.
	VQzParseTreeNode* NewNode(uBYTE inKind);
	VQzParseTreeNode* NewCommand(int16_t inNumber, std::initializer_list<VQzParseTreeNode*> inArguments);
	VQzParseTreeNode* NewTextLiteral(const ulmo::VString& inText);
	VQzParseTreeNode* NewLocalVariable(const ulmo::VString& inName);
	VQzParseTreeNode* NewAssignment(VQzParseTreeNode* inTarget, VQzParseTreeNode* inValue);
	VQzParseTreeNode* NewOperator(uBYTE inCode, VQzParseTreeNode* inLeft, VQzParseTreeNode* inRight);
	// The literal naming the member of an access: the member token's name.
	VQzParseTreeNode* MemberNameOf(const VQzParseTreeNode* inMemberToken);

	int32_t fLineCount;
	int32_t fStatementCount = 0;
	std::vector<TokenRecord> fRecords;
	VQzParser& fParser;
};

// The next number of the process-wide counters (the first call answers 1).
int32_t NextAutoIteratorNumber();
int32_t NextAutoMutexNumber();
