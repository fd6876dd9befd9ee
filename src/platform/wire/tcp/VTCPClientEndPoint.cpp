#include "platform/wire/tcp/VTCPClientEndPoint.h"

#include "platform/base/VSyncEvent.h"

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace ulmo {

namespace {

using Clock = std::chrono::steady_clock;

int MillisecondsLeft(Clock::time_point inDeadline)
{
	auto left = std::chrono::duration_cast<std::chrono::milliseconds>(inDeadline - Clock::now()).count();
	return left > 0 ? int(left) : 0;
}

// Waits for inEvents on the socket until the deadline: 1 ready, 0 time ran out, -1 failed.
int WaitFor(int inSocket, short inEvents, Clock::time_point inDeadline)
{
	for (;;) {
		pollfd fd = { inSocket, inEvents, 0 };
		int ready = ::poll(&fd, 1, MillisecondsLeft(inDeadline));
		if (ready > 0)
			return 1;
		if (ready == 0)
			return 0;
		if (errno != EINTR)
			return -1;
	}
}

int ConnectOne(const addrinfo& inAddress, Clock::time_point inDeadline, int& outSocket)
{
	int fd = ::socket(inAddress.ai_family, inAddress.ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, inAddress.ai_protocol);
	if (fd < 0)
		return errno;
	int err = 0;
	if (::connect(fd, inAddress.ai_addr, inAddress.ai_addrlen) != 0) {
		err = errno;
		if (err == EINPROGRESS) {
			int ready = WaitFor(fd, POLLOUT, inDeadline);
			socklen_t length = sizeof(err);
			if (ready == 0)
				err = ETIMEDOUT;
			else if (ready < 0)
				err = errno;
			else if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &length) != 0)
				err = errno;
		}
	}
	if (err != 0) {
		::close(fd);
		return err;
	}
	int on = 1;
	(void)::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
	outSocket = fd;
	return 0;
}

// Threads that run the blocking calls of cooperative tasks; one more is made when no worker is
// free for a call, and each waits for the next call once its call is done.
class BesideTaskWorkers {
public:
	void Run(const std::function<void()>& inWork, std::chrono::microseconds inKeepTurn)
	{
		// Shared: the worker still touches it after the waiter saw the end.
		auto done = std::make_shared<Done>();
		{
			std::lock_guard<std::mutex> lock(fMutex);
			fJobs.push_back({ &inWork, done });
			// A worker free (waiting, or back from a job and about to look) takes it; else one
			// more starts, free from now on.
			if (fFree < fJobs.size()) {
				++fFree;
				std::thread([this] { Serve(); }).detach();
			} else {
				fWake.notify_one();
			}
		}
		if (inKeepTurn.count() > 0) {
			// The thread itself waits: no other fiber runs meanwhile, nor any scheduler pass.
			std::unique_lock<std::mutex> lock(done->fMutex);
			if (done->fCondition.wait_for(lock, inKeepTurn, [&] { return done->fEnded; }))
				return;
		}
		done->fEvent.Lock();
	}

private:
	struct Done {
		VSyncEvent fEvent; // the wait through the task's scheduler
		std::mutex fMutex;
		std::condition_variable fCondition;
		bool fEnded = false;
	};
	struct Job {
		const std::function<void()>* fWork;
		std::shared_ptr<Done> fDone;
	};

	void Serve()
	{
		std::unique_lock<std::mutex> lock(fMutex);
		for (;;) {
			while (fJobs.empty())
				fWake.wait(lock);
			Job job = fJobs.front();
			fJobs.pop_front();
			--fFree;
			lock.unlock();
			(*job.fWork)();
			// Free again before the waiter hears of the end: its next job finds this worker.
			lock.lock();
			++fFree;
			{
				std::lock_guard<std::mutex> ended(job.fDone->fMutex);
				job.fDone->fEnded = true;
			}
			job.fDone->fCondition.notify_one();
			job.fDone->fEvent.Unlock();
		}
	}

	std::mutex fMutex;
	std::condition_variable fWake;
	std::deque<Job> fJobs;
	size_t fFree = 0; // workers not running a job
};

BesideTaskWorkers& GetBesideTaskWorkers()
{
	static auto* sWorkers = new BesideTaskWorkers;
	return *sWorkers;
}

} // namespace

int VTCPClientEndPoint::Connect(const std::string& inHost, uint16_t inPort, sLONG inTimeoutMs)
{
	Close();
	Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(inTimeoutMs > 0 ? inTimeoutMs : 0);
	addrinfo hints{};
	hints.ai_family = AF_UNSPEC;
	hints.ai_socktype = SOCK_STREAM;
	addrinfo* found = nullptr;
	std::string port = std::to_string(inPort);
	if (::getaddrinfo(inHost.c_str(), port.c_str(), &hints, &found) != 0 || !found)
		return EHOSTUNREACH;
	int err = EHOSTUNREACH;
	for (addrinfo* address = found; address && fSocket < 0; address = address->ai_next)
		err = ConnectOne(*address, deadline, fSocket);
	::freeaddrinfo(found);
	return fSocket >= 0 ? 0 : err;
}

void VTCPClientEndPoint::Close()
{
	if (fSocket >= 0)
		::close(fSocket);
	fSocket = -1;
}

int VTCPClientEndPoint::WriteAll(const void* inBytes, size_t inLength, sLONG inTimeoutMs)
{
	if (fSocket < 0)
		return ENOTCONN;
	Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(inTimeoutMs > 0 ? inTimeoutMs : 0);
	const char* bytes = static_cast<const char*>(inBytes);
	while (inLength > 0) {
		ssize_t written = ::send(fSocket, bytes, inLength, MSG_NOSIGNAL);
		if (written > 0) {
			bytes += written;
			inLength -= size_t(written);
			continue;
		}
		if (written < 0 && errno == EINTR)
			continue;
		if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
			int ready = WaitFor(fSocket, POLLOUT, deadline);
			if (ready == 0)
				return ETIMEDOUT;
			if (ready < 0)
				return errno;
			continue;
		}
		return written < 0 ? errno : EPIPE;
	}
	return 0;
}

long VTCPClientEndPoint::ReadSome(void* outBytes, size_t inMaxLength, sLONG inTimeoutMs)
{
	if (fSocket < 0) {
		errno = ENOTCONN;
		return -1;
	}
	Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(inTimeoutMs > 0 ? inTimeoutMs : 0);
	for (;;) {
		ssize_t count = ::recv(fSocket, outBytes, inMaxLength, 0);
		if (count > 0)
			return long(count);
		if (count == 0) {
			errno = 0;
			return -1;
		}
		if (errno == EINTR)
			continue;
		if (errno != EAGAIN && errno != EWOULDBLOCK)
			return -1;
		int ready = WaitFor(fSocket, POLLIN, deadline);
		if (ready == 0)
			return 0;
		if (ready < 0)
			return -1;
	}
}

void RunBesideTask(const std::function<void()>& inWork)
{
	GetBesideTaskWorkers().Run(inWork, std::chrono::microseconds(0));
}

void RunBesideTask(const std::function<void()>& inWork, std::chrono::microseconds inKeepTurn)
{
	GetBesideTaskWorkers().Run(inWork, inKeepTurn);
}

} // namespace ulmo
