// The host's IPv4 addresses, for the IM probes and the clients' "is there a
// network" check.
#pragma once

#include <string>
#include <vector>

// Addresses of the interfaces that are up: non-loopback first, in interface
// order, then loopback, so a machine with only loopback still has one. The
// list is rebuilt at most about once a second.
std::vector<std::string> LocalIPv4Addresses();
