#pragma once
// One fuzz input through the stream reader's message decoding: the first
// byte picks the version, the second how many bytes each stream read
// delivers; the rest is a control stream of IETF messages.
#include <cstddef>
#include <cstdint>

namespace fc_transport_fuzz {
// Returns how many messages decoded (for the replay test's sanity checks).
int decodeMessages(const uint8_t* data, size_t size);
}
