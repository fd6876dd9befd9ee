// qzapp iff dump FILE: the chunks of an IFF file, one line each (depth, ID, data size and, for a
// group, its type), after a line giving the file's byte order; a damaged file ends with the
// status of the read that failed.

#include "QzAppBuild.h"

#include "printing/iff/IFFChunkStream.h"

#include "platform/base/VFile.h"
#include "platform/base/VFileDesc.h"
#include "platform/base/VRefCountable.h"
#include "platform/base/VString.h"

#include <cstdio>
#include <string>

using namespace ulmo;

namespace {

std::string CodeText(int32_t inID)
{
	std::string code;
	for (int shift = 24; shift >= 0; shift -= 8) {
		const char c = char(uint32_t(inID) >> shift);
		code.push_back(c >= 0x20 && c < 0x7F ? c : '?');
	}
	return code;
}

// The chunks of a group, and those of the groups inside it; 0 at the group's end.
int32_t DumpGroup(IFFContext& ioContext, int inDepth)
{
	for (;;) {
		const int32_t id = IFFNextChunk(ioContext);
		if (id == kIFFEndOfContext)
			return 0;
		if (id < 0)
			return id;
		// The byte order is the top chunk's.
		if (!ioContext.fParent)
			std::printf("order\t%s\n", ioContext.fSwap ? "big-endian" : "little-endian");
		const bool group = id == kIFF_FORM || id == kIFF_LIST || id == kIFF_CAT || id == kIFF_PROP;
		std::printf("%d\t%s\t%d%s%s\n", inDepth, CodeText(id).c_str(), int(ioContext.fChunkSize), group ? "\t" : "", group ? CodeText(ioContext.fGroupType).c_str() : "");
		if (group) {
			IFFContext child;
			int32_t err = IFFOpenReadGroup(ioContext, child);
			if (err == 0)
				err = DumpGroup(child, inDepth + 1);
			IFFCloseReadGroup(child);
			if (err != 0)
				return err;
		}
	}
}

} // namespace

int CommandIffDump(const std::vector<std::string>& inArgs)
{
	if (inArgs.size() != 1) {
		std::fputs("usage: qzapp iff dump FILE\n", stderr);
		return 2;
	}
	VRefPtr<VFile> file(new VFile(VString(inArgs[0].c_str())), false);
	VFileDesc* desc = nullptr;
	if (!file->Exists() || file->Open(FA_READ, &desc) != VE_OK)
		return qzapp::Fail("cannot open " + inArgs[0]);
	IFFFileRef* stream = nullptr;
	if (IFFOpenFileStream(desc, stream) != 0)
		return qzapp::Fail("cannot read " + inArgs[0]);
	IFFContext root;
	int32_t err = IFFOpenRead(stream, nullptr, root);
	if (err == 0)
		err = DumpGroup(root, 0);
	(void)IFFCloseStream(stream);
	if (err != 0) {
		std::printf("error\t%d\n", int(err));
		return 1;
	}
	return 0;
}
