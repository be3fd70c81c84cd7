#pragma once
// Scripted transport streams for reader and writer tests.
#include <algorithm>
#include <cstring>
#include <deque>
#include <string>
#include <variant>
#include <vector>

#include "transport/rez-adu/coding/streams.h"
#include "transport/runtime/runtime.h"

namespace fc_transport_test {

using rez_adu::coding::SharedBytes;
using rez_adu::coding::StreamError;
using rez_adu::coding::StreamResult;
using transport::rt::Task;

inline std::vector<uint8_t> hex(std::initializer_list<int> b) { return std::vector<uint8_t>(b.begin(), b.end()); }

// Delivers its script step by step: byte runs, then the end or a failure.
class ScriptedRecv final : public rez_adu::coding::RecvStream {
public:
    struct End {};
    using Step = std::variant<std::vector<uint8_t>, End, StreamError>;
    explicit ScriptedRecv(std::deque<Step> script) : script_(std::move(script)) {}
    Task<StreamResult<std::optional<size_t>>> read_into(std::span<uint8_t> buf) override {
        ++reads;
        lastRoom = buf.size();
        if (script_.empty()) co_return StreamResult<std::optional<size_t>>(std::optional<size_t>());
        Step& s = script_.front();
        if (std::holds_alternative<End>(s)) co_return StreamResult<std::optional<size_t>>(std::optional<size_t>());
        if (auto* e = std::get_if<StreamError>(&s)) co_return StreamResult<std::optional<size_t>>(rez_adu::Err{*e});
        auto& bytes = std::get<0>(s);
        size_t k = std::min(buf.size(), bytes.size());
        std::memcpy(buf.data(), bytes.data(), k);
        bytes.erase(bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(k));
        if (bytes.empty()) script_.pop_front();
        co_return StreamResult<std::optional<size_t>>(std::optional<size_t>(k));
    }
    Task<StreamResult<std::optional<SharedBytes>>> read_chunk(size_t max) override {
        chunkMax.push_back(max);
        std::vector<uint8_t> tmp(max);
        auto r = co_await read_into(tmp);
        if (!r) co_return StreamResult<std::optional<SharedBytes>>(rez_adu::Err{r.error()});
        if (!r.value()) co_return StreamResult<std::optional<SharedBytes>>(std::optional<SharedBytes>());
        tmp.resize(*r.value());
        co_return StreamResult<std::optional<SharedBytes>>(std::optional<SharedBytes>(SharedBytes::from(std::move(tmp))));
    }
    void stop(uint32_t code) override { stopped = code; }
    int reads = 0;
    size_t lastRoom = 0;
    std::vector<size_t> chunkMax;
    std::optional<uint32_t> stopped;

private:
    std::deque<Step> script_;
};

// What a send stream saw.
struct SendLog {
    std::vector<uint8_t> bytes;
    int writes = 0;
    bool finished = false;
    std::optional<uint32_t> reset;
    std::optional<uint8_t> priority;
};

class RecordingSend final : public rez_adu::coding::SendStream {
public:
    RecordingSend(std::shared_ptr<SendLog> log, size_t maxPerWrite = SIZE_MAX) : log_(std::move(log)), max_(maxPerWrite) {}
    Task<StreamResult<size_t>> write(const SharedBytes& b) override {
        log_->writes += 1;
        if (failWith) co_return StreamResult<size_t>(rez_adu::Err{*failWith});
        size_t k = std::min(max_, b.size());
        log_->bytes.insert(log_->bytes.end(), b.data(), b.data() + k);
        co_return StreamResult<size_t>(k);
    }
    StreamResult<void> finish() override {
        log_->finished = true;
        return {};
    }
    void reset(uint32_t code) override { log_->reset = code; }
    void set_priority(uint8_t p) override { log_->priority = p; }
    Task<StreamResult<void>> closed() override { co_return StreamResult<void>(); }
    std::optional<StreamError> failWith;

private:
    std::shared_ptr<SendLog> log_;
    size_t max_;
};

// Drives `t` to completion on `rt` (results need not be default-constructible).
template <class T>
T runTask(transport::rt::Runtime& rt, Task<T> t) {
    std::optional<T> out;
    rt.block_on([](std::optional<T>& o, Task<T> task) -> Task<void> { o.emplace(co_await std::move(task)); }(out, std::move(t)));
    return std::move(*out);
}

}  // namespace fc_transport_test
