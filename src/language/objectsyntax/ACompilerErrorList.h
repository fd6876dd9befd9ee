#pragma once

// The compiler's error list: what the compiler front end reports about each method, an entry
// per error or warning at its line, with the context text current when it was added.

#include "platform/base/VString.h"

#include <cstdint>
#include <optional>
#include <vector>

class ACompilerError {
public:
	ACompilerError(const ulmo::VString& inMethod, int32_t inLine, const ulmo::VString& inContext, const ulmo::VString& inMessage, bool inIsError)
		: fMethod(inMethod)
		, fLine(inLine)
		, fContext(inContext)
		, fMessage(inMessage)
		, fIsError(inIsError)
	{}

	const ulmo::VString& GetMethod() const { return fMethod; }
	int32_t GetLine() const { return fLine; }
	const ulmo::VString& GetContext() const { return fContext; }
	const ulmo::VString& GetMessage() const { return fMessage; }
	bool IsError() const { return fIsError; }

private:
	ulmo::VString fMethod;
	int32_t fLine;
	ulmo::VString fContext;
	ulmo::VString fMessage;
	bool fIsError;
};

class ACompilerErrorList {
public:
	void AddError(const ACompilerError& inError);
	// An error (flag set) at the line, with the current context text.
	void AddError(const ulmo::VString& inMethod, int32_t inLine, const ulmo::VString& inMessage);

	const std::vector<ACompilerError>& GetErrors() const { return fErrors; }
	bool HasErrors() const { return fHasErrors; }
	bool HasWarnings() const { return fHasWarnings; }

	// The text new entries take as their context; none gives an empty one.
	void SetCurrentContext(std::optional<ulmo::VString> inContext) { fContext = std::move(inContext); }
	// Whether the compilation turns object notation into command calls.
	bool ConvertsObjectNotation() const { return fObjectNotation; }
	void SetConvertsObjectNotation(bool inOn) { fObjectNotation = inOn; }

private:
	std::vector<ACompilerError> fErrors;
	std::optional<ulmo::VString> fContext;
	bool fHasErrors = false;
	bool fHasWarnings = false;
	bool fObjectNotation = false;
};
