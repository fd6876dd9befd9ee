#pragma once

// A test's own answers behind the interpreter's service interfaces, for the tests that give a
// small grammar or member functions of their own.

#include "language/interpreter/CommandCalls.h"

class VCommandSyntaxDouble : public ICommandSyntaxProvider {
public:
	using Answer = bool (*)(int32_t inCommand, const uBYTE** outBuffer, int32_t* outSize, bool* outAvailable);
	using KindAnswer = uBYTE (*)(int32_t inCommand);
	// inKind (optional) answers the commands' result kinds.
	explicit VCommandSyntaxDouble(Answer inAnswer, KindAnswer inKind = nullptr)
		: fAnswer(inAnswer)
		, fKind(inKind)
	{}
	bool GetCommandSyntax(int32_t inCommand, const uBYTE** outBuffer, int32_t* outSize, bool* outAvailable) override
	{
		return fAnswer(inCommand, outBuffer, outSize, outAvailable);
	}
	uint64_t GetSyntaxGeneration() override { return fGeneration; }
	uBYTE GetCommandResultKind(int32_t inCommand) override { return fKind ? fKind(inCommand) : uBYTE(lkUndefined); }

private:
	Answer fAnswer;
	KindAnswer fKind;
	uint64_t fGeneration = NewCommandSyntaxGeneration();
};

class VCollectionMemberDouble : public ICollectionMemberFinder {
public:
	using Answer = VQzMemberFunction* (*)(const ulmo::VString& inName);
	// inGeneration: the answers' generation when they never change (0: they may, not to be kept).
	explicit VCollectionMemberDouble(Answer inAnswer, uint64_t inGeneration = 0)
		: fAnswer(inAnswer)
		, fGeneration(inGeneration)
	{}
	VQzMemberFunction* FindMemberFunction(const ulmo::VString& inName) override { return fAnswer(inName); }
	uint64_t GetMemberGeneration() override { return fGeneration; }
	// The answers changed: a new generation.
	void Renew() { fGeneration = NewCommandSyntaxGeneration(); }

private:
	Answer fAnswer;
	uint64_t fGeneration;
};
