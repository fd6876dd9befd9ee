#pragma once

// The server's answer to the discovery datagrams of its network: on its own thread it reads
// the 96-byte requests on the discovery port and answers those of its kind (and, when they
// name one, of its database) with its computer name, kind and published name.

#include "network/client/ServerDiscovery.h"
#include "platform/wire/net/VUDPEndPoint.h"

#include <atomic>
#include <functional>
#include <thread>

class VDiscoveryResponder {
public:
	VDiscoveryResponder() = default;
	~VDiscoveryResponder() { Stop(); }

	// inComputer is this machine's name (gethostname) when empty.
	[[nodiscard]] ulmo::VError Start(const std::string& inIP, uint16_t inPort, const std::string& inDatabase, const std::string& inKind = kDefaultDiscoveryKind, const std::string& inComputer = {});
	void Stop();
	uint16_t GetPort() const { return fSocket.GetPort(); }
	const VDiscoveryDatagram& GetAnswer() const { return fAnswer; }
	// The answer to one datagram, when it deserves one.
	bool ShouldAnswer(const ulmo::uBYTE* inBytes, size_t inLength) const;
	// While dropped the server stays silent.
	void SetDrop(bool inDrop) { fDrop.store(inDrop); }
	// Answers only while the condition holds (a server publishes itself while it listens);
	// given before Start, asked on the responder's thread.
	void AnswerOnlyWhile(std::function<bool()> inCondition) { fWhile = std::move(inCondition); }
	uint64_t GetAnswerCount() const { return fAnswers.load(); }

private:
	void Run();

	ulmo::VUDPEndPoint fSocket;
	VDiscoveryDatagram fAnswer{};
	VDiscoveryFields fFields;
	std::thread fThread;
	std::atomic<bool> fStopping{ false };
	std::atomic<bool> fDrop{ false };
	std::function<bool()> fWhile;
	std::atomic<uint64_t> fAnswers{ 0 };
};
