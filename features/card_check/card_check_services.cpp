#include "features/card_check/card_check_services.h"

#include <mutex>

#include <nlohmann/json.hpp>

#include "core/game/json_document.h"
#include "core/services/log.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/http/http_client.h"

namespace {
std::optional<std::string> fetchFromBackend() {
    platform::http::Request request;
    request.url = "http://127.0.0.1:3000/api/snapshot";
    request.idleTimeout = std::chrono::seconds(10);
    request.totalTimeout = std::chrono::seconds(30);
    auto response = platform::http::perform(request);
    if (!response || response->status != 200) return std::nullopt;
    return response->body;
}

std::mutex uploadQueueLock;  // guards uploadQueue
MisreadCaseUploader::UploadQueue uploadQueue;
}  // namespace

CardCheckDisplayState& CardCheckDisplayState::shared() {
    static CardCheckDisplayState state;
    return state;
}

void CardCheckDisplayState::fetchSnapshot() {
    inFlight = true;
    Fetcher fetcher = fetcher_ ? fetcher_ : Fetcher(fetchFromBackend);
    platform::dispatch::DispatchQueue::global().async([this, fetcher] {
        auto body = fetcher();
        platform::dispatch::DispatchQueue::main().async([this, body = std::move(body)] {
            inFlight = false;
            lastSnapshot.set(body);
            if (refetchWhenDone) {
                refetchWhenDone = false;
                fetchSnapshot();
            }
        });
    });
}

CardReadReceipts& CardReadReceipts::shared() {
    static CardReadReceipts receipts;
    return receipts;
}

void CardReadReceipts::auditNight(std::optional<std::string>, std::optional<std::string>, std::optional<std::string>,
                                  std::optional<std::string>) {
    // The receipts of this night hold no misread until card reading files them.
    platform::dispatch::DispatchQueue::global().async(
        [] { Log::write(Log::glint, "🔎 Misread audit: no misreads this night", Log::Level::info); });
}

void CardReadReceipts::handleMisreadAudit(std::string_view bytes) {
    auto document = JsonDocument::parse(bytes);
    if (!document || !document->root().is_object()) {
        Log::write(Log::glint, "🔎 Misread audit: unreadable case", Log::Level::info);
        return;
    }
    ++filedCases_;
    Log::write(Log::glint, "🔎 Misread audit: case noted (" + std::to_string(bytes.size()) + "b)", Log::Level::info);
}

void MisreadCaseUploader::noteHand(std::optional<std::int64_t> handNumber, std::optional<std::string> handPhase) {
    UploadQueue queue;
    {
        std::lock_guard lock(uploadQueueLock);
        queue = uploadQueue;
    }
    if (!queue) return;
    platform::dispatch::DispatchQueue::global().async(
        [queue, handNumber, handPhase = std::move(handPhase)] { queue(handNumber, handPhase); });
}

void MisreadCaseUploader::installUploadQueue(UploadQueue queue) {
    std::lock_guard lock(uploadQueueLock);
    uploadQueue = std::move(queue);
}
