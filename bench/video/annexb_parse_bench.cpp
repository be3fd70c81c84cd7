// Annex-B parsing throughput: the start-code scan alone, and the parser fed a
// 6 Mbit/s-like stream as whole access units and as a byte stream in 1400-byte
// pieces (the WebSocket and wired paths).
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "video/codecs/annexb/annexb_parser.h"

namespace {

class NullClient : public video::annexb::AnnexBParserClient {
public:
    void enqueueFrame(std::span<const std::uint8_t> nal, bool) override { bytes += nal.size(); }
    std::size_t bytes = 0;
};

// 30 H.264 access units (slice payloads random, escaped like a real stream).
std::vector<std::vector<std::uint8_t>> accessUnits() {
    std::mt19937 random(3);
    std::vector<std::vector<std::uint8_t>> units;
    for (int i = 0; i < 30; ++i) {
        std::vector<std::uint8_t> au = {0, 0, 0, 1, static_cast<std::uint8_t>(i == 0 ? 0x65 : 0x41)};
        const std::size_t size = i == 0 ? 125'000 : 21'500;
        int zeros = 0;
        while (au.size() < size) {
            std::uint8_t b = static_cast<std::uint8_t>(random());
            if (zeros >= 2 && b <= 3) au.push_back(3), zeros = 0;
            zeros = b == 0 ? zeros + 1 : 0;
            au.push_back(b);
        }
        units.push_back(std::move(au));
    }
    return units;
}

std::size_t totalBytes(const std::vector<std::vector<std::uint8_t>>& units) {
    std::size_t n = 0;
    for (const auto& u : units) n += u.size();
    return n;
}

void BM_StartCodeScan(benchmark::State& state) {
    const auto units = accessUnits();
    std::vector<std::uint8_t> stream;
    for (const auto& u : units) stream.insert(stream.end(), u.begin(), u.end());
    std::vector<video::annexb::StartCode> codes;
    for (auto _ : state) {
        codes.clear();
        video::annexb::findStartCodes(stream, 0, codes);
        benchmark::DoNotOptimize(codes.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * stream.size()));
}
BENCHMARK(BM_StartCodeScan);

void BM_ParseAccessUnits(benchmark::State& state) {
    const auto units = accessUnits();
    NullClient client;
    video::AnnexBParser parser(client);
    parser.setCodec(video::AnnexBParser::Codec::h264);
    for (auto _ : state) {
        for (const auto& u : units) parser.ingest(u, true);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * totalBytes(units)));
}
BENCHMARK(BM_ParseAccessUnits)->Unit(benchmark::kMillisecond);

void BM_ParseByteStream(benchmark::State& state) {
    const auto units = accessUnits();
    std::vector<std::uint8_t> stream;
    for (const auto& u : units) stream.insert(stream.end(), u.begin(), u.end());
    NullClient client;
    video::AnnexBParser parser(client);
    parser.setCodec(video::AnnexBParser::Codec::h264);
    const std::size_t piece = static_cast<std::size_t>(state.range(0));
    for (auto _ : state) {
        for (std::size_t at = 0; at < stream.size(); at += piece) {
            parser.ingest({stream.data() + at, std::min(piece, stream.size() - at)}, false);
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * stream.size()));
}
BENCHMARK(BM_ParseByteStream)->Arg(1400)->Arg(65536)->Unit(benchmark::kMillisecond);

}  // namespace
