#pragma once

// Which client addresses may connect: an ordered list of patterns ("?" one character, "*"
// any run), each allowing or denying; the first that matches decides, none matching refuses,
// an empty list allows every address.

#include "platform/wire/net/VTCPConnectionListener.h"

#include <mutex>
#include <string>
#include <vector>

bool WildcardMatch(const std::string& inText, const std::string& inPattern);

class VAllowDenyTable {
public:
	// Each text "+pattern" or "-pattern"; others are skipped. A null array or a count of 0
	// keeps the list as it was.
	void SetEntries(const char* const* inTexts, size_t inCount);
	void SetEntries(const std::vector<std::string>& inTexts);
	bool IsAllowed(const std::string& inAddress) const;
	size_t GetCount() const;

private:
	struct Entry {
		std::string fPattern;
		bool fAllow;
	};
	mutable std::mutex fMutex;
	std::vector<Entry> fEntries;
};

VAllowDenyTable& GetProcessAllowDenyTable();
void SetAllowDenyEntries(const std::vector<std::string>& inTexts);
// The address judged by the process's table; an IPv4-mapped IPv6 address as its IPv4 form.
// False with the older transport, which is not built.
bool CheckPeerAddress(const std::string& inAddressText);

// The listener's filter over the process's table.
class VAccessRulesFilter : public ulmo::IAcceptFilter {
public:
	bool IsPeerAllowed(const std::string& inPeerIP) override { return CheckPeerAddress(inPeerIP); }
};
