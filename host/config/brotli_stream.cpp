#include "config/brotli_stream.h"

#include <brotli/decode.h>

#include <cstddef>
#include <cstdlib>
#include <functional>
#include <memory>

namespace morvane::config {

namespace {

// The decoder's working memory, kept by each thread from one stream to the
// next. A decoder frees all it took before it goes, so the arena starts
// over with each stream; once it has held the largest stream's demand, it
// takes nothing more from the allocator and hands nothing back to it.
class DecoderArena {
 public:
  static void* allocate(void* arena, std::size_t size) {
    return static_cast<DecoderArena*>(arena)->take(size);
  }

  static void release(void* arena, void* address) {
    if (address) static_cast<DecoderArena*>(arena)->give_back(address);
  }

  // Once the decoder of the last stream is gone.
  void start_over() {
    if (demand_ > capacity_) {
      block_ = std::make_unique_for_overwrite<std::byte[]>(demand_);
      capacity_ = demand_;
    }
    used_ = 0;
    demand_ = 0;
  }

 private:
  static constexpr std::size_t kAlignment = alignof(std::max_align_t);

  void* take(std::size_t size) {
    size = (size + kAlignment - 1) / kAlignment * kAlignment;
    demand_ += size;
    if (capacity_ - used_ < size) return std::malloc(size);  // until the block is grown
    void* address = block_.get() + used_;
    used_ += size;
    return address;
  }

  void give_back(void* address) {
    const std::byte* at = static_cast<const std::byte*>(address);
    const bool in_block = std::greater_equal<>()(at, block_.get()) &&
                          std::less<>()(at, block_.get() + capacity_);
    if (!in_block) std::free(address);
  }

  std::unique_ptr<std::byte[]> block_;
  std::size_t capacity_ = 0;
  std::size_t used_ = 0;
  std::size_t demand_ = 0;  // by the current stream, freed or not
};

}  // namespace

std::optional<shell::Bytes> decode_brotli(std::span<const std::uint8_t> stream, std::size_t size) {
  thread_local DecoderArena arena;
  BrotliDecoderState* decoder =
      BrotliDecoderCreateInstance(&DecoderArena::allocate, &DecoderArena::release, &arena);
  if (!decoder) return std::nullopt;
  shell::Bytes out = shell::Bytes::uninitialized(size);
  std::size_t available_in = stream.size();
  const std::uint8_t* next_in = stream.data();
  std::size_t available_out = size;
  auto* next_out = reinterpret_cast<std::uint8_t*>(out.data());
  const BrotliDecoderResult result = BrotliDecoderDecompressStream(
      decoder, &available_in, &next_in, &available_out, &next_out, nullptr);
  BrotliDecoderDestroyInstance(decoder);
  arena.start_over();
  // More output than `size` leaves the decoder asking for room; less, or
  // bytes after the stream's end, leave something unused.
  if (result != BROTLI_DECODER_RESULT_SUCCESS || available_in != 0 || available_out != 0) {
    return std::nullopt;
  }
  return out;
}

}  // namespace morvane::config
