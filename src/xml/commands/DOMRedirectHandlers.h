#pragma once

// Where the resources a parse asks for come from. Without the manager's permission to
// resolve external entities (option 7) nothing is fetched from the network and a local file
// is read only from the document's own folder, the "Resources" folders or the path the
// command named; any other resource is empty. With it, http and https resources are fetched
// by the HTTP client.

#include "language/registry/CommandCallBlock.h"
#include "platform/markup/IXMLDomWrapper.h"

#include <string>
#include <vector>

class DOMRedirectHandlers final : public ulmo::IXMLResourceResolver {
public:
	DOMRedirectHandlers(CommandCallBlock& ioCommand, const ulmo::VString& inRedirect, bool inResolveExternal, const ulmo::VString& inDocumentFolder);

	void ResolveResource(bool inSchema, const ulmo::VString& inPublicId, const ulmo::VString& inSystemId, const ulmo::VString& inBaseURI, ulmo::VXMLInput& outInput) override;
	void ResolveSystemId(const ulmo::VString& inSystemId, const ulmo::VString& inBaseURI, ulmo::VXMLInput& outInput);
	void MakeInputSource(const ulmo::VString& inURL, ulmo::VXMLInput& outInput);
	// Where a resource that cannot be had is reported as an error of the parse.
	void SetProblems(ulmo::IXMLParseProblems* inProblems) { fProblems = inProblems; }
	// The URL a document given as bytes came from: its relative references resolve against it.
	void SetDocumentURL(const ulmo::VString& inURL) { fLastResolvedURL = inURL; }

private:
	bool MayReadFile(const std::string& inPath) const;

	CommandCallBlock& fCommand;
	ulmo::IXMLParseProblems* fProblems = nullptr;
	ulmo::VString fRedirect;
	ulmo::VString fLastResolvedURL;
	std::vector<int32_t> fSearchFolders;
	bool fResolveExternal;
	std::vector<std::string> fAllowedFolders; // canonical, each ending with "/"
	std::string fAllowedFile; // the redirect's file
};

// The URL of a system identifier against a base, a missing local file looked up in the
// search folders; empty for an identifier with an unknown scheme.
void ResolveEntityURL(CommandCallBlock& ioCommand, const ulmo::VString& inBase, const ulmo::VString& inSystemId, const std::vector<int32_t>& inSearchFolders, ulmo::VString& outURL);

// An input of the text as UTF-16 content, identifier "Blob".
void MakeStringInput(const ulmo::VString& inText, ulmo::VXMLInput& outInput);
