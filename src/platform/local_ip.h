#pragma once

#include <string>

namespace nobaru::platform {

// The first non-loopback IPv4 address of an interface that is up; "127.0.0.1" when none.
std::string LocalIP();

}  // namespace nobaru::platform
