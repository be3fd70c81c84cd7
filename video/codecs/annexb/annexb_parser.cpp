#include "video/codecs/annexb/annexb_parser.h"

#include <algorithm>
#include <chrono>

#include "core/services/log.h"
#include "features/diagnostics/telemetry_plane.h"
#include "platform/diagnostics/system_log.h"

namespace video {
namespace {

using annexb::ParserResetKind;
using features::TelemetryPlane;
using namespace std::chrono_literals;

constexpr std::string_view kParseStage = " PARSE │ ";

void parseLog(const std::string& message, Log::Level level) {
    Log::write(Log::video, std::string(kParseStage) + message, level);
}

const char* codecName(AnnexBParser::Codec codec) {
    return codec == AnnexBParser::Codec::h264 ? "h264" : "hevc";
}

}  // namespace

void AnnexBParser::LineThrottle::maybeWrite(const std::string& line,
                                            platform::dispatch::Duration interval) {
    const auto now = platform::dispatch::now();
    if (last && now - *last < interval) {
        ++suppressed;
        return;
    }
    last = now;
    std::string text = line;
    if (suppressed > 0) text += " (suppressed " + std::to_string(suppressed) + " since last)";
    suppressed = 0;
    Log::write(Log::video, text, Log::Level::info);
}

AnnexBParser::AnnexBParser(annexb::AnnexBParserClient& client) : client_(client) {
    buffer_.reserve(initialBufferCapacity);
}

std::string AnnexBParser::owner8() const { return diagOwnerID_.substr(0, 8); }

std::size_t AnnexBParser::bufferedBytes() const {
    std::lock_guard lock(bufferLock_);
    return buffer_.size() - bufferOffset_;
}

void AnnexBParser::setCodec(Codec codec) {
    if (codec == codec_) return;
    platform::systemlog::send(platform::systemlog::Type::defaultType, "com.feltcast.fx",
                              "VideoPipeline", std::string("Codec set to ") + codecName(codec));
    TelemetryPlane::shared().event(TelemetryPlane::Plane::decoder, "codec_set", std::nullopt,
                                   TelemetryPlane::Severity::info, {{"codec", codecName(codec)}});
    codec_ = codec;
    clearParameterSets();
    client_.tearDownDecoder();
    hasReceivedKeyframe_ = false;
    client_.parserDidReset(ParserResetKind::codecChange);
}

void AnnexBParser::ingest(std::span<const std::uint8_t> chunk, bool isCompleteAccessUnit) {
    client_.recordIngest(chunk.size());
    ingestLine_.maybeWrite("[DIAG/parser] ingest owner=" + owner8() +
                               "... bytes=" + std::to_string(chunk.size()) +
                               " dlCount=" + std::to_string(client_.displayLayerCount()),
                           30s);
    const Codec codec = codec_;

    std::vector<NalUnit> nals;
    {
        std::unique_lock lock(bufferLock_);
        // Checked before appending, so an oversized chunk never drives an
        // allocation: it is dropped together with the buffer.
        const std::size_t wouldHold = buffer_.size() + chunk.size();
        if (wouldHold > hardCapBytes) {
            lock.unlock();
            parseLog("⚠️ Buffer exceeded 4 MB (" + std::to_string(wouldHold) +
                         " bytes) — runaway accumulation detected, calling softReset()",
                     Log::Level::warning);
            softReset();
            return;
        }
        buffer_.insert(buffer_.end(), chunk.begin(), chunk.end());
        nals = splitNALUnits(isCompleteAccessUnit);
    }
    for (NalUnit& nal : nals) {
        if (codec == Codec::hevc) {
            handleHEVCNAL(nal);
        } else {
            handleH264NAL(nal);
        }
    }
}

std::vector<AnnexBParser::NalUnit> AnnexBParser::splitNALUnits(bool isCompleteAccessUnit) {
    startCodes_.clear();
    annexb::findStartCodes(buffer_, bufferOffset_, startCodes_);
    const std::size_t n = buffer_.size();
    const std::size_t k = startCodes_.size();
    const std::size_t emitted = isCompleteAccessUnit ? k : (k > 0 ? k - 1 : 0);
    const bool hevc = codec_ == Codec::hevc;

    std::vector<NalUnit> nals;
    nals.reserve(emitted);
    for (std::size_t j = 0; j < emitted; ++j) {
        const std::size_t start = startCodes_[j].position + startCodes_[j].length;
        const std::size_t end = j + 1 < k ? startCodes_[j + 1].position : n;
        // Fewer than two bytes cannot hold a NAL unit worth handing on (an
        // HEVC header alone takes two).
        if (end < start + 2) continue;
        const std::uint8_t header = buffer_[start];
        const std::uint8_t type = hevc ? (header >> 1) & 0x3F : header & 0x1F;
        nals.push_back({type, {buffer_.begin() + static_cast<std::ptrdiff_t>(start),
                               buffer_.begin() + static_cast<std::ptrdiff_t>(end)}});
    }

    if (isCompleteAccessUnit) {
        bufferOffset_ = n;
    } else if (k > 0) {
        bufferOffset_ = startCodes_.back().position;
    }
    if (bufferOffset_ > compactionThreshold ||
        (!buffer_.empty() && bufferOffset_ >= 1 && bufferOffset_ > n / 2)) {
        std::vector<std::uint8_t> rest;
        rest.reserve(std::max(initialBufferCapacity, n - bufferOffset_));
        rest.assign(buffer_.begin() + static_cast<std::ptrdiff_t>(bufferOffset_), buffer_.end());
        buffer_.swap(rest);
        bufferOffset_ = 0;
    }
    return nals;
}

void AnnexBParser::handleH264NAL(NalUnit& nal) {
    switch (nal.type) {
        case 1:
            client_.enqueueFrame(nal.data, false);
            break;
        case 5:
            client_.enqueueFrame(nal.data, true);
            break;
        case 7:
            storeParameterSet(ParameterSet::sps, std::move(nal.data));
            buildH264FormatDescription();
            break;
        case 8:
            storeParameterSet(ParameterSet::pps, std::move(nal.data));
            buildH264FormatDescription();
            break;
        default:
            break;  // SEI, delimiters, filler: not needed to show the picture
    }
}

void AnnexBParser::handleHEVCNAL(NalUnit& nal) {
    const std::uint8_t type = nal.type;
    rbugSeenNalTypes_.insert(type);
    if (type == 32) {
        ++rbugVPSCount_;
    } else if (type == 34) {
        ++rbugPPSCount_;
    } else if (type == 33) {
        ++rbugSPSCount_;
    } else if (type >= 16 && type <= 23) {
        ++rbugIDRCount_;
    } else if (type <= 9) {
        ++rbugPFrameCount_;
    } else {
        ++rbugSkippedDefault_;
    }

    const auto now = platform::dispatch::now();
    if (!rbugLastDispatchLog_) rbugLastDispatchLog_ = now;
    if (now - *rbugLastDispatchLog_ > 10s) {
        std::string types;
        for (std::uint8_t seen : rbugSeenNalTypes_) {
            if (!types.empty()) types += ",";
            types += std::to_string(seen);
        }
        const auto elapsedMs =
            std::chrono::duration_cast<std::chrono::milliseconds>(now - *rbugLastDispatchLog_);
        Log::write(Log::video,
                   "[RBUG/dispatch] owner=" + owner8() + "... vps=" + std::to_string(rbugVPSCount_) +
                       " sps=" + std::to_string(rbugSPSCount_) +
                       " pps=" + std::to_string(rbugPPSCount_) +
                       " IDR=" + std::to_string(rbugIDRCount_) +
                       " P=" + std::to_string(rbugPFrameCount_) +
                       " skipped=" + std::to_string(rbugSkippedDefault_) + " seenNals=[" + types +
                       "] elapsedMs=" + std::to_string(elapsedMs.count()),
                   Log::Level::info);
        rbugVPSCount_ = rbugSPSCount_ = rbugPPSCount_ = 0;
        rbugIDRCount_ = rbugPFrameCount_ = rbugSkippedDefault_ = 0;
        rbugSeenNalTypes_.clear();
        rbugLastDispatchLog_ = now;
    }

    if (type == 32 || type == 33 || type == 34) {
        storeParameterSet(type == 32   ? ParameterSet::vps
                          : type == 33 ? ParameterSet::sps
                                       : ParameterSet::pps,
                          std::move(nal.data));
        buildHEVCFormatDescription();
    } else if (type >= 16 && type <= 23) {
        client_.enqueueFrame(nal.data, true);
    } else if (type <= 9) {
        client_.enqueueFrame(nal.data, false);
    }
}

void AnnexBParser::storeParameterSet(ParameterSet which, std::vector<std::uint8_t> nal) {
    auto& stored = which == ParameterSet::vps ? vpsData_
                   : which == ParameterSet::sps ? spsData_
                                                : ppsData_;
    if (stored && *stored != nal) {
        const bool hevc = codec_ == Codec::hevc;
        const char* name = which == ParameterSet::vps ? "VPS"
                           : which == ParameterSet::sps ? "SPS"
                                                        : "PPS";
        parseLog(std::string(name) + " changed — encoder reset, rebuilding decoder",
                 Log::Level::warning);
        client_.recordParameterSetChange();
        const char* trigger = which == ParameterSet::vps   ? "vps_changed"
                              : which == ParameterSet::sps ? (hevc ? "sps_changed_hevc" : "sps_changed")
                                                           : (hevc ? "pps_changed_hevc" : "pps_changed");
        TelemetryPlane::shared().event(TelemetryPlane::Plane::decoder, "format_rebuild",
                                       std::nullopt, TelemetryPlane::Severity::yellow,
                                       {{"trigger", trigger}});
        formatDescription_.reset();
        client_.tearDownDecoder();
    }
    stored = std::move(nal);
}

void AnnexBParser::buildH264FormatDescription() {
    if (!spsData_ || !ppsData_ || formatDescription_) return;
    auto format = annexb::makeH264Format(*spsData_, *ppsData_);
    if (!format) {
        // Logged once per distinct pair: encoders repeat the sets before
        // every keyframe.
        std::vector<std::uint8_t> sets = *spsData_;
        sets.insert(sets.end(), ppsData_->begin(), ppsData_->end());
        if (sets != lastFailedH264Sets_) {
            lastFailedH264Sets_ = std::move(sets);
            parseLog("H.264 format description creation failed: " + format.error().describe(),
                     Log::Level::warning);
        }
        return;
    }
    lastFailedH264Sets_.clear();
    formatBuilt(std::move(format).value(), "Format ready: ");
}

void AnnexBParser::buildHEVCFormatDescription() {
    if (!vpsData_ || !spsData_ || !ppsData_ || formatDescription_) return;
    auto format = annexb::makeHevcFormat(*vpsData_, *spsData_, *ppsData_);
    if (!format) {
        parseLog("HEVC format description creation failed: status=" + format.error().describe(),
                 Log::Level::warning);
        return;
    }
    formatBuilt(std::move(format).value(), "HEVC format ready: ");
}

void AnnexBParser::formatBuilt(annexb::VideoFormatDescription format, const char* readyText) {
    formatDescription_ = std::move(format);
    parseLog(readyText + std::to_string(formatDescription_->width) + "x" +
                 std::to_string(formatDescription_->height),
             Log::Level::info);
    client_.formatReady(*formatDescription_);
    client_.flushDisplayLayers(false);
}

void AnnexBParser::clearParameterSets() {
    vpsData_.reset();
    spsData_.reset();
    ppsData_.reset();
    formatDescription_.reset();
}

void AnnexBParser::clearBuffer() {
    std::lock_guard lock(bufferLock_);
    std::vector<std::uint8_t> fresh;
    fresh.reserve(initialBufferCapacity);
    buffer_.swap(fresh);
    bufferOffset_ = 0;
}

void AnnexBParser::resetCommon(ParserResetKind kind) {
    clearBuffer();
    clearParameterSets();
    hasReceivedKeyframe_ = false;
    client_.tearDownDecoder();
    client_.parserDidReset(kind);
}

void AnnexBParser::reset() { resetCommon(ParserResetKind::reset); }

void AnnexBParser::softReset() {
    const bool hadKeyframe = hasReceivedKeyframe_.load();
    resetCommon(ParserResetKind::softReset);
    if (hadKeyframe) {
        client_.flushDisplayLayers(true);
    } else {
        zombieLine_.maybeWrite("[DIAG/parser] softReset on zombie parser owner=" + owner8() +
                                   "... layers=" + std::to_string(client_.displayLayerCount()) +
                                   " — skipping layer flush+timebase reset (no frames ever "
                                   "ingested)",
                               1s);
    }
}

void AnnexBParser::resetForReconnect() { resetCommon(ParserResetKind::resetForReconnect); }

}  // namespace video
