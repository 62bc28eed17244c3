// Throughput of the two heavy steps of provisioning: the SHA-256 of a
// downloaded archive and the extraction of a runtime archive.
#include <benchmark/benchmark.h>
#include <zip.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <vector>

#include "provisioning/archive_extraction.h"
#include "provisioning/sha256_file.h"
#include "test_support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using morvane::test_support::TempDir;

// A whole number of the 1 MiB blocks that fixtures() writes, so the file comes out at exactly this
// size.
constexpr std::size_t kHashedBytes = 256u * 1024 * 1024;
constexpr int kArchiveFiles = 1024;
// 1024 files of 48 KiB make 48 MiB of content.
constexpr std::size_t kArchiveFileBytes = 48 * 1024;

std::string random_bytes(std::mt19937_64& generator, std::size_t size) {
  std::string bytes(size, '\0');
  // Fills eight bytes per step and cuts the last copy to what is left: a size of 20 takes 8, 8 and
  // 4.
  for (std::size_t i = 0; i < size; i += 8) {
    const std::uint64_t word = generator();
    std::memcpy(bytes.data() + i, &word, std::min<std::size_t>(8, size - i));
  }
  return bytes;
}

// Both files are made on the first call and kept for the whole process. The fixed seed gives the
// same bytes on each run.
const TempDir& fixtures() {
  static const TempDir dir;
  static const bool made = [] {
    std::mt19937_64 generator(7);
    {
      std::ofstream file(dir.path() / "hashed.bin", std::ios::binary);
      for (std::size_t done = 0; done < kHashedBytes; done += 1 << 20) {
        file << random_bytes(generator, 1 << 20);
      }
    }
    int error = 0;
    zip_t* archive = zip_open((dir.path() / "runtime.zip").c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    // libzip borrows these buffers, as the final 0 of zip_source_buffer says, and reads them in
    // zip_close, so they must live until then.
    std::vector<std::string> contents;
    contents.reserve(kArchiveFiles);
    for (int i = 0; i < kArchiveFiles; ++i) {
      contents.push_back(random_bytes(generator, kArchiveFileBytes));
      zip_source_t* source = zip_source_buffer(archive, contents.back().data(), contents.back().size(), 0);
      // The remainder spreads the files over 32 folders, 32 in each.
      const std::string name = "_internal/pkg" + std::to_string(i % 32) + "/file" + std::to_string(i) + ".bin";
      zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8);
    }
    zip_close(archive);
    return true;
  }();
  (void)made;
  return dir;
}

void Sha256Of256MiB(benchmark::State& state) {
  // Fetched before the loop, so making the fixtures is not timed.
  const fs::path file = fixtures().path() / "hashed.bin";
  for (auto _ : state) benchmark::DoNotOptimize(morvane::provisioning::sha256_file(file).ok());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kHashedBytes));
}
BENCHMARK(Sha256Of256MiB)->Unit(benchmark::kMillisecond)->UseRealTime();

void ExtractArchiveOf1024Files(benchmark::State& state) {
  const fs::path archive = fixtures().path() / "runtime.zip";
  for (auto _ : state) {
    // Emptying the output folder is kept off the clock, and each round extracts into a fresh one.
    state.PauseTiming();
    const fs::path out = fixtures().path() / "out";
    fs::remove_all(out);
    fs::create_directory(out);
    state.ResumeTiming();
    if (!morvane::provisioning::extract_zip_archive(archive, out)) state.SkipWithError("extraction failed");
  }
  // Throughput counts the archive's size on disk, not the extracted bytes.
  state.SetBytesProcessed(
      static_cast<std::int64_t>(state.iterations() * fs::file_size(archive)));
}
BENCHMARK(ExtractArchiveOf1024Files)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
