// Writes ZIP archives byte by byte, so that tests can build the archives a
// well-behaved writer refuses to make: any entry name (NUL included),
// repeated names, a wrong CRC, an entry marked encrypted, a central
// directory that points to the wrong place. Entries are stored, not
// compressed.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace morvane::test_support {

// One entry to write. The name goes out as given, unchecked, so a NUL or a repeated name reaches
// the archive.
struct RawZipEntry {
  std::string name;
  std::string data;
  bool encrypted = false;
  bool wrong_crc = false;
};

// Builds the archive in memory in one pass: local headers with their data go to one string and the
// matching central headers to another, which is appended after the last entry.
class RawZipWriter {
 public:
  static std::string archive(const std::vector<RawZipEntry>& entries,
                             bool broken_central_directory = false) {
    std::string out;
    std::string central;
    for (const RawZipEntry& entry : entries) {
      // Taken before the local header is appended, because the central header must record where
      // that header starts; the first entry gets 0.
      const std::uint32_t offset = static_cast<std::uint32_t>(out.size());
      std::uint32_t crc = static_cast<std::uint32_t>(
          ::crc32(0, reinterpret_cast<const Bytef*>(entry.data.data()),
                  static_cast<uInt>(entry.data.size())));
      // Flipping every bit gives a value that can never equal the real checksum; both headers then
      // carry it.
      if (entry.wrong_crc) crc ^= 0xFFFFFFFFu;
      // Only the flag is set; the data itself stays plain.
      const std::uint16_t flags = entry.encrypted ? 1 : 0;
      const auto size = static_cast<std::uint32_t>(entry.data.size());
      const auto name_length = static_cast<std::uint16_t>(entry.name.size());
      put32(out, 0x04034b50);
      put16(out, 20), put16(out, flags), put16(out, 0), put16(out, 0), put16(out, 0x21);
      // Stored data has equal compressed and uncompressed sizes, so the size goes in twice.
      put32(out, crc), put32(out, size), put32(out, size);
      put16(out, name_length), put16(out, 0);
      out += entry.name;
      out += entry.data;
      put32(central, 0x02014b50);
      put16(central, 20), put16(central, 20), put16(central, flags), put16(central, 0);
      put16(central, 0), put16(central, 0x21);
      put32(central, crc), put32(central, size), put32(central, size);
      put16(central, name_length), put16(central, 0), put16(central, 0);
      put16(central, 0), put16(central, 0), put32(central, 0), put32(central, offset);
      central += entry.name;
    }
    const auto central_offset = static_cast<std::uint32_t>(out.size());
    out += central;
    put32(out, 0x06054b50);
    put16(out, 0), put16(out, 0);
    put16(out, static_cast<std::uint16_t>(entries.size()));
    put16(out, static_cast<std::uint16_t>(entries.size()));
    put32(out, static_cast<std::uint32_t>(central.size()));
    // Shifted by 7, the offset misses the first central header's signature, while the other bytes
    // stay as in a sound archive.
    put32(out, broken_central_directory ? central_offset + 7 : central_offset);
    put16(out, 0);
    return out;
  }

  // The parent folder must exist already; an existing file is replaced.
  static void write(const std::filesystem::path& path, const std::vector<RawZipEntry>& entries,
                    bool broken_central_directory = false) {
    std::ofstream(path, std::ios::binary) << archive(entries, broken_central_directory);
  }

 private:
  // ZIP fields are little-endian, low byte first: 0x4b50 comes out as 50 4B, the letters PK.
  static void put16(std::string& out, std::uint16_t value) {
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>(value >> 8);
  }
  static void put32(std::string& out, std::uint32_t value) {
    put16(out, static_cast<std::uint16_t>(value & 0xFFFF));
    put16(out, static_cast<std::uint16_t>(value >> 16));
  }
};

}  // namespace morvane::test_support
