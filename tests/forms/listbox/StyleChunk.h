/*
 * Writes the given bytes to a memory handle as the single FRMT chunk of an LBOX FORM, then reopens
 * that handle and advances fGroup to the chunk, ready for a reader.
 */
#pragma once

// One chunk of the older forms' styles in a FORM, opened for reading at its data.

#include "printing/iff/IFFChunkStream.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

struct StyleChunk {
	explicit StyleChunk(const std::vector<uint8_t>& inData)
	{
		IFFContext root, group;
		EXPECT_EQ(IFFOpenHandleRoot(fHandle, 0, true, root), 0);
		EXPECT_EQ(IFFStartGroup(root, kIFF_FORM, IFFSizeUnknown, MakeIFFID("LBOX"), group), 0);
		EXPECT_EQ(IFFPutChunk(group, MakeIFFID("FRMT"), int32_t(inData.size()), inData.data()), 0);
		EXPECT_EQ(IFFEndGroup(group), 0);
		EXPECT_EQ(IFFCloseRoot(root), 0);
		EXPECT_EQ(IFFOpenHandleRoot(fHandle, 0, false, fRoot), 0);
		EXPECT_EQ(IFFNextChunk(fRoot), kIFF_FORM);
		EXPECT_EQ(IFFOpenReadGroup(fRoot, fGroup), 0);
		EXPECT_EQ(IFFNextChunk(fGroup), MakeIFFID("FRMT"));
	}
	~StyleChunk()
	{
		// Undoes the opening in reverse: group, root, then the handle both were opened over.
		IFFCloseReadGroup(fGroup);
		(void)IFFCloseRoot(fRoot);
		DisposeMemHandle(fHandle);
	}
	MemHandle fHandle = NewMemHandle(0);
	IFFContext fRoot, fGroup;
};
