#include "platform/wire/SslFramework.h"

#include <mutex>

namespace ulmo {

namespace {

std::mutex sLock;
VTLSSettings sSettings;

} // namespace

std::string VTLSSettings::GetEffectiveCipherList() const
{
	return fCipherList.empty() ? std::string("DEFAULT") : fCipherList;
}

int32_t VTLSSettings::GetMinProtocolVersion() const
{
	// TLS 1.x is 3.(x+1) on the wire.
	int32_t version = fMinTLSVersion == SslFramework::kMinTLSVersionDefault ? SslFramework::kSecureMinTLSVersion : fMinTLSVersion;
	return 0x0300 + version;
}

VTLSSettings SslFramework::GetSettings()
{
	std::lock_guard guard(sLock);
	return sSettings;
}

std::string SslFramework::GetDefaultCipherList()
{
	std::lock_guard guard(sLock);
	return sSettings.fCipherList;
}

void SslFramework::SetDefaultCipherList(const std::string& inCipherList)
{
	std::lock_guard guard(sLock);
	sSettings.fCipherList = inCipherList;
}

int32_t SslFramework::GetMinTLSVersion()
{
	std::lock_guard guard(sLock);
	return sSettings.fMinTLSVersion;
}

bool SslFramework::SetMinTLSVersion(int32_t inVersion)
{
	if (inVersion < kMinTLSVersionDefault || inVersion > kMinTLSVersionHighest)
		return false;
	std::lock_guard guard(sLock);
	sSettings.fMinTLSVersion = inVersion;
	return true;
}

std::string SslFramework::GetExtraCert()
{
	std::lock_guard guard(sLock);
	return sSettings.fExtraCert;
}

void SslFramework::SetExtraCert(const std::string& inPEM)
{
	std::lock_guard guard(sLock);
	sSettings.fExtraCert = inPEM;
}

void SslFramework::CleanExtraCert()
{
	std::lock_guard guard(sLock);
	sSettings.fExtraCert.clear();
}

void SslFramework::ResetToSecureDefaults()
{
	std::lock_guard guard(sLock);
	sSettings = VTLSSettings();
}

} // namespace ulmo
