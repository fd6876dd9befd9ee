#pragma once

// The XSLT engine of a process: one transformer (in the XSLT module) with the stylesheets it
// compiled, cached by file path while the file's modification time stays, the parameters set
// on it, and the first problem of the last operation (message, line, column) with its success.

#include "platform/base/VString.h"
#include "platform/markup/IXSLTProcessor.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

class VDBLanguageContext;

namespace ulmo {
class IXMLDomDocument;
}

// Items of the problems the commands record themselves.
enum : int32_t {
	kXsltItemFileMissing = 62,
	kXsltItemUnsuitableKinds = 63
};

class XSLTCommands final : public ulmo::IXSLTProblems, public ulmo::IXSLTExtensions {
public:
	XSLTCommands();
	~XSLTCommands() override;

	// False when the XSLT module cannot be loaded or the transformer cannot be made.
	bool IsReady() const { return fProcessor != nullptr; }

	// Problems are pushed on the bound context; none between operations.
	void Bind(VDBLanguageContext* inContext) { fContext = inContext; }
	void Unbind() { fContext = nullptr; }
	void ResetProblem();
	// The first problem with a non-zero code blocks the later ones of the operation. Each is
	// pushed as an error unless inPush is false (an error was raised for it already).
	void RecordProblem(int32_t inCode, const ulmo::VString& inMessage, int64_t inLine, int64_t inColumn, int32_t inItem, bool inPush = true);
	void HandleProblem(int32_t inSource, const ulmo::VString& inMessage, int64_t inLine, int64_t inColumn) override;
	// With the database's setting for periods and commas in numerics, a format's "." and ","
	// become the system's decimal and thousands separators.
	void LocalizeNumberFormat(ulmo::VString& ioFormat) const;
	// The extension functions: display formats of the bound context, date formats by number.
	ulmo::VString FormatNumber(double inNumber, const ulmo::VString& inFormat) override;
	bool FormatDateTime(const ulmo::VString& inDateTime, const ulmo::VString& inFormat, ulmo::VString& outText) override;

	// 0, or 1 on failure. A cached stylesheet whose file changed is compiled again.
	int32_t CompileStylesheet(const std::string& inPath);
	// 0 when it is not cached or was destroyed, 1 otherwise.
	int32_t ForgetStylesheet(const std::string& inPath);
	ulmo::XSLTStylesheet FindStylesheet(const std::string& inPath);
	int32_t SetParameter(const ulmo::VString& inName, const ulmo::VString& inValue);
	// The source and the stylesheet in memory; outResult is emptied first.
	int32_t TransformBytes(const std::string& inSource, const std::string& inStylesheet, std::string& outResult);
	// Bytes in memory with the cached stylesheet of the path, or the file itself.
	int32_t TransformBlob(const std::string& inSource, const std::string& inStylesheet, std::string& outResult);
	// Files by path: the result file is made (or replaced) only when the run succeeds.
	int32_t TransformFiles(const std::string& inSource, const std::string& inStylesheet, const std::string& inResult);
	// A document into a new one (the caller's; none on failure), with the cached stylesheet of
	// the path or the file itself.
	int32_t TransformDOM(ulmo::IXMLDomDocument* inSource, const std::string& inStylesheet, ulmo::IXMLDomDocument*& outResult);

	bool GetSuccess() const { return fSuccess; }
	const ulmo::VString& GetMessage() const { return fMessage; }
	int64_t GetLine() const { return fLine; }
	int64_t GetColumn() const { return fColumn; }
	size_t CountCached() const { return fCache.size(); }

private:
	struct Cached {
		std::filesystem::file_time_type fStamp;
		ulmo::XSLTStylesheet fStylesheet = nullptr;
	};
	// Drops every entry when the transformer was made afresh since they were compiled.
	void CheckGeneration();
	void ApplyPermission();

	std::unique_ptr<ulmo::IXSLTProcessor> fProcessor;
	uint64_t fGeneration = 0;
	std::map<std::string, Cached> fCache;
	VDBLanguageContext* fContext = nullptr;
	int32_t fCode = 0;
	ulmo::VString fMessage;
	int64_t fLine = 0;
	int64_t fColumn = 0;
	bool fSuccess = true;
};

// The engine of the context's process, made at the first use; null when the XSLT module cannot
// be loaded.
XSLTCommands* GetProcessXsltEngine(VDBLanguageContext& inContext);

// The process-level operations: each binds the context to its process's engine, resets the
// problem, and sets the process's success flag from the engine's when it ends.
// The parameter stays set for the process's later transformations.
bool SetProcessXsltParameter(VDBLanguageContext& inContext, const ulmo::VString& inName, const ulmo::VString& inValue);
// The stylesheet compiled into the cache first; a missing one records item 62.
bool TransformDOMInProcess(VDBLanguageContext& inContext, ulmo::IXMLDomDocument* inSource, const std::string& inStylesheet, ulmo::IXMLDomDocument*& outResult);
// Bytes in memory with a stylesheet file; outResult is emptied first.
bool TransformBlobInProcess(VDBLanguageContext& inContext, const std::string& inSource, const std::string& inStylesheet, std::string& outResult);
