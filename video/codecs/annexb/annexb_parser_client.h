#pragma once
// What the Annex-B parser hands on: coded pictures to the display fan-out and
// decoder, format and reset events to the decoder and the display layers, and
// counts to the pipeline statistics. The owner that wires a parser into the
// pipeline implements it; every method but enqueueFrame has a no-op default.
#include <cstddef>
#include <cstdint>
#include <span>

namespace video::annexb {

struct VideoFormatDescription;

enum class ParserResetKind { reset, softReset, resetForReconnect, codecChange };

class AnnexBParserClient {
public:
    virtual ~AnnexBParserClient() = default;

    // One coded picture: the NAL unit from its header byte, no start code.
    virtual void enqueueFrame(std::span<const std::uint8_t> nal, bool isKeyframe) = 0;
    // A format was built from the stored parameter sets: create the decoder
    // when a consumer wants decoded frames.
    virtual void formatReady(const VideoFormatDescription&) {}
    // The decoder is no longer valid for the stream (parameter sets changed,
    // reset, codec change).
    virtual void tearDownDecoder() {}
    // Flush every display layer and set its control timebase to zero;
    // `removeImage` also clears the picture on screen.
    virtual void flushDisplayLayers(bool /*removeImage*/) {}
    // The parser went back to an earlier state: clear the frame-path state
    // that the reset covers.
    virtual void parserDidReset(ParserResetKind) {}
    virtual std::size_t displayLayerCount() const { return 0; }

    // Pipeline statistics.
    virtual void recordIngest(std::size_t /*bytes*/) {}
    virtual void recordParameterSetChange() {}
};

}  // namespace video::annexb
