// qzapp legacy-dump FILE: a legacy data file's tables and records as JSON lines: one line per
// table (slots, last sequence number), one per record (its data in hexadecimal) and one per
// record refused (the reader's error number).

#include "QzAppBuild.h"

#include "database/legacy/LegacyQzData.h"
#include "database/legacy/LegacyQzDataReader.h"

#include <cstdio>

using namespace ulmo;

int CommandLegacyDump(const std::vector<std::string>& inArgs)
{
	if (inArgs.size() != 1) {
		std::fputs("usage: qzapp legacy-dump FILE\n", stderr);
		return 2;
	}
	LegacyQzData data(inArgs[0]);
	VError err = data.Open(true);
	if (err != VE_OK && data.CountSegments() == 0) {
		std::fprintf(stderr, "qzapp: %s: not a readable legacy data file (%d)\n", inArgs[0].c_str(), int(NATIVE_ERRCODE_FROM_VERROR(err)));
		return 1;
	}
	LegacyQzDataReader reader(data);
	if (reader.OpenSegmentReaders() != VE_OK)
		return 1;
	for (sLONG table = 1; table <= data.CountTables(); ++table) {
		std::printf("{\"table\":%d,\"slots\":%d,\"sequence\":%d}\n", int(table), int(data.GetSlotCount(table)), int(data.GetLastSequenceNumber(table)));
		if (VError indexErr = reader.LoadBlockIndex(table); indexErr != VE_OK) {
			std::printf("{\"table\":%d,\"error\":%d}\n", int(table), int(NATIVE_ERRCODE_FROM_VERROR(indexErr)));
			continue;
		}
		for (sLONG slot = 0; slot < data.GetSlotCount(table); ++slot) {
			std::vector<uint8_t> bytes;
			bool present = false, swapped = false;
			VError recordErr = reader.ReadRecordBlock(table, slot, nullptr, bytes, present, swapped);
			if (recordErr != VE_OK) {
				std::printf("{\"table\":%d,\"record\":%d,\"error\":%d}\n", int(table), int(slot + 1), int(NATIVE_ERRCODE_FROM_VERROR(recordErr)));
				continue;
			}
			if (!present)
				continue;
			std::string hex;
			for (uint8_t byte : bytes) {
				char two[3];
				std::snprintf(two, sizeof two, "%02x", byte);
				hex += two;
			}
			std::printf("{\"table\":%d,\"record\":%d,\"data\":\"%s\"}\n", int(table), int(slot + 1), hex.c_str());
		}
	}
	return 0;
}
