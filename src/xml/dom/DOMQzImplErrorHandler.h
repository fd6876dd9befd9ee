#pragma once

// Parse problems of a DOM parse: the last one is kept for the parse-error command, and errors
// are raised (-9935) on the language context bound at the time.

#include "platform/markup/IXMLDomWrapper.h"

class VDBLanguageContext;

class DOMQzImplErrorHandler final : public ulmo::IXMLParseProblems {
public:
	explicit DOMQzImplErrorHandler(VDBLanguageContext* inContext = nullptr)
		: fContext(inContext)
	{}

	bool HandleProblem(int32_t inSeverity, const ulmo::VString& inMessage, int64_t inLine, int64_t inColumn) override;

	const ulmo::VString& GetMessage() const { return fMessage; }
	int32_t GetLine() const { return fLine; }
	int32_t GetColumn() const { return fColumn; }
	// 0 nothing reported, 2 a warning, 3 an error, 4 a fatal error.
	int32_t GetSeverityLevel() const { return fSeverityLevel; }
	void SetContext(VDBLanguageContext* inContext) { fContext = inContext; }

private:
	ulmo::VString fMessage;
	int32_t fColumn = 0;
	int32_t fLine = 0;
	int32_t fSeverityLevel = 0;
	VDBLanguageContext* fContext;
};
