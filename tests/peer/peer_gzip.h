// gzip of reply bodies the peer is scripted to compress.
#pragma once

#include <string>

// One gzip member (header 1F 8B 08 00, modification time 0, no extra flags,
// OS 3) of input, as the service writes it. Empty output on failure.
std::string PeerGzip(const std::string& input);
