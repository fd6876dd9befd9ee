#pragma once

// The XML parsers live in a module of their own, loaded beside the runtime library at the
// first parse: the parser library and what it links (a network client and its TLS stack, some
// thirty libraries) would otherwise be mapped and relocated at every program's start, and most
// runs read no XML.

#include "platform/base/VString.h"

#include <string>

namespace ulmo {

class VValueBag;
struct VXMLElement;

class IXMLParsers {
public:
	virtual ~IXMLParsers() = default;

	// The elements, attributes and character data of inXML (UTF-16, already checked for lone
	// surrogates and entity expansion) into outBag; the root must be named inRootName unless
	// that is empty, and nesting stops at inMaxDepth. outMessage says why on failure.
	[[nodiscard]] virtual VError ReadBag(const VString& inXML, const VString& inRootName, sLONG inMaxDepth, VValueBag& outBag, VString& outMessage) = 0;
	// The document element of the file at inPath; false with the parser's message.
	virtual bool ReadElementTree(const std::string& inPath, bool inNamespaces, sLONG inMaxDepth, VXMLElement& outRoot, VString& outMessage) = 0;
};

// The parsers of the module beside the runtime library, loaded once per process; null when it
// cannot be loaded or its parser library cannot start (outWhy says which).
IXMLParsers* GetXMLParsers(VString* outWhy = nullptr);

// Loads the module at inPath and answers its parsers (the module stays loaded); null with the
// loader's message. GetXMLParsers goes through it once.
IXMLParsers* LoadXMLParsersModule(const std::string& inPath, VString& outWhy);

// The module's path beside the runtime library; empty when the library's folder is unknown.
std::string GetXMLParsersModulePath();

// The module's file name, and the entry it exports.
constexpr const char* kXMLParsersModuleName = "libqzxmlparsers.so";
constexpr const char* kXMLParsersEntry = "QzXMLParsers";

} // namespace ulmo
