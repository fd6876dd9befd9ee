// The internal-dialog database's form list built from a resource file of arbitrary bytes (its
// "FOQz" forms and their "CCQz" methods): never a crash nor a record past the list, one record
// a named form at most, names cut to 31 characters, a method id only where it is the form's.
#include "database/application/FormServices.h"
#include "database/application/VQzDatabase_dialqz.h"
#include "platform/emulation/MacResources.h"
#include "resources/VResourceChain.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

ulmo::sLONG LongAt(const std::vector<ulmo::uBYTE>& inList, size_t inOffset)
{
	ulmo::sLONG value = 0;
	std::memcpy(&value, inList.data() + inOffset, sizeof(value));
	return value;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	if (size > (1 << 20))
		return 0;
	char path[] = "/tmp/qz_fuzz_dialog_forms_XXXXXX";
	const int fd = mkstemp(path);
	if (fd < 0)
		return 0;
	const bool written = size == 0 || write(fd, data, size) == ssize_t(size);
	close(fd);
	unsigned char pascal[256] = {};
	pascal[0] = uint8_t(std::strlen(path));
	std::memcpy(pascal + 1, path, pascal[0]);
	const ResFileRefNum file = written ? OpenResFile(pascal) : -1;
	if (file > 0) {
		ulmo::VRefPtr<VResourceChain> chain(new VResourceChain, false);
		chain->AddResFile(file, false);
		const std::vector<ulmo::uBYTE> list = BuildFormListFromResources(*chain);
		if (list.size() < kFormListHeaderSize)
			std::abort();
		const ulmo::sLONG count = LongAt(list, 0);
		if (count < 0 || count > chain->CountResources(ulmo::MakeOsType("FOQz")) || list.size() != kFormListHeaderSize + kFormRecordSize * size_t(count))
			std::abort();
		for (ulmo::sLONG i = 0; i < count; ++i) {
			const size_t record = kFormListHeaderSize + kFormRecordSize * size_t(i);
			if (list[record] == 0 || list[record] > kFormNameLength)
				std::abort();
			const ulmo::sLONG method = LongAt(list, record + 36);
			if (method != 0 && method != LongAt(list, record + 32))
				std::abort();
		}
		chain->RemoveResFile(file);
		CloseResFile(file);
	}
	unlink(path);
	return 0;
}
