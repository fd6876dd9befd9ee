#pragma once

// XML documents, DTDs and schemas fetched over http or https by the platform's HTTP client
// (certificates verified), bounded in size and time. Callers fetch only with the manager's
// permission to resolve external entities.

#include "platform/base/VString.h"

#include <cstdint>
#include <string>

constexpr uint64_t kMaxXmlResourceBytes = uint64_t(64) << 20;
constexpr int32_t kXmlResourceTimeout = 60; // seconds, to connect and between reads

// The body of a 2xx answer to a GET of the URL; false with the reason otherwise. Any scheme
// other than http and https is refused without a request.
bool FetchXmlResource(const ulmo::VString& inURL, std::string& outBytes, ulmo::VString& outProblem);
