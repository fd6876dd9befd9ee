// A discovery datagram as a peer sends it: it is read only when it has the datagram's size,
// each field stops at its zero or its 32 bytes, and an answer made of what was read keeps its
// texts to 31 bytes without a TAB.
#include "network/client/ServerDiscovery.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* inData, size_t inSize)
{
	VDiscoveryFields fields;
	bool read = ReadDiscoveryDatagram(inData, inSize, fields);
	if (read != (inSize == kDiscoveryDatagramSize))
		std::abort();
	if (!read)
		return 0;
	for (const std::string* text : { &fields.fFirst, &fields.fKind, &fields.fDatabase })
		if (text->size() > kDiscoveryFieldSize || text->find('\0') != std::string::npos)
			std::abort();
	VDiscoveryDatagram answer = MakeDiscoveryAnswer(fields.fFirst, fields.fKind, fields.fDatabase);
	VDiscoveryFields again;
	if (!ReadDiscoveryDatagram(answer.data(), answer.size(), again))
		std::abort();
	for (const std::string* text : { &again.fFirst, &again.fKind, &again.fDatabase })
		if (text->size() >= kDiscoveryFieldSize || text->find('\t') != std::string::npos)
			std::abort();
	if (again.fKind != fields.fKind.substr(0, kDiscoveryFieldSize - 1) && fields.fKind.find('\t') == std::string::npos)
		std::abort();
	return 0;
}
