#include "network/client/VQzConnection.h"

#include "platform/base/VTask.h"
#include "platform/wire/net/NetErrors.h"
#include "platform/wire/net/VTCPEndPoint.h"
#include "platform/wire/tcp/VTCPClientEndPoint.h"

#include <cstring>

using namespace ulmo;

namespace {

// The TLS handshake's own time-out.
constexpr sLONG kSecureTimeoutMs = 30000;
// The longest body joined to its held header in one write.
constexpr size_t kJoinedWriteLimit = 64 * 1024;

// A cooperative task's wait runs on a worker thread while its fiber yields.
template <class Work>
VError RunWait(Work&& inWork)
{
	VError result = VE_OK;
	if (VTask::GetCurrent()->IsCooperative())
		RunBesideTask([&] { result = inWork(); });
	else
		result = inWork();
	return result;
}

} // namespace

VQzConnection::VQzConnection(VTCPEndPoint& inEndPoint)
	: fEndPoint(&inEndPoint)
	, fClientUUID(false)
	, fConnectionUUID(false)
{}

VQzConnection::~VQzConnection()
{
	// The connection may go on another thread than the one serving its end point (a user
	// dropped while its service connection is served): the end is only aborted here, and the
	// end point is closed by whoever holds it last, on one thread.
	Abort();
}

VError VQzConnection::ReadExactly(void* outBuffer, size_t inLength, sLONG inTimeoutMs)
{
	sLONG timeout = inTimeoutMs > 0 ? inTimeoutMs : (inTimeoutMs < 0 ? 0 : fNetworkTimeoutMs);
	return RunWait([&] { return fEndPoint->ReadExactly(outBuffer, inLength, timeout); });
}

VError VQzConnection::ReadWithTimeout(void* outBuffer, size_t* ioLength, sLONG inTimeoutMs)
{
	return RunWait([&] { return fEndPoint->ReadWithTimeout(outBuffer, ioLength, inTimeoutMs); });
}

size_t VQzConnection::PeekExactly(void* outBuffer, size_t inLength)
{
	return fEndPoint->PeekAvailable(outBuffer, inLength);
}

void VQzConnection::HoldOutput(const void* inBuffer, size_t inLength)
{
	const auto* bytes = static_cast<const uBYTE*>(inBuffer);
	fHeldOutput.assign(bytes, bytes + inLength);
}

VError VQzConnection::WriteExactly(const void* inBuffer, size_t inLength, sLONG inTimeoutMs)
{
	sLONG timeout = inTimeoutMs > 0 ? inTimeoutMs : fNetworkTimeoutMs;
	const auto* bytes = static_cast<const uBYTE*>(inBuffer);
	// A held header and a body that fit a few TLS records leave as one message, joined in the
	// held buffer (its capacity kept for the next); a longer body is not copied.
	const bool join = !fHeldOutput.empty() && inLength <= kJoinedWriteLimit;
	if (join)
		fHeldOutput.insert(fHeldOutput.end(), bytes, bytes + inLength);
	auto write = [&] {
		if (join)
			return fEndPoint->WriteExactly(fHeldOutput.data(), fHeldOutput.size(), timeout);
		if (!fHeldOutput.empty())
			if (VError error = fEndPoint->WriteExactly(fHeldOutput.data(), fHeldOutput.size(), timeout); error != VE_OK)
				return error;
		return fEndPoint->WriteExactly(bytes, inLength, timeout);
	};
	// What the socket takes at once does not wait: a cooperative task writes it itself rather
	// than through another thread.
	const size_t total = join ? fHeldOutput.size() : fHeldOutput.size() + inLength;
	VError result = VTask::GetCurrent()->IsCooperative() && !fEndPoint->CanWriteWithoutWaiting(total) ? RunWait(write) : write();
	fHeldOutput.clear();
	return result;
}

bool VQzConnection::HasUnreadData()
{
	return fEndPoint->HasUnreadData();
}

VError VQzConnection::PromoteToSecure(const VTLSTrust& inTrust)
{
	return RunWait([&] { return fEndPoint->PromoteToSecure(inTrust, kSecureTimeoutMs); });
}

VError VQzConnection::PromoteToSecureWithIdentity(const VTLSServerIdentity& inIdentity)
{
	return RunWait([&] { return fEndPoint->PromoteToSecureWithIdentity(inIdentity, kSecureTimeoutMs); });
}

bool VQzConnection::IsSecure() const
{
	return fEndPoint->IsSecure();
}

void VQzConnection::SetIDs(const VUUID& inClientUUID, const VUUID& inConnectionUUID)
{
	fClientUUID = inClientUUID;
	fConnectionUUID = inConnectionUUID;
}

std::string VQzConnection::GetPeerIP() const
{
	return fEndPoint->GetPeerIP();
}

uLONG VQzConnection::GetAcceptTick() const
{
	return fEndPoint->GetAcceptTick();
}

bool VQzConnection::IsClosed() const
{
	return fEndPoint->IsClosed();
}

void VQzConnection::Abort()
{
	fEndPoint->Abort();
}

void VQzConnection::Close()
{
	fEndPoint->Close();
}
