#pragma once

// XSLT transformations, seen from above the platform: the XSLT library lives in a module of its
// own (loaded at the first transformation, beside the runtime library), and compiled
// stylesheets are opaque handles that only the processor that compiled them interprets. Every
// operation catches the library's exceptions and answers a failure instead.

#include "platform/base/VString.h"

#include <cstdint>
#include <string>

namespace ulmo {

struct XSLTStylesheetTag;
using XSLTStylesheet = const XSLTStylesheetTag*;

// Where a problem of a run comes from.
enum : int32_t {
	kXSLTFromXMLParser = 0,
	kXSLTFromProcessor = 1,
	kXSLTFromXPath = 2
};

// The errors of a run as they are met (messages and warnings are not reported).
class IXSLTProblems {
public:
	virtual ~IXSLTProblems() = default;
	virtual void HandleProblem(int32_t inSource, const VString& inMessage, int64_t inLine, int64_t inColumn) = 0;
};

// The functions stylesheets may call in this namespace: format-number(number, format) and
// format-date(XML date-time, date format number) in the language's own formats, and
// copy(text).
constexpr const char16_t* kXSLTExtensionNamespace = u"http://www.qzmarrowin.net/xslt";

class IXSLTExtensions {
public:
	virtual ~IXSLTExtensions() = default;
	virtual VString FormatNumber(double inNumber, const VString& inFormat) = 0;
	// False when the text is no XML date-time: the run ends.
	virtual bool FormatDateTime(const VString& inDateTime, const VString& inFormat, VString& outText) = 0;
};

// A source or a stylesheet: bytes in memory, or a file read by path (a native UTF-8 path,
// which relative references in it resolve against).
struct VXSLTInput {
	const void* fBytes = nullptr;
	size_t fLength = 0;
	std::string fPath; // used when fBytes is null
};

// One transformer with the stylesheets it compiled and the parameters set on it.
class IXSLTProcessor {
public:
	virtual ~IXSLTProcessor() = default;

	// Problems go to inProblems (not owned; null: none) until it is changed.
	virtual void SetProblems(IXSLTProblems* inProblems) = 0;
	// The extension functions' formats (not owned; null: the functions fail the run).
	virtual void SetExtensions(IXSLTExtensions* inExtensions) = 0;
	// Whether sources, documents read by document() and external entities of the parsed
	// documents may be read from files or the network; when not, each reads as nothing.
	virtual void SetAllowExternal(bool inAllow) = 0;
	// Null on failure (the problems are reported, GetLastError says why).
	virtual XSLTStylesheet Compile(const std::string& inPath) = 0;
	virtual bool Destroy(XSLTStylesheet inStylesheet) = 0;
	// The value is an XPath expression evaluated when the stylesheet's parameter is bound.
	virtual bool SetParameter(const VString& inName, const VString& inValue) = 0;
	// With a compiled stylesheet inStylesheet is not read. outResult receives the output.
	virtual bool Transform(const VXSLTInput& inSource, XSLTStylesheet inCompiled, const VXSLTInput& inStylesheet, std::string& outResult) = 0;
	virtual VString GetLastError() = 0;
	// Changes when an exception made the transformer afresh: the stylesheets compiled before
	// are gone and their handles must not be used.
	virtual uint64_t GetGeneration() const = 0;
};

class IXSLTLibrary {
public:
	virtual ~IXSLTLibrary() = default;
	// A new processor (the caller owns it); null when the library fails.
	virtual IXSLTProcessor* NewProcessor() = 0;
};

// The library of the module beside the runtime library, loaded once per process; null when it
// cannot be loaded or cannot start (outWhy says which).
IXSLTLibrary* GetXSLTLibrary(VString* outWhy = nullptr);

constexpr const char* kXSLTModuleName = "libqzxslt.so";
constexpr const char* kXSLTModuleEntry = "QzXSLTLibrary";

} // namespace ulmo
