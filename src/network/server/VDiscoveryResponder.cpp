/*
 * Answers discovery datagrams from one UDP socket on a background thread. Start builds the answer
 * once, binds and launches the loop, which sends those same bytes to the sender of each request
 * that ShouldAnswer accepts. Stop joins the thread before it closes the socket, so the loop never
 * works on a closed one.
 */
#include "network/server/VDiscoveryResponder.h"

#include <unistd.h>

using namespace ulmo;

namespace {

// The wait of one turn, so that a stop is seen soon.
constexpr sLONG kTurnMs = 200;

} // namespace

VError VDiscoveryResponder::Start(const std::string& inIP, uint16_t inPort, const std::string& inDatabase, const std::string& inKind, const std::string& inComputer)
{
	// Assigning to a std::thread that is still joinable terminates the process, and a running loop
	// reads the fields set below.
	Stop();
	std::string computer = inComputer;
	if (computer.empty()) {
		char name[256] = {};
		(void)::gethostname(name, sizeof name - 1);
		computer = name;
	}
	// The answer is read back into fFields, so requests are compared with the values as a datagram
	// carries them.
	fAnswer = MakeDiscoveryAnswer(computer, inKind, inDatabase);
	(void)ReadDiscoveryDatagram(fAnswer.data(), fAnswer.size(), fFields);
	if (VError error = fSocket.Bind(inIP, inPort, true); error != VE_OK)
		return error;
	fStopping.store(false);
	fThread = std::thread([this] { Run(); });
	return VE_OK;
}

void VDiscoveryResponder::Stop()
{
	fStopping.store(true);
	if (fThread.joinable())
		fThread.join();
	fSocket.Close();
}

bool VDiscoveryResponder::ShouldAnswer(const uBYTE* inBytes, size_t inLength) const
{
	VDiscoveryFields request;
	if (fDrop.load() || (fWhile && !fWhile()) || !ReadDiscoveryDatagram(inBytes, inLength, request))
		return false;
	return request.fKind == fFields.fKind && (request.fDatabase.empty() || request.fDatabase == fFields.fDatabase);
}

void VDiscoveryResponder::Run()
{
	while (!fStopping.load()) {
		// The spare byte lets an overlong datagram show its excess instead of being cut to the
		// expected size.
		uBYTE buffer[kDiscoveryDatagramSize + 1];
		std::string ip;
		uint16_t port = 0;
		ptrdiff_t received = fSocket.ReceiveFrom(buffer, sizeof buffer, kTurnMs, ip, port);
		if (received < 0 || !ShouldAnswer(buffer, size_t(received)))
			continue;
		if (fSocket.SendTo(ip, port, fAnswer.data(), fAnswer.size()) == VE_OK)
			fAnswers.fetch_add(1);
	}
}
