#pragma once

// An IP address with its port: IPv4 or IPv6, kept as its canonical text.

#include <cstdint>
#include <string>

namespace ulmo {

class VNetAddress {
public:
	VNetAddress() = default;
	// inIP is a numeric address (IPv4 dotted, IPv6 with or without brackets); an address that
	// is not one leaves the object invalid. A port of -1 means none.
	VNetAddress(const std::string& inIP, int32_t inPort);

	bool IsValid() const { return !fIP.empty(); }
	bool IsV4() const { return fIsV4; }
	bool IsV6() const { return IsValid() && !fIsV4; }
	// ::ffff:a.b.c.d
	bool IsV4MappedV6() const;
	bool IsLoopBack() const;

	// The canonical text ("10.0.0.1", "::1"), empty when invalid.
	const std::string& GetIP() const { return fIP; }
	int32_t GetPort() const { return fPort; }
	void SetPort(int32_t inPort) { fPort = inPort; }
	// "10.0.0.1:19813", "[::1]:19813"; the IP alone without a port.
	std::string GetText() const;
	VNetAddress* Duplicate() const { return new VNetAddress(*this); }

	bool operator==(const VNetAddress& inOther) const { return fIP == inOther.fIP && fPort == inOther.fPort; }

private:
	std::string fIP;
	int32_t fPort = -1;
	bool fIsV4 = false;
};

} // namespace ulmo
