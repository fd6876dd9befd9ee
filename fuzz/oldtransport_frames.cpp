// Bytes as a client of the older transport sends them to a server's connection: headers and
// payloads are read and handed to sessions without reading or allocating past their bounds,
// whatever the lengths claim, and the connection ends or goes on cleanly.
#include "network/oldtransport/CQzConn.h"
#include "network/oldtransport/SockGen.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

using namespace oldtransport;

namespace {

struct Reader {
	CommSession* session;
	std::unique_ptr<CommPB> pb;
	std::vector<uint8_t> buffer;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* inData, size_t inSize)
{
	if (inSize > 65536)
		return 0;
	int pair[2];
	if (::socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0)
		return 0;
	::fcntl(pair[1], F_SETFL, ::fcntl(pair[1], F_GETFL) | O_NONBLOCK);
	SockGen* socket = SockGen::Make(AF_INET);
	SockOpenSpec spec;
	spec.fExisting = new PlainSocket{ pair[0], kProtocolTCP, AF_INET, SOCK_STREAM, 0 };
	if (socket->Open(spec) != 0)
		std::abort();
	auto connection = std::make_unique<CQzConn>();
	const uint8_t name[] = "Sales";
	connection->InitServer(socket, name, 5, 2);
	// Read lengths come from the input too, so that some match the messages and some do not.
	size_t lengthSeed = inSize ? inData[0] : 0;
	std::vector<Reader> readers;
	size_t sent = 0;
	bool closed = false;
	int quiet = 0;
	for (int step = 0; step < 4000 && quiet < 3; ++step) {
		if (sent < inSize) {
			ssize_t put = ::send(pair[1], inData + sent, inSize - sent, MSG_NOSIGNAL);
			if (put > 0)
				sent += size_t(put);
		} else if (!closed) {
			::shutdown(pair[1], SHUT_WR);
			closed = true;
		}
		uint8_t drain[4096];
		while (::recv(pair[1], drain, sizeof drain, MSG_DONTWAIT) > 0) {
		}
		uint8_t waiting = 0;
		int32_t polled = connection->Poll(&waiting);
		if (polled == 0 || polled == 22)
			break;
		if (polled != 1 && polled != 44)
			std::abort();
		while (CommSession* session = connection->pendingIncoming) {
			connection->pendingIncoming = session->next;
			session->next = connection->active;
			connection->active = session;
			readers.push_back({ session, std::make_unique<CommPB>(), {} });
		}
		for (Reader& reader : readers) {
			if (!reader.session->connection || reader.session->opState != 0)
				continue;
			lengthSeed = lengthSeed * 31 + 7;
			reader.buffer.assign(lengthSeed % 300, 0);
			reader.pb = std::make_unique<CommPB>();
			reader.pb->session = reader.session;
			reader.pb->data = reader.buffer.data();
			reader.pb->length = int32_t(reader.buffer.size());
			int32_t result = CommSession::Read(*reader.pb);
			if (result > 1 || (result < 0 && result != kCommSizeMismatch && result != kCommConnectionFailed && result != kCommBusy))
				std::abort();
		}
		quiet = closed && polled == 1 ? quiet + 1 : 0;
	}
	// Sessions the connection let go are their owners' to close; the rest go with it.
	for (Reader& reader : readers)
		if (!reader.session->connection) {
			CommPB close;
			close.session = reader.session;
			CommSession::Close(close);
		}
	connection.reset();
	::close(pair[1]);
	return 0;
}
