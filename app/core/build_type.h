// The build type of the program, fixed when it is compiled (CMake
// VORDA_ENVIRONMENT_TYPE): 1 test, 2 alpha, 3 production, 4 second test,
// 5 internal. It chooses HTTPS, the product configuration and the version
// text; every type's built-in server host is the loopback address.
#pragma once

extern const int EnvironmentType;

inline constexpr char kBuiltInServerHost[] = "127.0.0.1";
inline constexpr int kBuiltInServerPort = 443;
