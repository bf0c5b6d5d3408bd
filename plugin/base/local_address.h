// The host's IPv4 and IPv6 addresses, for the IM probes and the clients'
// "is there a network" check.
#pragma once

#include <string>
#include <vector>

// Addresses of the interfaces that are up: non-loopback first, in interface
// order, then loopback, so a machine with only loopback still has one. The
// list is rebuilt at most about once a second.
std::vector<std::string> LocalIPv4Addresses();
// The IPv6 addresses of the interfaces that are up, in the same order and
// from the same cached reading, each as eight groups of four lower-case hex
// digits joined by ":" without shortening. Link-local addresses are left
// out: they cannot be bound without their interface.
std::vector<std::string> LocalIPv6Addresses();
