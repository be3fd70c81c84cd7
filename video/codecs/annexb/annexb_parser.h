#pragma once
// The per-camera parser of a phone's H.264 or HEVC Annex-B stream: splits the
// received bytes into NAL units, keeps the current parameter sets, builds the
// video format from them and hands every coded picture to its client.
//
// Threading: ingest, the resets and setCodec are serialized by the owner (its
// receive queue); the byte buffer is guarded by bufferLock_ alone.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "platform/dispatch/clock.h"
#include "video/codecs/annexb/annexb_parser_client.h"
#include "video/codecs/annexb/parameter_sets.h"
#include "video/codecs/annexb/start_code_scan.h"

namespace video {

class AnnexBParser {
public:
    enum class Codec { h264, hevc };

    struct NalUnit {
        std::uint8_t type;
        std::vector<std::uint8_t> data;  // header byte(s) first, no start code
    };

    static constexpr std::size_t initialBufferCapacity = 262'144;
    static constexpr std::size_t compactionThreshold = 4096;
    static constexpr std::size_t hardCapBytes = 4'194'304;

    // `client` must outlive the parser.
    explicit AnnexBParser(annexb::AnnexBParserClient& client);
    AnnexBParser(const AnnexBParser&) = delete;
    AnnexBParser& operator=(const AnnexBParser&) = delete;

    // The owner's camera id, for diagnostics (set right after creation).
    void setDiagOwnerID(std::string id) { diagOwnerID_ = std::move(id); }
    const std::string& diagOwnerID() const { return diagOwnerID_; }

    Codec codec() const { return codec_; }
    void setCodec(Codec codec);

    // A received chunk. Frame-wise owners pass whole access units
    // (`isCompleteAccessUnit`); byte-stream owners pass false, and the last
    // NAL unit is then held back until the next start code proves it complete.
    void ingest(std::span<const std::uint8_t> chunk, bool isCompleteAccessUnit);

    void reset();
    void softReset();
    void resetForReconnect();

    const std::optional<annexb::VideoFormatDescription>& formatDescription() const {
        return formatDescription_;
    }
    const std::optional<std::vector<std::uint8_t>>& spsData() const { return spsData_; }
    const std::optional<std::vector<std::uint8_t>>& ppsData() const { return ppsData_; }
    const std::optional<std::vector<std::uint8_t>>& vpsData() const { return vpsData_; }

    // Set by the frame path when a keyframe starts the timeline.
    bool hasReceivedKeyframe() const { return hasReceivedKeyframe_.load(); }
    void setHasReceivedKeyframe(bool received) { hasReceivedKeyframe_.store(received); }

    // Bytes held and not yet consumed (for tests and health lines).
    std::size_t bufferedBytes() const;

private:
    enum class ParameterSet { vps, sps, pps };

    // A diagnostic line written at most once per interval, counting the rest.
    struct LineThrottle {
        std::optional<platform::dispatch::TimePoint> last;
        int suppressed = 0;
        void maybeWrite(const std::string& line, platform::dispatch::Duration interval);
    };

    std::vector<NalUnit> splitNALUnits(bool isCompleteAccessUnit);  // bufferLock_ held
    void handleH264NAL(NalUnit& nal);
    void handleHEVCNAL(NalUnit& nal);
    void storeParameterSet(ParameterSet which, std::vector<std::uint8_t> nal);
    void buildH264FormatDescription();
    void buildHEVCFormatDescription();
    void formatBuilt(annexb::VideoFormatDescription format, const char* readyText);
    void clearParameterSets();
    void clearBuffer();
    void resetCommon(annexb::ParserResetKind kind);
    std::string owner8() const;

    annexb::AnnexBParserClient& client_;
    Codec codec_ = Codec::hevc;
    std::string diagOwnerID_;

    mutable std::mutex bufferLock_;  // guards buffer_, bufferOffset_, startCodes_
    std::vector<std::uint8_t> buffer_;
    std::size_t bufferOffset_ = 0;
    std::vector<annexb::StartCode> startCodes_;  // scratch of one split

    std::optional<std::vector<std::uint8_t>> spsData_;
    std::optional<std::vector<std::uint8_t>> ppsData_;
    std::optional<std::vector<std::uint8_t>> vpsData_;
    std::optional<annexb::VideoFormatDescription> formatDescription_;
    // The H.264 sets that last failed to make a format, so the failure is
    // logged once and not before every keyframe.
    std::vector<std::uint8_t> lastFailedH264Sets_;
    std::atomic<bool> hasReceivedKeyframe_{false};

    // HEVC NAL counts since the last dispatch line.
    int rbugVPSCount_ = 0, rbugSPSCount_ = 0, rbugPPSCount_ = 0;
    int rbugIDRCount_ = 0, rbugPFrameCount_ = 0, rbugSkippedDefault_ = 0;
    std::optional<platform::dispatch::TimePoint> rbugLastDispatchLog_;
    std::set<std::uint8_t> rbugSeenNalTypes_;

    LineThrottle ingestLine_;
    LineThrottle zombieLine_;
};

}  // namespace video
