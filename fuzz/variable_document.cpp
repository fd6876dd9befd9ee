// A variable document from untrusted bytes: its records are read until the end record or the
// first failure, never past the file nor beyond the transfer limit; each value read is written
// again and reads back to the same record.
#include "language/commands/VariableTransfer.h"
#include "platform/base/VErrorContext.h"
#include "platform/base/VFile.h"
#include "platform/base/VFileDesc.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

using namespace ulmo;

namespace {

VFileDesc* OpenFile(const std::string& inPath, FileAccess inAccess, FileOpenOptions inOptions)
{
	VRefPtr<VFile> file = VRefPtr<VFile>::Make(VFilePath(VString(inPath.c_str())));
	VFileDesc* desc = nullptr;
	if (file->Open(inAccess, &desc, inOptions) != VE_OK) {
		delete desc;
		return nullptr;
	}
	return desc;
}

// The value's record written to a file and read back: the same record.
void CheckRecordRoundTrip(const std::string& inPath, const LanguageValue& inValue)
{
	std::vector<uint8_t> record;
	if (!EncodeVariableRecord(inValue, record))
		std::abort();
	VFileDesc* out = OpenFile(inPath, FA_READ_WRITE, FO_CreateIfNotFound | FO_Overwrite);
	if (!out)
		std::abort();
	if (WriteVariableRecord(*out, inValue) != VE_OK || out->SetPos(0) != VE_OK)
		std::abort();
	LanguageValue back;
	if (ReadVariableRecord(*out, back) != VE_OK || out->GetPos() != out->GetSize())
		std::abort();
	std::vector<uint8_t> again;
	if (!EncodeVariableRecord(back, again) || again != record)
		std::abort();
	ClearLanguageValue(back);
	delete out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* inData, size_t inSize)
{
	static const std::string path = "/tmp/qz-fuzz-vardoc-" + std::to_string(getpid());
	static const std::string copy = path + ".copy";
	{
		std::ofstream out(path, std::ios::binary | std::ios::trunc);
		out.write(reinterpret_cast<const char*>(inData), std::streamsize(inSize));
	}
	StErrorContextInstaller errors(false, true);
	VFileDesc* in = OpenFile(path, FA_READ, FO_Default);
	if (!in)
		std::abort();
	for (;;) {
		LanguageValue cell;
		const sLONG8 before = in->GetPos();
		const VError error = ReadVariableRecord(*in, cell);
		if (in->GetPos() > in->GetSize() || in->GetPos() < before)
			std::abort();
		if (error != VE_OK) {
			if (cell.fKind != lkUndefined)
				std::abort();
			break;
		}
		if (cell.fKind == lkUndefined)
			break;
		CheckRecordRoundTrip(copy, cell);
		ClearLanguageValue(cell);
	}
	delete in;
	std::remove(path.c_str());
	std::remove(copy.c_str());
	return 0;
}
