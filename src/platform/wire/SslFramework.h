#pragma once

// The process-wide TLS settings that every TLS connection reads when it is made: the default
// cipher list, the minimum protocol version and an extra certificate. An empty list and a
// minimum of 0 mean the secure defaults: the TLS library's own cipher list and TLS 1.2.

#include "platform/base/VTypes.h"

#include <cstdint>
#include <functional>
#include <string>

namespace ulmo {

// What a connection reads, taken in one piece.
struct VTLSSettings {
	std::string fCipherList; // as given; empty for the library's list
	int32_t fMinTLSVersion = 0; // 0 default, 1 TLS 1.0, 2 TLS 1.1, 3 TLS 1.2, 4 TLS 1.3
	std::string fExtraCert; // PEM text; empty when none

	// The cipher string handed to the library ("DEFAULT", its own list, when none was given).
	std::string GetEffectiveCipherList() const;
	// The protocol number of the minimum version on the wire (0x0303 for TLS 1.2).
	int32_t GetMinProtocolVersion() const;
};

class SslFramework {
public:
	static constexpr int32_t kMinTLSVersionDefault = 0;
	static constexpr int32_t kMinTLSVersionHighest = 4;
	static constexpr int32_t kSecureMinTLSVersion = 3;

	static VTLSSettings GetSettings();

	static std::string GetDefaultCipherList();
	static void SetDefaultCipherList(const std::string& inCipherList);
	static int32_t GetMinTLSVersion();
	// False, nothing changed, for a number outside 0 to kMinTLSVersionHighest.
	static bool SetMinTLSVersion(int32_t inVersion);
	static std::string GetExtraCert();
	static void SetExtraCert(const std::string& inPEM);
	static void CleanExtraCert();

	// Back to the secure defaults, as a closing application leaves them for the next.
	static void ResetToSecureDefaults();

	// Diffie-Hellman parameters of inBits bits with generator inGenerator, as PEM text
	// ("BEGIN DH PARAMETERS"). VE_HTTP_TLS_ERROR for sizes or generators the library refuses,
	// or when inKeepGoing, asked now and then during the search, answered false.
	[[nodiscard]] static VError GenerateDHparams(sLONG inBits, sLONG inGenerator, std::string& outPEM, const std::function<bool()>& inKeepGoing = {});
	// Parses as DH parameters whose prime and generator pass the library's check.
	static bool CheckDHparams(const std::string& inPEM);
	// The parameters servers take when their own file has none (PEM, empty for the library's
	// built-in groups).
	[[nodiscard]] static VError SetDefaultDHparams(const std::string& inPEM);
	static std::string GetDefaultDHparams();

	// "OpenSSL 3.0.x ..." of the library in use.
	static std::string GetVersionText();
	// Whether the cipher list offers at least one suite with ephemeral key exchange (TLS 1.3
	// suites always do).
	static bool SupportsForwardSecrecy(const std::string& inCipherList);
};

} // namespace ulmo
