/*
 * Decompresses a whole Brotli stream into a string, growing the output until the decoder reports
 * the end. Anything but one complete stream that uses up the input is an error, and partial output
 * is then dropped.
 */
#include "platform/assets/brotli.hpp"

#include <brotli/decode.h>

#include <memory>

namespace celdor::platform {

std::expected<std::string, std::string> brotli_decompress(std::span<const unsigned char> compressed) {
  std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> decoder(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
  if (!decoder) return std::unexpected("brotli: out of memory");

  std::string out;
  std::size_t available_in = compressed.size();
  const uint8_t* next_in = compressed.data();
  for (;;) {
    std::size_t offset = out.size();
    // Room for each round: 1000 compressed bytes get 4096, 2000 get 8000. Resizing may move the
    // string, so the output pointer is taken afresh afterwards.
    out.resize(offset + std::max<std::size_t>(4096, compressed.size() * 4));
    std::size_t available_out = out.size() - offset;
    uint8_t* next_out = reinterpret_cast<uint8_t*>(out.data()) + offset;
    const BrotliDecoderResult result =
        BrotliDecoderDecompressStream(decoder.get(), &available_in, &next_in, &available_out, &next_out, nullptr);
    // Cuts off the unused tail, so the next round appends directly after the decoded bytes.
    out.resize(out.size() - available_out);
    switch (result) {
      case BROTLI_DECODER_RESULT_SUCCESS:
        if (available_in != 0) return std::unexpected("brotli: trailing data");
        return out;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT: continue;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT: return std::unexpected("brotli: truncated stream");
      case BROTLI_DECODER_RESULT_ERROR:
        return std::unexpected(std::string("brotli: ") +
                               BrotliDecoderErrorString(BrotliDecoderGetErrorCode(decoder.get())));
    }
  }
}

}  // namespace celdor::platform
