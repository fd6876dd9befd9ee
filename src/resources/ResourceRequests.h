#pragma once

// The requests through which a client reaches the resources of its server, and what the
// client's container needs of the connection that carries them. Every request begins with
// the container number (2 bytes); integers go in the request stream's byte order.

#include "platform/base/VStream.h"

#include <cstdint>
#include <memory>

enum : int16_t {
	kResRequestFetch = 1,
	kResRequestAdd = 2,
	kResRequestWriteData = 3,
	kResRequestRemove = 5,
	kResRequestRemoveType = 6,
	kResRequestSynchronize = 8,
	kResRequestUniqueID = 9,
	kResRequestSetName = 10,
	kResRequestServerContainer = 11,
	kResRequestUniqueID1 = 12,
};

class IResourceRequest {
public:
	virtual ~IResourceRequest() = default;
	virtual ulmo::VStream& GetOutputStream() = 0;
	// Sends the request and reads the reply: 0, or the reply's or the network's error.
	virtual int16_t Send() = 0;
	virtual ulmo::VStream& GetReplyStream() = 0;
	// Whether the synchronisation carries the store's 64-bit marker both ways.
	virtual bool CarriesServerMarker() const = 0;
};

class IResourceServer {
public:
	// Null when there is no connection.
	virtual std::unique_ptr<IResourceRequest> MakeResourceRequest(int16_t inCode) = 0;

protected:
	~IResourceServer() = default;
};
