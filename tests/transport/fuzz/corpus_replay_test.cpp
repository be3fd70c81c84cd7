// Replays the fuzz seed corpus through the same entry the fuzzer uses.
#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "tests/transport/fuzz/decode_entry.h"

TEST(MoqFuzzCorpus, SeedsDecodeWithoutFaults) {
    namespace fs = std::filesystem;
    size_t files = 0;
    int decoded = 0;
    for (const auto& entry : fs::directory_iterator(FC_TRANSPORT_FUZZ_CORPUS)) {
        std::ifstream in(entry.path(), std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        decoded += fc_transport_fuzz::decodeMessages(bytes.data(), bytes.size());
        ++files;
    }
    EXPECT_GE(files, 4u);
    EXPECT_GE(decoded, 3);  // the well-formed seeds decode
}
