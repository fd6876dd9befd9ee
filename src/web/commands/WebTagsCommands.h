#pragma once

// The 'ISO ' translation tables of the legacy web conversions: id 0 a Mac Roman byte to its
// ISO-8859-1 byte, id 1 back; read once from share/iso_tables.txt and kept.

#include <cstdint>

// 256 bytes, or null for another id or when the file cannot be read.
const uint8_t* GetISOTranslationTable(int16_t inID);
