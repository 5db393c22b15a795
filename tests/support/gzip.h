/*
 * Compresses the whole text with one deflate call into a buffer sized beforehand, and throws when
 * zlib does not finish.
 */
#pragma once
// Text compressed as gzip writes it (logrotate's compress), for rotated journals in tests.

#include <zlib.h>

#include <stdexcept>
#include <string>
#include <string_view>

namespace talvo::testing {

inline std::string gzipped(std::string_view text) {
  z_stream stream{};
  // Adding 16 to the 15 window bits makes zlib write a gzip header and trailer.
  if (deflateInit2(&stream, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw std::runtime_error("deflateInit2 failed");
  // The bound covers the worst case, so one Z_FINISH call can complete the stream.
  std::string out(deflateBound(&stream, uLong(text.size())), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  stream.avail_in = uInt(text.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = uInt(out.size());
  const int result = deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  if (result != Z_STREAM_END) throw std::runtime_error("deflate failed");
  return out;
}

}  // namespace talvo::testing
