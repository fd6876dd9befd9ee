// The two internal records of a resource store (the deletion log and the open history) read
// from arbitrary bytes: never a crash nor an over-read, whole entries only, and never more
// entries than the store keeps.
#include "resources/CPseudoResDBQz.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	if (size == 0 || size > (1 << 20))
		return 0;
	// The first byte gives the order flag of field 4, so one corpus serves both records.
	const bool native = (data[0] & 1) != 0;
	std::vector<ulmo::uBYTE> bytes(data + 1, data + size);
	std::deque<std::array<ulmo::uLONG, 3>> log;
	ulmo::sLONG8 oldest = -1;
	bool read = CPseudoResDBQz::DecodeDeletionLog(bytes, native, 7, log, oldest);
	if (read != (bytes.size() % 12 == 0) || log.size() > kMaxDeletionLogEntries || (read && log.size() != std::min<size_t>(bytes.size() / 12, kMaxDeletionLogEntries)))
		std::abort();
	std::vector<ulmo::sLONG8> history;
	read = CPseudoResDBQz::DecodeOpenHistory(bytes, native, history);
	if (read != (bytes.size() % 8 == 0) || history.size() > kMaxOpenHistoryEntries)
		std::abort();
	return 0;
}
