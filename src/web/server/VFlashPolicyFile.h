#pragma once

// The application's socket policy file: a cross-domain policy document naming the domain that
// may open socket connections to a port. It lives in Preferences/SQL/Flash beside the
// structure file as "socketpolicy.xml" when the policy is on, "disabled_socketpolicy.xml"
// when it is off; renaming it switches the policy.

#include "platform/base/VString.h"

#include <string>

class VFlashPolicyFile {
public:
	// Beside the host database's structure file.
	VFlashPolicyFile();
	// In the Preferences/SQL/Flash folder of inStructureFolder.
	explicit VFlashPolicyFile(const std::string& inStructureFolder);

	bool Exists() const;
	// Domain and port from the file; false without file or for a document of another kind.
	bool Read();
	void SetDomain(const ulmo::VString& inDomain);
	void SetPort(ulmo::sLONG inPort);
	const ulmo::VString& GetDomain() const { return fDomain; }
	ulmo::sLONG GetPort() const { return fPort; }
	// Writes the document unless nothing changed and the file exists; false on failure.
	bool Write();
	// Renames the file to the name of the state asked for; false when already so or when the
	// file of the other state is missing.
	bool SetEnabled(bool inEnabled);
	bool IsEnabled() const { return fEnabled; }
	const std::string& GetPath() const { return fPath; }

private:
	void Locate(const std::string& inStructureFolder);

	std::string fPath;
	ulmo::VString fDomain{ "*" };
	ulmo::sLONG fPort = 0;
	bool fModified = false;
	bool fEnabled = true;
};
