/*
 * Compresses the whole input with a single deflate call into a buffer sized beforehand, then trims
 * it.
 */
#include "peer_gzip.h"

#include <zlib.h>

std::string PeerGzip(const std::string& input) {
  z_stream zs{};
  // windowBits 15 + 16: zlib writes the gzip header and trailer itself.
  if (deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) return "";
  // The worst-case size for this stream, so one Z_FINISH call has room to end it.
  std::string out(deflateBound(&zs, input.size()), '\0');
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
  zs.avail_in = static_cast<uInt>(input.size());
  zs.next_out = reinterpret_cast<Bytef*>(&out[0]);
  zs.avail_out = static_cast<uInt>(out.size());
  int r = deflate(&zs, Z_FINISH);
  size_t produced = zs.total_out;
  // Comes before the result check so that the failure return also frees zlib's state.
  deflateEnd(&zs);
  if (r != Z_STREAM_END) return "";
  out.resize(produced);
  return out;
}
