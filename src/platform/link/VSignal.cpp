#include "platform/link/VSignal.h"

#include "platform/base/VMessage.h"
#include "platform/base/VTask.h"

#include <algorithm>

namespace ulmo {

namespace {

class VSignalMessage : public VMessage {
public:
	explicit VSignalMessage(std::function<void()> inCall)
		: fCall(std::move(inCall))
	{}

protected:
	void DoExecute() override { fCall(); }

private:
	std::function<void()> fCall;
};

} // namespace

VSignalT_0::~VSignalT_0() = default;

void VSignalT_0::Connect(const void* inOwner, VTask* inTask, std::function<void()> inCall)
{
	std::lock_guard<std::mutex> lock(fLock);
	fConnections.push_back(Connection{ inOwner, VRefPtr<VTask>(inTask), std::move(inCall) });
}

void VSignalT_0::Disconnect(const void* inOwner)
{
	std::lock_guard<std::mutex> lock(fLock);
	fConnections.erase(std::remove_if(fConnections.begin(), fConnections.end(), [inOwner](const Connection& inConnection) { return inConnection.fOwner == inOwner; }), fConnections.end());
}

size_t VSignalT_0::CountConnections() const
{
	std::lock_guard<std::mutex> lock(fLock);
	return fConnections.size();
}

void VSignalT_0::Trigger()
{
	std::vector<Connection> connections;
	{
		std::lock_guard<std::mutex> lock(fLock);
		connections = fConnections;
	}
	// Called outside the lock: a delegate may connect or disconnect.
	for (Connection& connection : connections) {
		if (!connection.fTask || connection.fTask.Get() == VTask::GetCurrent()) {
			connection.fCall();
			continue;
		}
		VRefPtr<VMessage> message(new VSignalMessage(connection.fCall), false);
		(void)message->PostTo(connection.fTask.Get());
	}
}

} // namespace ulmo
