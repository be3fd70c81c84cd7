// libFuzzer entry: the stream reader's message decoding.
#include "tests/transport/fuzz/decode_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fc_transport_fuzz::decodeMessages(data, size);
    return 0;
}
